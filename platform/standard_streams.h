// The standard streams as the program finds them at its start. A stream
// that was closed (`<&-`) is opened on the null device before anything else
// is opened, so that no pipe or file the program opens later takes its
// number and is read or written as if it were that stream.
#pragma once

namespace lbc {

struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool errors = false;
};

// Opens the null device on each standard stream that is closed; tells which were.
ClosedStandardStreams openClosedStandardStreams();

}  // namespace lbc
