/*
 * Turns error numbers into message texts and ends the program by throwing. The three stopping
 * functions each throw a ProgramStop of a different kind, and only a failure carries an error
 * number, which what() looks up through errorMessage.
 */
#include "core/failure.h"

#include <array>
#include <utility>

namespace lbc {

std::string_view errorMessage(int errorNumber) {
  // The size must match the list: a larger one would add entries with number 0 and an empty text,
  // and error 0 would then find that instead of the fallback.
  static constexpr std::array<std::pair<int, std::string_view>, 23> kMessages{{
      {kIllegalFunctionCall, "Illegal function call"},
      {kOverflow, "Overflow"},
      {kOutOfMemory, "Out of memory"},
      {kTypeMismatch, "Type mismatch"},
      {kOutOfStringSpace, "Out of string space"},
      {kDeviceFault, "Device fault"},
      {kFileNotFound, "File not found"},
      {kBadFileMode, "Bad file mode"},
      {kFileAlreadyOpen, "File already open"},
      {kDeviceIoError, "Device I/O error"},
      {kFileAlreadyExists, "File already exists"},
      {kDiskFull, "Disk full"},
      {kInputPastEndOfFile, "Input past end of file"},
      {kBadRecordNumber, "Bad record number"},
      {kBadFileName, "Bad file name"},
      {kTooManyFiles, "Too many files"},
      {kDeviceUnavailable, "Device unavailable"},
      {kPermissionDenied, "Permission denied"},
      {kDiskNotReady, "Disk not ready"},
      {kDiskMediaError, "Disk-media error"},
      {kRenameAcrossDisks, "Rename across disks"},
      {kPathFileAccessError, "Path/File access error"},
      {kPathNotFound, "Path not found"},
  }};
  for (const auto& [number, message] : kMessages) {
    if (number == errorNumber) return message;
  }
  return "Unprintable error";
}

const char* ProgramStop::what() const noexcept {
  switch (kind_) {
    case Kind::kBreak:
      return "*Break*";
    case Kind::kNormalEnd:
      return "normal end";
    case Kind::kFailure:
      break;
  }
  // data() may serve as a C string only because each text returned by errorMessage is a whole
  // string literal, ending in a zero byte; a cut-out view would break this.
  return errorMessage(errorNumber_).data();
}

void raiseFatalError(int errorNumber, CallSite site) {
  throw ProgramStop(ProgramStop::Kind::kFailure, errorNumber, site);
}

void stopOnBreak(CallSite site) { throw ProgramStop(ProgramStop::Kind::kBreak, 0, site); }

void endProgram(CallSite site) { throw ProgramStop(ProgramStop::Kind::kNormalEnd, 0, site); }

}  // namespace lbc
