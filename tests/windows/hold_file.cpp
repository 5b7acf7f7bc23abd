// hold-file: a second program that holds a file open as a virus scanner, the
// search indexer or a cloud client does, letting others read and write it
// but not delete or rename it, for the Windows program test; with "write",
// open for writing too, as a logbook program left running:
//   hold-file NAME MILLISECONDS [write]
// Writes "held" once the file is open, and closes it after the time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool writing = argc == 4 && std::strcmp(argv[3], "write") == 0;
  if (argc != 3 && !writing) {
    std::fputs("usage: hold-file NAME MILLISECONDS [write]\n", stderr);
    return 2;
  }
  const DWORD access = writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file = CreateFileA(argv[1], access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold-file: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
