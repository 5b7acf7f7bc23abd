/*
 * Turns failures into exceptions, messages and compact addresses. The three raising functions
 * throw a ProgramStop carrying its kind, number and call site, and failureOf turns such a throw
 * back into a plain number. For an address, the site's file name loses its source root, is hashed
 * to 22 bits, and is joined with the line number before being printed in hexadecimal.
 */
#include "core/failure.h"

#include <array>
#include <cstdio>
#include <new>
#include <utility>

namespace lbc {

std::string_view errorMessage(int errorNumber) {
  // The size must match the entries: a spare slot would be value-initialised to number 0 with an
  // empty message, so 0 would no longer reach the fallback.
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

namespace {

// Where the build's sources are, as the compiler names them.
#ifdef LBC_SOURCE_ROOT
constexpr std::string_view kSourceRoot = LBC_SOURCE_ROOT;
#else
constexpr std::string_view kSourceRoot;
#endif

constexpr int kLineBits = 10;
constexpr std::uint32_t kLineMask = (1u << kLineBits) - 1;

}  // namespace

std::string_view sourceName(std::string_view compiledName) {
  if (!kSourceRoot.empty() && compiledName.starts_with(kSourceRoot)) {
    compiledName.remove_prefix(kSourceRoot.size());
  }
  return compiledName;
}

std::uint32_t failureFileCode(std::string_view name) {
  // FNV-1a over the name, folded to 22 bits.
  std::uint32_t hash = 2166136261u;
  // Reading bytes as unsigned keeps values above 127 from sign-extending into the upper hash bits.
  for (const unsigned char byte : name) hash = (hash ^ byte) * 16777619u;
  // Folds the top 10 bits into the low ones before masking, so they still influence the code.
  return (hash ^ (hash >> 22)) & ((1u << (32 - kLineBits)) - 1);
}

std::string failureAddress(const CallSite& site) {
  return failureAddressText(failureFileCode(sourceName(site.file_name())) << kLineBits |
                            (site.line() & kLineMask));
}

std::string failureAddressText(std::uint32_t address) {
  // Eight digits, the colon and the terminating zero fill it exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFFu));
  return text;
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
  // Using data() as a C string works because errorMessage returns views of whole string literals,
  // which are zero-terminated and outlive the exception.
  return errorMessage(errorNumber_).data();
}

void raiseFatalError(int errorNumber, CallSite site) {
  throw ProgramStop(ProgramStop::Kind::kFailure, errorNumber, site);
}

int failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramStop& stop) {
    // A break counts as 0 too, like a normal end; exceptions of types not caught here pass through
    // to the caller.
    return stop.kind() == ProgramStop::Kind::kFailure ? stop.errorNumber() : 0;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

void stopOnBreak(CallSite site) { throw ProgramStop(ProgramStop::Kind::kBreak, 0, site); }

void endProgram(CallSite site) { throw ProgramStop(ProgramStop::Kind::kNormalEnd, 0, site); }

}  // namespace lbc
