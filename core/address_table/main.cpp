// failure-address-table: the table that maps a failure report's address back
// to its source file. It lists every source file of the program's layers
// under ROOT with the file code its addresses start with, one per line
// ("2AF3C1 datafiles/logbook_file.cpp"), and fails when two files share a
// code, so that every address names one file.
//
//   failure-address-table ROOT > failure-addresses.txt
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/failure.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: failure-address-table ROOT\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  std::map<std::string, std::uint32_t> files;
  for (const char* layer : {"core", "platform", "console", "datafiles", "converter"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      const std::string name = fs::relative(entry.path(), root).generic_string();
      files[name] = lbc::failureFileCode(name);
    }
  }
  std::map<std::uint32_t, std::string> byCode;
  for (const auto& [name, code] : files) {
    const auto [found, added] = byCode.emplace(code, name);
    if (!added) {
      std::fprintf(stderr, "failure-address-table: %s and %s share the code %06X\n",
                   found->second.c_str(), name.c_str(), code);
      return 1;
    }
  }
  for (const auto& [code, name] : byCode) std::printf("%06X %s\n", code, name.c_str());
  return 0;
}
