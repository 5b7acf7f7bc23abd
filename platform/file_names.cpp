// Names as both systems find them: every spelling of a name reaches the one
// entry of its folder that matches it without regard to ASCII case; several
// such entries stop the program, since which is meant cannot be known.
#include <string>

#include "platform/files.h"
#include "platform/os_parts.h"

namespace lbc {

bool isValidName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view folderPart(std::string_view name) {
  const std::size_t end = name.find_last_of(kFolderSeparators);
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

std::string resolveFileName(std::string_view name, CallSite site) {
  const std::string given(name);
  if (!isValidName(name)) return given;
  const std::string folder(folderPart(name));
  const std::string_view base = name.substr(folder.size());
  if (base.empty()) return given;
  const std::vector<std::string> matches = entriesMatching(folder, base, site);
  if (matches.size() > 1) raiseFatalError(kFileAlreadyExists, site);
  return matches.empty() ? given : folder + matches.front();
}

std::string nameBeside(std::string_view name, std::string_view base) {
  return std::string(folderPart(name)) + std::string(base);
}

std::string folderOfName(std::string_view name) {
  const std::string_view folder = folderPart(name);
  return folder.empty() ? std::string(".") : std::string(folder);
}

}  // namespace lbc
