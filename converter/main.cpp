#include "console/program_frame.h"
#include "converter/converter.h"

int main() { return lbc::runProgram(lbc::runConverter); }
