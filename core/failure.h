// The one way the program stops early: a ProgramStop thrown where an
// operation fails and caught only by the program frame (console/program_frame).
//
// Every operation that can fail takes a trailing CallSite, defaulted to the
// caller's source location, so the report names the converter's own call.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace lbc {

using CallSite = std::source_location;

// Error numbers and their report messages.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The message of an error number; "Unprintable error" for one without.
std::string_view errorMessage(int errorNumber);

// The place of a failure as its report gives it: two groups of four
// hexadecimal digits, the same for a call site in every run and in every
// build of the same source. The first 22 bits name the call site's file (a
// hash of its name within the source tree), the last 10 its line, modulo
// 1,024; the table the build makes (failure-addresses.txt, read by
// scripts/failure-address) maps an address back to its place.
std::string failureAddress(const CallSite& site);
// An address's two groups of four hexadecimal digits, zeros kept.
std::string failureAddressText(std::uint32_t address);
// The file part of an address, for a name within the source tree.
std::uint32_t failureFileCode(std::string_view sourceName);
// A compiler's name of a source file, within the source tree: the build's
// source root taken off the front.
std::string_view sourceName(std::string_view compiledName);

class ProgramStop : public std::exception {
 public:
  enum class Kind {
    kFailure,    // an operation failed: report, key wait, exit with its number
    kBreak,      // Ctrl+C during a line input: "*Break*", key wait
    kNormalEnd,  // the normal end, from inside (redirected keys ran out)
  };

  ProgramStop(Kind kind, int errorNumber, CallSite site)
      : kind_(kind), errorNumber_(errorNumber), site_(site) {}

  Kind kind() const { return kind_; }
  int errorNumber() const { return errorNumber_; }
  const CallSite& site() const { return site_; }
  const char* what() const noexcept override;

 private:
  Kind kind_;
  int errorNumber_;
  CallSite site_;
};

[[noreturn]] void raiseFatalError(int errorNumber, CallSite site = CallSite::current());

// The error number `step` stops the program with; 0 when it runs through or
// ends the program normally. Besides the program frame, this is the one
// place a stop is caught: the read-only check foretells the failures of a
// conversion with it instead of stopping at them.
int failureOf(const std::function<void()>& step);
[[noreturn]] void stopOnBreak(CallSite site = CallSite::current());
[[noreturn]] void endProgram(CallSite site = CallSite::current());

}  // namespace lbc
