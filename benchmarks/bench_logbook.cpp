// Makes the files of a benchmark run in a folder: PILOT.BLD (an empty form),
// CUSTOM.LOG (six labels) and an old-layout LOGBOOK.DAT of `count` live
// records that all differ, followed by an empty slot.
//
//   bench-logbook <folder> <count> [shown]
//
// Without "shown" every record's item 6 is zero, so nothing is shown and no
// pause is made; with it every record is shown with its pause.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kRecord = 190;

std::string record(long serial, bool shown) {
  std::string bytes(kRecord, ' ');
  bytes[0] = ' ';
  const auto put = [&](std::size_t at, std::size_t width, const std::string& text) {
    bytes.replace(at, width, (text + std::string(width, ' ')).substr(0, width));
  };
  char date[9];
  std::snprintf(date, sizeof date, "%02ld/%02ld/%02ld", serial % 28 + 1, serial % 12 + 1,
                serial % 100);
  put(1, 8, date);
  put(9, 15, "Type " + std::to_string(serial % 997));
  put(24, 6, "N" + std::to_string(serial % 99999));
  put(30, 6, "FROM" + std::to_string(serial % 10));
  put(36, 6, "TO" + std::to_string(serial % 100));
  for (int field = 0; field < 18; ++field) {
    const long value = (serial * 7 + field * 13) % 999;
    const bool zero = field == 0 && !shown;
    put(42 + 5 * static_cast<std::size_t>(field), 5,
        zero ? "0" : std::to_string(value / 10) + "." + std::to_string(value % 10));
  }
  put(140, 50, "Remarks of flight " + std::to_string(serial));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench-logbook <folder> <count> [shown]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long count = std::atol(argv[2]);
  const bool shown = argc > 3 && std::string(argv[3]) == "shown";
  std::ofstream(folder + "/PILOT.BLD", std::ios::binary)
      << std::string("\xFD\x00\xB8\x00\x00\x00\x00", 7);
  std::ofstream(folder + "/CUSTOM.LOG", std::ios::binary)
      << "a,Single,b,Multi,c,Dual,d,Command,e,Night,f,Simulator,g\r\n";
  std::ofstream logbook(folder + "/LOGBOOK.DAT", std::ios::binary);
  for (long serial = 1; serial <= count; ++serial) logbook << record(serial, shown);
  std::string empty(kRecord, '\0');
  empty[0] = 'E';
  logbook << empty;
  return 0;
}
