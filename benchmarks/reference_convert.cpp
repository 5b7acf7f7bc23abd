// `reference-convert`: the file work of a conversion and nothing else, as
// fast as plain system calls make it; the limit the program is measured
// against. In the current folder it turns LOGBOOK.DAT into the new logbook
// the program makes, byte for byte, with its capacity file:
//
//   reference-convert <capacity>
//
// One pass over the old logbook in blocks of about 1 MB of whole records,
// each block made into flight records where it lies (first byte "F", "D"
// slots taken out) and written at once; the empty slots after the last one
// written from one small block sent many times in each call; then the same
// syncs as the program: the new logbook and the capacity file once, the
// folder before and after the new logbook takes the old one's name. No
// screen, no keys, no checks beyond the transfers themselves.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/number_text.h"

namespace {

constexpr long kRecord = 190;
constexpr long kRecordsPerBlock = 5518;  // 1,048,420 bytes
constexpr long kSlotsPerPiece = 86;      // 16,340 bytes, sent 64 times a call
constexpr int kPiecesPerCall = 64;

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void writeAll(int fd, const std::uint8_t* from, long size, long offset) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd, from, static_cast<std::size_t>(size), offset);
    if (done <= 0) fail("pwrite");
    from += done;
    size -= done;
    offset += done;
  }
}

void syncFolder() {
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || ::fsync(folder) != 0 || ::close(folder) != 0) fail("folder");
}

// The live records of the old logbook as flight records from slot 1 on;
// gives how many there are.
long convertRecords(int from, int to) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kRecordsPerBlock * kRecord));
  long slot = 0, written = 0;
  for (;;) {
    long got = 0;
    while (got < static_cast<long>(block.size())) {
      const ssize_t n = ::pread(from, block.data() + got,
                                block.size() - static_cast<std::size_t>(got), slot * kRecord + got);
      if (n < 0) fail("pread");
      if (n == 0) break;
      got += n;
    }
    if (got % kRecord != 0) {  // a cut last record reads as if padded with zero bytes
      std::fill(block.begin() + got, block.begin() + (got / kRecord + 1) * kRecord, 0);
      got = (got / kRecord + 1) * kRecord;
    }
    long kept = 0;
    bool ended = got == 0;
    for (long at = 0; at < got; at += kRecord, ++slot) {
      const std::uint8_t code = block[static_cast<std::size_t>(at)];
      if (code == 'E') {
        ended = true;
        break;
      }
      if (code == 'D') continue;
      if (kept != at)
        std::memmove(&block[static_cast<std::size_t>(kept)], &block[static_cast<std::size_t>(at)],
                     kRecord);
      block[static_cast<std::size_t>(kept)] = 'F';
      kept += kRecord;
    }
    writeAll(to, block.data(), kept, written * kRecord);
    written += kept / kRecord;
    if (ended || got < static_cast<long>(block.size())) return written;
  }
}

void writeEmptySlots(int to, long first, long capacity) {
  std::array<std::uint8_t, kSlotsPerPiece * kRecord> piece{};
  for (long at = 0; at < kSlotsPerPiece; ++at) piece[static_cast<std::size_t>(at * kRecord)] = 'E';
  for (long slot = first; slot <= capacity;) {
    std::array<iovec, kPiecesPerCall> pieces{};
    int count = 0;
    long slots = 0;
    for (; count < kPiecesPerCall && slot + slots <= capacity; ++count) {
      const long n = std::min(kSlotsPerPiece, capacity - (slot + slots) + 1);
      pieces[static_cast<std::size_t>(count)] = {piece.data(),
                                                 static_cast<std::size_t>(n * kRecord)};
      slots += n;
    }
    const ssize_t done = ::pwritev(to, pieces.data(), count, (slot - 1) * kRecord);
    if (done != slots * kRecord) fail("pwritev");
    slot += slots;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference-convert <capacity>\n");
    return 2;
  }
  const float capacity = std::strtof(argv[1], nullptr);
  const long slots = static_cast<long>(capacity);
  const int old = ::open("LOGBOOK.DAT", O_RDONLY);
  const int made = ::open("temp.DAT", O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (old < 0 || made < 0) fail("open");
  const long converted = convertRecords(old, made);
  writeEmptySlots(made, converted + 1, slots);
  if (::fsync(made) != 0 || ::close(made) != 0 || ::close(old) != 0) fail("temp.DAT");

  const std::string line = lbc::formatFreeNumber(capacity) + "\r\n";
  const int cfg = ::open("VELM.CFG", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (cfg < 0) fail("VELM.CFG");
  writeAll(cfg, reinterpret_cast<const std::uint8_t*>(line.data()), static_cast<long>(line.size()),
           0);
  if (::fsync(cfg) != 0 || ::close(cfg) != 0) fail("VELM.CFG");

  syncFolder();
  if (::rename("temp.DAT", "LOGBOOK.DAT") != 0) fail("rename");
  syncFolder();
  return 0;
}
