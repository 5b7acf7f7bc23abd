// Makes the bundled sample files: the form image PILOT.BLD, the label file
// CUSTOM.LOG and an old-layout LOGBOOK.DAT of invented flights.
//
//   make-examples <folder>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The form is 25 x 80 cells of two bytes, 4000 bytes in all. writeForm spells that 4000 out in its
// header and its write, so a change here must be made there too.
constexpr int kRows = 25;
constexpr int kColumns = 80;

// PC box-drawing characters.
constexpr std::uint8_t kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA;
constexpr std::uint8_t kDoubleTopLeft = 0xC9, kDoubleTopRight = 0xBB;
constexpr std::uint8_t kDoubleBottomLeft = 0xC8, kDoubleBottomRight = 0xBC;
constexpr std::uint8_t kTeeLeft = 0xCC, kTeeRight = 0xB9;  // double tees
constexpr std::uint8_t kSingleHorizontal = 0xC4, kLightShade = 0xB0;

// Packs a text-mode colour byte, background in the high four bits and foreground in the low four:
// attribute(11, 1) is 1 * 16 + 11 = 27, or 0x1B. A foreground above 15 would spill into the
// background.
constexpr std::uint8_t attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(background * 16 + foreground);
}
constexpr std::uint8_t kFrame = attribute(11, 1);  // light cyan on blue
constexpr std::uint8_t kLabel = attribute(15, 1);  // white on blue
constexpr std::uint8_t kField = attribute(7, 0);   // grey on black
constexpr std::uint8_t kTitle = attribute(14, 1);  // yellow on blue

// Holds the cells in the order of video memory, row by row, the character byte before its
// attribute, so writeForm can write the array out unchanged.
struct Form {
  std::array<std::uint8_t, kRows * kColumns * 2> bytes{};

  // Cells that no later call touches, such as the whole of row 25, stay blank on blue instead of
  // keeping a zero attribute.
  Form() {
    for (int cell = 0; cell < kRows * kColumns; ++cell) {
      bytes[cell * 2] = ' ';
      bytes[cell * 2 + 1] = kLabel;
    }
  }
  // Rows and columns count from 1: row 2, column 3 is cell 1 * 80 + 2 = 82, bytes 164 and 165.
  // Nothing checks the range, so callers must stay within 25 rows and 80 columns.
  void put(int row, int column, std::uint8_t character, std::uint8_t attr) {
    const int cell = (row - 1) * kColumns + (column - 1);
    bytes[cell * 2] = character;
    bytes[cell * 2 + 1] = attr;
  }
  void text(int row, int column, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
    }
  }
  void field(int row, int column, int width) {
    for (int i = 0; i < width; ++i) put(row, column + i, ' ', kField);
  }
  void rule(int row, std::uint8_t left, std::uint8_t line, std::uint8_t right) {
    put(row, 1, left, kFrame);
    for (int column = 2; column < kColumns; ++column) put(row, column, line, kFrame);
    put(row, kColumns, right, kFrame);
  }
};

Form makeForm() {
  Form form;
  form.rule(1, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  for (int row = 2; row <= 23; ++row) {
    form.put(row, 1, kDoubleVertical, kFrame);
    form.put(row, kColumns, kDoubleVertical, kFrame);
  }
  form.rule(24, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  form.text(2, 3, "OSPREYWING FLIGHT LOG", kTitle);
  // Comes after the side lines, because its tees replace the plain verticals already put at both
  // ends of row 3. The single rules at rows 8 and 22 leave columns 1 and 80 alone instead.
  form.rule(3, kTeeLeft, kDoubleHorizontal, kTeeRight);

  form.text(4, 4, "Date", kLabel);
  form.field(4, 20, 8);
  form.text(4, 31, "Aircraft", kLabel);
  form.field(4, 40, 15);
  form.text(4, 58, "Ident", kLabel);
  form.field(4, 68, 6);
  form.text(6, 4, "From", kLabel);
  form.field(6, 20, 6);
  form.text(6, 29, "To", kLabel);
  form.field(6, 35, 6);
  form.field(6, 45, 8);
  form.text(6, 58, "Total", kLabel);
  form.field(6, 68, 7);

  for (int column = 2; column < kColumns; ++column) form.put(8, column, kSingleHorizontal, kFrame);
  form.text(9, 25, "Day", kTitle);
  form.text(9, 46, "Night", kTitle);
  form.text(9, 68, "Instrument", kTitle);
  const char* cellNames[3][6] = {
      {"", "", "", "", "", ""},
      {"", "", "", "", "", ""},
      {"Actual", "Hood", "Day ldg", "Ngt ldg", "Approach", "Total"},
  };
  for (int line = 0; line < 6; ++line) {
    // The six lines fall on every second row from 11 to 21, which leaves row 22 free for the rule
    // below them.
    const int row = 11 + 2 * line;
    form.put(row, 3, kLightShade, kFrame);
    form.field(row, 25, 7);
    form.field(row, 46, 7);
    form.field(row, 68, 7);
    form.text(row, 58, cellNames[2][line], kLabel);
    (void)cellNames[0][line];
    (void)cellNames[1][line];
  }
  form.put(19, 8, ' ', kField);  // the form's version mark goes here
  for (int column = 2; column < kColumns; ++column) form.put(22, column, kSingleHorizontal, kFrame);
  form.text(23, 4, "Remarks", kLabel);
  // Fifty columns, 25 to 74, as wide as the remarks that record() stores.
  form.field(23, 25, 50);
  return form;
}

void writeForm(const std::string& path) {
  const Form form = makeForm();
  std::ofstream out(path, std::ios::binary);
  // The id byte, then three little-endian words: segment 0xB800, offset 0 and length 4000, which
  // is 0x0FA0 and so goes out as 0xA0, 0x0F. loadScreenImage puts data on the screen only for that
  // segment.
  const std::uint8_t header[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 4000 & 0xFF, 4000 >> 8};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(form.bytes.data()), 4000);
}

void writeLabels(const std::string& path) {
  // Binary mode keeps the CR LF pairs below as they are; in text mode some platforms would write
  // another CR before each LF.
  std::ofstream out(path, std::ios::binary);
  // Labels fit the eleven columns before the first cell; one is quoted to
  // keep its comma.
  out << "Single eng\r\nSE\r\n"
         "Multi eng\r\nME\r\n"
         "\"Dual, rcvd\"\r\nDL\r\n"
         "  In command  \r\nPIC\r\n"
         "X-country\r\nXC\r\n"
         "Simulator,SIM\r\n"
         "6\r\n";
}

// The eighteen numbers of a flight, in field order: the total (shown twice on
// the form), six day cells, six night cells, then actual and hood instrument
// time, day and night landings, and approaches.
struct Times {
  std::string total;
  // Cells left out of a braced list are empty strings, which fit() turns into five blanks: {"2.1"}
  // sets the first cell alone.
  std::array<std::string, 6> day{};
  std::array<std::string, 6> night{};
  std::string actual, hood, dayLandings, nightLandings, approaches;
};

// One old-layout record: code, date, aircraft, ident, from, to, the numbers,
// an eight-character spare field and the remarks.
std::string record(char code, const std::string& date, const std::string& aircraft,
                   const std::string& ident, const std::string& from, const std::string& to,
                   const Times& times, const std::string& remarks) {
  // Cuts long text at its end, then pads in front: in five columns "2.45" gets one blank and "1E6"
  // two. The cut must come first, or width - field.size() would wrap round to a huge count.
  const auto fit = [](const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.insert(0, width - field.size(), ' ');  // numbers right-aligned
    return field;
  };
  const auto left = [](const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
  };
  // The widths add up to 1 + 41 + 18 * 5 + 8 + 50 = 190 bytes, the logbook's record length. No
  // separators are stored, so changing one width shifts every field after it.
  std::string bytes(1, code);
  bytes += left(date, 8) + left(aircraft, 15) + left(ident, 6) + left(from, 6) + left(to, 6);
  bytes += fit(times.total, 5);
  for (const std::string& value : times.day) bytes += fit(value, 5);
  for (const std::string& value : times.night) bytes += fit(value, 5);
  for (const std::string* value :
       {&times.actual, &times.hood, &times.dayLandings, &times.nightLandings, &times.approaches}) {
    bytes += fit(*value, 5);
  }
  bytes += left("", 8) + left(remarks, 50);
  return bytes;
}

void writeLogbook(const std::string& path) {
  // surveyLogbook compares codes exactly, so the lower-case 'e' and the zero byte are live like
  // the blank. These ten slots give seven live records, one deleted, the first empty slot at 9,
  // and slot 10 as a record after the end.
  const std::vector<std::string> records = {
      record(' ', "03/04/94", "Cessna 152", "G-BOYL", "EGTC", "EGTC",
             {"1.2", {"1.2", "", "", "1.2", "", ""}, {}, "", "", "6", "", ""},
             "Circuits, first solo"),
      record('L', "17/04/94", "Cessna 152", "G-BOYL", "EGTC", "EGSC",
             {"1.8", {"1.8", "", "", "1.8", "1.8", ""}, {}, "", "0.4", "1", "", "1"},
             "Navigation exercise to Cambridge"),
      record(' ', "", "", "", "", "", {"0", {}, {}, "", "", "", "", ""},
             "Ground school, no flight time"),
      record('D', "02/05/94", "Piper PA-28", "G-BNSD", "EGTC", "EGBK",
             {"2.1", {"2.1"}, {}, "", "", "1", "", ""}, "Entry deleted"),
      record('F', "14/05/94", "Piper PA-28", "G-BNSD", "EGTC", "EGBK",
             {"2.45", {"2.45", "", "", "2.45", "2.45", ""}, {}, "0.3", "0.25", "2", "", "1"},
             "Land-away at Sywell, hood work"),
      record('e', "29/05/94", "Piper PA-28", "G-BNSD", "EGTC", "EGTC",
             {"1.5",
              {"0.5", "", "", "1.5", "", ""},
              {"1.0", "", "", "1.0", "", ""},
              "",
              "",
              "1",
              "2.5",
              ""},
             "Night rating, lesson 1"),
      record('\0', "11/06/94", "Beech 76", "G-BOFC", "EGTC", "EGSS",
             {"2.5", {"", "2.5", "", "2.5", "", "2.5"}, {}, "1.1", "0.4", "1", "1", "2"},
             "Twin conversion"),
      record(' ', "25/06/94", "Beech 76", "G-BOFC", "EGSS", "EGTC",
             {"99.96", {"", "99.96", "", "", "", "1E6"}, {}, "", "", "99999", "", ""},
             "Long ferry; these remarks fill all fifty characters"),
      record('E', "", "", "", "", "", {}, ""),
      record(' ', "01/07/94", "Cessna 172", "G-SKYE", "EGTC", "EGTC",
             {"0.9", {"0.9"}, {}, "", "", "1", "", ""}, "After the end of data: never read"),
  };
  std::ofstream out(path, std::ios::binary);
  // Written by size, not as a C string, so the zero code byte of slot 7 goes out too. Records
  // follow one another without line ends, 1900 bytes for the ten.
  for (const std::string& bytes : records) out.write(bytes.data(), static_cast<long>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-examples <folder>\n");
    return 2;
  }
  // The folder must exist already, since opening a stream creates a file but no directory. Files
  // already there under these names are replaced.
  const std::string folder = argv[1];
  writeForm(folder + "/PILOT.BLD");
  writeLabels(folder + "/CUSTOM.LOG");
  writeLogbook(folder + "/LOGBOOK.DAT");
  return 0;
}
