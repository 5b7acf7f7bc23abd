// The part every data-file handle shares.
#include "datafiles/file_handle.h"

#include "datafiles/open_data_file.h"

namespace lbc {

bool FileHandle::isOpen() const { return file_ != nullptr && file_->file.isOpen(); }

OpenDataFile& FileHandle::openFileOrRaise(CallSite site) const {
  // Only a handle of an open file has a buffer to work on.
  if (!isOpen()) raiseFatalError(kIllegalFunctionCall, site);
  return *file_;
}

void FileHandle::close(CallSite site) {
  if (file_ != nullptr) closeOpenFile(*file_, site);
}

const OpenDataFile* dataFileOf(const FileHandle& handle) { return handle.file_.get(); }

bool isOpenInProgram(std::string_view name, CallSite site) {
  FileIdentity identity;
  return identifyFile(name, identity, site) && isOpenInProgram(identity);
}

}  // namespace lbc
