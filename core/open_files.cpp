// The open-file list, oldest first.
#include "core/open_files.h"

#include <algorithm>
#include <vector>

namespace lbc {
namespace {

std::vector<std::shared_ptr<OpenFile>>& openFiles() {
  static std::vector<std::shared_ptr<OpenFile>> files;
  return files;
}

}  // namespace

void addOpenFile(std::shared_ptr<OpenFile> file) { openFiles().push_back(std::move(file)); }

std::shared_ptr<OpenFile> takeOffOpenFiles(const OpenFile& file) {
  auto& files = openFiles();
  // Matched by address, not by identity(), so two openings of one file on disk stay separate
  // entries.
  const auto found = std::find_if(files.begin(), files.end(),
                                  [&](const auto& entry) { return entry.get() == &file; });
  if (found == files.end()) return nullptr;
  // Moved out before the erase, which would otherwise drop the list's share and could destroy the
  // file.
  std::shared_ptr<OpenFile> held = std::move(*found);
  files.erase(found);
  return held;
}

void closeOpenFile(OpenFile& file, CallSite site) {
  // The file leaves the list first, so a second close finds nothing to do; `held` keeps it alive
  // through closeOut.
  if (const std::shared_ptr<OpenFile> held = takeOffOpenFiles(file)) held->closeOut(site);
}

bool anyOpenFile() { return !openFiles().empty(); }

void closeFirstOpenFile(CallSite site) {
  auto& files = openFiles();
  if (files.empty()) return;
  // Held here until closed, even when no one else holds it.
  const std::shared_ptr<OpenFile> file = files.front();
  // Erased before closeOut, which may throw: a loop on anyOpenFile would otherwise meet the same
  // failing file again.
  files.erase(files.begin());
  file->closeOut(site);
}

bool isOpenInProgram(const FileIdentity& identity) {
  const auto& files = openFiles();
  return std::any_of(files.begin(), files.end(),
                     [&](const auto& file) { return file->identity() == identity; });
}

}  // namespace lbc
