// Logbook records and form images for fixtures, and the new logbook the
// conversion must make of them, built here from the formats' plain rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lbc::testing {

inline constexpr std::size_t kRecordBytes = 190;

// A record with type code `code`, a recognisable body, and item 6 (the five
// bytes at offset 42) blank, so that it converts without being shown.
inline std::string record(char code, int serial) {
  std::string bytes(kRecordBytes, ' ');
  bytes[0] = code;
  const std::string tag = "flight " + std::to_string(serial);
  bytes.replace(1, tag.size(), tag);
  bytes[100] = static_cast<char>(serial);  // a byte that is no character
  bytes[189] = '\0';
  return bytes;
}

// A form image (PILOT.BLD) of the colour text screen that holds no cells:
// its seven-byte header only, so loading it changes nothing.
inline std::string emptyFormImage() { return std::string("\xFD\x00\xB8\x00\x00\x00\x00", 7); }

inline std::string emptySlot() {
  std::string bytes(kRecordBytes, '\0');
  bytes[0] = 'E';
  return bytes;
}

inline std::string converted(std::string old) {
  old[0] = 'F';
  return old;
}

// The records, then empty slots up to `capacity` slots.
inline std::string slots(const std::vector<std::string>& records, std::size_t capacity) {
  std::string file;
  for (const std::string& r : records) file += r;
  while (file.size() < capacity * kRecordBytes) file += emptySlot();
  return file;
}

// What the conversion makes of the old logbook `old` with `capacity` slots,
// by the record rules alone: each record up to the first "E" slot or the end
// of the file (a partial last one padded with zero bytes), "D" records left
// out, the rest marked "F"; then empty slots.
inline std::string convertedLogbook(const std::string& old, std::size_t capacity) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < old.size(); at += kRecordBytes) {
    std::string record = old.substr(at, kRecordBytes);
    record.resize(kRecordBytes, '\0');
    if (record[0] == 'E') break;
    if (record[0] != 'D') records.push_back(converted(record));
  }
  return slots(records, capacity);
}

}  // namespace lbc::testing
