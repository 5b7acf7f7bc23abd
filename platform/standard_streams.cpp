// Closed standard streams, for both systems: each half tells whether a
// stream is closed and opens its null device on it.
#include "platform/standard_streams.h"

#include "platform/os_parts.h"

namespace lbc {

ClosedStandardStreams openClosedStandardStreams() {
  ClosedStandardStreams closed;
  bool* const flags[] = {&closed.input, &closed.output, &closed.errors};
  // In order, so that each stream opened takes the lowest free number: its own.
  for (int stream = 0; stream <= 2; ++stream) {
    if (!standardStreamIsClosed(stream)) continue;
    *flags[stream] = true;
    openNullOnStandardStream(stream);
  }
  return closed;
}

}  // namespace lbc
