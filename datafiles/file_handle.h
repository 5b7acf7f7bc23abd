// The one shape of every data-file handle: a handle of an open file or of
// none (default, or after closing); copies are handles of the same file.
// What stands behind a handle stays in the data files' implementation.
#pragma once

#include <memory>

#include "core/failure.h"

namespace lbc {

class OpenDataFile;  // the open file behind a handle

class FileHandle {
 public:
  bool isOpen() const;
  // Closes the file; a file that is not open is left alone.
  void close(CallSite site = CallSite::current());

 protected:
  FileHandle() = default;
  explicit FileHandle(std::shared_ptr<OpenDataFile> file) : file_(std::move(file)) {}
  ~FileHandle() = default;
  FileHandle(const FileHandle&) = default;
  FileHandle& operator=(const FileHandle&) = default;

  // The open file as its kind; "Illegal function call" when none is open.
  template <class Kind>
  Kind& openAs(CallSite site) const {
    return static_cast<Kind&>(openFileOrRaise(site));
  }
  // The file, open or closed; null for a handle of none.
  template <class Kind>
  const Kind* anyFile() const {
    return static_cast<const Kind*>(file_.get());
  }

 private:
  friend const OpenDataFile* dataFileOf(const FileHandle& handle);
  OpenDataFile& openFileOrRaise(CallSite site) const;
  std::shared_ptr<OpenDataFile> file_;
};

}  // namespace lbc
