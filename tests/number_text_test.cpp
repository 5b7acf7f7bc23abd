// Number text by tables: the free format, the pictures, the decimal expansion
// and its rounding, the reading of numbers, and the roundings of reals.
// In expected texts "_" stands for one blank.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/error_of.h"

namespace lbc {
namespace {

using testing::errorOf;

// Expected texts are written with underscores so that leading and trailing blanks, which are part
// of the result, can be seen and counted. Each underscore becomes a blank, so a text that passes
// through here can never expect a real underscore.
std::string blanks(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return text;
}

// --- decimal expansion -------------------------------------------------------

struct ExpansionCase {
  // The expected fields describe this value as a sign, a whole number of digits and a power of
  // ten: 1.25 is 125 x 10^-2, so digits "125" and exponent -2.
  double value;
  bool negative;
  // Significant digits without trailing zeros; 10000 is "1" with exponent 4.
  const char* digits;
  // Power of ten of the last digit, not of the first. The largest double has sixteen digits and
  // exponent 293, which makes 1.797693134862316 x 10^308.
  int exponent;
};

// Sixteen digits are the step before the shorter formats. The rounding looks at the exact binary
// value, so 0.15, which is stored slightly low, still becomes the digits 15, because its nines
// carry all the way up.
TEST(NumberTextExpansion, SixteenDigitsHalfUpOnTheExactValue) {
  const ExpansionCase cases[] = {
      {0.0, false, "0", 0},
      {-0.0, false, "0", 0},  // never a minus for zero
      {1.0, false, "1", 0},
      {-5.0, true, "5", 0},
      {10000.0, false, "1", 4},
      {0.5, false, "5", -1},
      {1.25, false, "125", -2},
      {0.15, false, "15", -2},                  // 0.1499999999999999944... rounds up
      {99.96, false, "9995999999999999", -14},  // 99.95999999999999374...
      {1e23, false, "9999999999999999", 7},     // 9.99999999999999916e22: no carry
      {1.0 / 3.0, false, "3333333333333333", -16},
      {static_cast<double>(0.2f), false, "2000000029802322", -16},
      {static_cast<double>(1.5e-7f), false, "1500000053056283", -22},
      // Exactly 17 digits ending in 5: half up, where to nearest even stays.
      {1000000000000000.5, false, "1000000000000001", 0},
      {-1000000000000002.5, true, "1000000000000003", 0},
      {std::numeric_limits<double>::max(), false, "1797693134862316", 293},
      {std::numeric_limits<double>::denorm_min(), false, "4940656458412465", -339},
  };
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The extra parentheses keep the commas of the braced value from splitting the macro's
    // arguments.
    EXPECT_EQ(expandDecimal(c.value), (DecimalDigits{c.negative, c.digits, c.exponent}));
  }
}

// The check is made through the expansion itself and through both formats, so a value that is not
// finite must fail in each of them rather than come out as text.
TEST(NumberTextExpansion, NotFiniteIsOverflow) {
  EXPECT_EQ(errorOf([] { expandDecimal(std::numeric_limits<double>::infinity()); }), kOverflow);
  EXPECT_EQ(errorOf([] { expandDecimal(std::nan("")); }), kOverflow);
  EXPECT_EQ(errorOf([] { formatFreeNumber(-std::numeric_limits<float>::infinity()); }), kOverflow);
  // The picture is well formed, so the failure can only come from the value; a bad picture gives
  // kIllegalFunctionCall instead.
  EXPECT_EQ(errorOf([] { formatPicture("###", std::numeric_limits<double>::infinity()); }),
            kOverflow);
}

// The sign, digits and exponent before and after rounding. The exponent grows by one for each
// digit dropped, and again for each trailing zero removed.
struct RoundCase {
  DecimalDigits before;
  // How many leading digits stay. Zero is allowed: the result is then a single 1 or 0 one place
  // above the old first digit, as with 96 x 10^-5, which becomes 1 x 10^-3.
  int keep;
  DecimalDigits after;
};

// Rounding here sees only the digits it is given. For "1995" kept to three, the dropped 5 turns
// 199 into 200 with exponent 1; removing two zeros then gives "2" with exponent 3, still 2000.
TEST(NumberTextExpansion, RoundingDigitStrings) {
  const RoundCase cases[] = {
      {{false, "123", 0}, 5, {false, "123", 0}},    // short enough already
      {{false, "12345", 0}, 3, {false, "123", 2}},  // only the first dropped digit decides
      {{false, "12349", 0}, 3, {false, "123", 2}},
      {{false, "125", -2}, 2, {false, "13", -1}},  // half away from zero
      {{true, "125", -2}, 2, {true, "13", -1}},
      {{false, "1995", 0}, 3, {false, "2", 3}},   // carry, trailing zeros go
      {{false, "1201", 0}, 3, {false, "12", 2}},  // trailing zeros go without a carry too
      {{false, "999", 0}, 2, {false, "1", 3}},    // the carry leaves the first digit
      {{false, "96", -5}, 0, {false, "1", -3}},   // k = 0, first digit 5 or more
      {{false, "4", -2}, 0, {false, "0", -1}},    // k = 0 otherwise: zero, n + e = 0
      {{true, "4999", -6}, 0, {true, "0", -1}},   // the sign stays on a rounded zero
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.before.digits + " to " + std::to_string(c.keep));
    // roundDigits changes its argument in place, so it works on a copy and the table entry stays
    // as written.
    DecimalDigits number = c.before;
    roundDigits(number, c.keep);
    EXPECT_EQ(number, c.after);
  }
}

// --- free format ---------------------------------------------------------------

TEST(NumberTextFreeFormat, Examples) {
  // The first character is a blank or a minus and the last is a blank. No zero is written before
  // the point. A whole part of seven digits stays plain, as 1234567 does, while 1e7 with its eight
  // places takes the exponent form. The values are floats, so each literal is already rounded to a
  // single before it is formatted.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "_0_"},
      {-0.0f, "_0_"},
      {1.0f, "_1_"},
      {-5.0f, "-5_"},
      {0.5f, "_.5_"},
      {0.2f, "_.2_"},
      {2.5f, "_2.5_"},
      {100.7f, "_100.7_"},
      {10000.0f, "_10000_"},
      {2.0f / 3.0f, "_.6666667_"},
      {1e7f, "_1E+07_"},
      {1.2345678e7f, "_1.234568E+07_"},
      {0.0001f, "_.0001_"},
      {1.5e-7f, "_1.5E-07_"},
      // Eight digits ending in 5: the seventh is rounded up.
      {1.2345675e6f, "_1234568_"},
      {-1.2345675e6f, "-1234568_"},
      {1234567.0f, "_1234567_"},
      {1234500.0f, "_1234500_"},
      {-0.25f, "-.25_"},
      {0.1234567f, "_.1234567_"},
      {0.01234567f, "_1.234567E-02_"},  // exponent -8: |e| > 7
      {65535.99609375f, "_65536_"},     // 6553599|6: carry through the nines
      {-3.0e20f, "-3E+20_"},
      {std::numeric_limits<float>::max(), "_3.402823E+38_"},
      {std::numeric_limits<float>::denorm_min(), "_1.401298E-45_"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(formatFreeNumber(value), blanks(text));
  }
}

// --- pictures ------------------------------------------------------------------

struct PictureCase {
  // Each # is one position, and a minus needs a position too. A text that does not fit is written
  // in full behind a percent sign.
  const char* picture;
  double value;
  const char* text;
};

// Rounding starts from the sixteen-digit expansion, not from the stored binary value: 0.15 is
// first 15 x 10^-2 and so shows 0.2. Under five positions 123456789 is still plain behind the
// percent sign, but one character more, a digit or a minus, changes to the exponent form. That
// form keeps one whole position for the sign: 1234567890 becomes 1235 x 10^6. Exponents from 100
// on show a percent sign and the units digit, so 1e200, which is 1000 x 10^197, ends in %7.
TEST(NumberTextPicture, DoublesUnderTheFormsPictures) {
  const PictureCase cases[] = {
      {"#####.#", 0.0, "____0.0"},
      {"#####.#", -0.0, "____0.0"},
      {"#####.#", 0.04, "____0.0"},
      {"#####.#", 0.05, "____0.1"},
      {"#####.#", 0.5, "____0.5"},
      {"#####.#", -0.5, "___-0.5"},
      {"#####.#", -0.04, "___-0.0"},  // the minus survives rounding to zero
      {"#####.#", 0.001, "____0.0"},  // below half a unit: left unrounded, shows zero
      {"#####.#", 1.25, "____1.3"},
      {"#####.#", -1.25, "___-1.3"},
      {"#####.#", 0.15, "____0.2"},
      {"#####.#", 123.45, "__123.5"},
      {"#####.#", 99.96, "__100.0"},  // the carry adds a whole digit
      {"#####.#", 99999.9, "99999.9"},
      {"#####.#", -9999.9, "-9999.9"},
      {"#####.#", 99999.96, "%100000.0"},
      {"#####.#", -12345.0, "%-12345.0"},
      {"#####.#", 123456789.04, "%123456789.0"},
      {"#####.#", 1e20, "%_1000.0D+17"},
      {"#####", 0.4, "____0"},
      {"#####", 0.5, "____1"},
      {"#####", 2.5, "____3"},
      {"#####", -0.4, "___-0"},
      {"#####", 12345.0, "12345"},
      {"#####", 123456789.0, "%123456789"},
      {"#####", 1234567890.0, "%_1235D+06"},
      {"#####", -123456789.0, "%-1235D+05"},
      {"#####", 1e20, "%_1000D+17"},
      {"#####", -1e20, "%-1000D+17"},
      {"#####", 9.99996e20, "%_1000D+18"},  // rounding to four digits carries
      {"#####", 9.9e101, "%_9900D+98"},     // the last exponent of two places
      {"#####", 1e103, "%_1000D+%0"},       // from 100 on, the hundreds are lost
      {"#####", 1e200, "%_1000D+%7"},
      {"#####", std::numeric_limits<double>::max(), "%_1798D+%5"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
    EXPECT_EQ(formatPicture(c.picture, c.value), blanks(c.text));
  }
}

// The argument's type picks the exponent letter: a float gives E where a double gives D. The sign
// counts against the width, so -99 fills three positions and -999 overflows them.
TEST(NumberTextPicture, SinglesTakeTheLetterE) {
  const std::pair<float, const char*> cases[] = {
      {5.0f, "__5"},        {999.0f, "999"},     {-99.0f, "-99"}, {1000.0f, "%1000"},
      {999.6f, "%1000"},    {-999.0f, "%-999"},  {0.0f, "__0"},   {1e10f, "%_10E+09"},
      {-1e10f, "%-10E+09"}, {1e20f, "%_10E+19"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(formatPicture("###", value), blanks(text));
  }
  // The same value under a wider picture has more digits and a smaller exponent: four digits and
  // 10^17 here, against two digits and 10^19 under three positions.
  EXPECT_EQ(formatPicture("#####", 1e20f), blanks("%_1000E+17"));
}

// Edge shapes of a picture: one position, no whole positions, and the longest accepted length. The
// last case has 10 positions, the point and 13 more, 24 characters in all; the next test refuses
// 25.
TEST(NumberTextPicture, OtherPictures) {
  const PictureCase cases[] = {
      {"#", 7.0, "7"},
      {"#", 0.2, "0"},
      {"#", -3.0, "%-3"},
      {"#", 123456.0, "%1D+05"},  // no whole place left for digits: one is taken
      {"#.###", 1.5, "1.500"},
      {"#.##", 0.125, "0.13"},  // the one blank due becomes the zero
      {"##.##", -0.125, "-0.13"},
      {"#####.##", 0.006, "____0.01"},
      {"#####.##", 0.0004, "____0.00"},
      {".##", 0.5, ".50"},  // no blank due, so no zero before the point
      {".##", -0.5, "%-.50"},
      {"##########.#############", 0.1, "_________0.1000000000000"},  // 24 characters
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
    EXPECT_EQ(formatPicture(c.picture, c.value), blanks(c.text));
  }
}

TEST(NumberTextPicture, MalformedPictureIsIllegalFunctionCall) {
  // A picture needs at least one #, at most one point with a # after it, and no other character. A
  // point in front is accepted, as .## shows in the table above, but one at the end is not.
  const char* const pictures[] = {"",    ".",     "abc",
                                  "##.", "#,###", "##.#.#",
                                  "+##", "# #",   "#########################"};  // 25 positions
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(errorOf([&] { formatPicture(picture, 1.0); }), kIllegalFunctionCall);
    // The float version is checked as well as the double one, with the same value, so both must
    // refuse the same pictures.
    EXPECT_EQ(errorOf([&] { formatPicture(picture, 1.0f); }), kIllegalFunctionCall);
  }
}

// --- reading numbers ------------------------------------------------------------

TEST(NumberTextParse, DecimalForm) {
  using namespace std::string_literals;
  // The texts are std::string values because some hold zero bytes, which would end a C string
  // early; the s suffix keeps the full length. The literal with a zero byte before the 5 is
  // written in two pieces, since \05 in one piece would be a single octal escape. Blanks, tabs and
  // line ends inside a number are passed over, while another character that cannot continue the
  // number ends it.
  const std::pair<std::string, double> cases[] = {
      {"", 0},
      {"     ", 0},
      {"\0\0\0\0\0"s, 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"  1.5", 1.5},
      {"\t\n 7", 7},
      {"1E3", 1000},
      {"1D3", 1000},
      {"1e3", 1000},
      {"1d-3", 0.001},
      {"12abc", 12},
      {"-.5", -0.5},
      {"+.5", 0.5},
      {"1,000", 1},
      {"12:30", 12},
      {"1 2", 12},
      {"- 5", -5},
      {"1\r2\t3\n4", 1234},
      {"1 . 5 E + 2", 150},
      {"1.2.3", 1.2},
      {"--5", 0},
      {"1E", 1},
      {"1E+", 1},
      {"1E3.5", 1000},
      {"1\0"
       "5"s,
       1},
      {"007", 7},
      {"0.000123", 0.000123},
      {"2.5", 2.5},
      {"1E-400", 0},
      {"-1E-400", 0},
      {"1E-99999", 0},
      {"0E99999", 0},
      {"2E-324", 0},
      {"3E-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623158E308", std::numeric_limits<double>::max()},
      // 18 significant digits; later ones only scale a whole number.
      {"1234567890123456789", 1234567890123456780.0},
      {"123456789012345678.9", 123456789012345678.0},
      {"0.0000000000000000001234567890123456789", 1.23456789012345678e-19},
      {"000000000000000000000000001", 1},
      // Rounded once from the exact decimal value.
      {"9007199254740993", 9007199254740992.0},  // a tie: to even
      {"9007199254740993.1", 9007199254740994.0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    // The comparison is exact, with no tolerance, so a result one step away from the nearest
    // double fails.
    EXPECT_EQ(parseNumber(text), value);
  }
  // Minus zero compares equal to zero, so the table above cannot see the sign; the sign bit has to
  // be read directly.
  EXPECT_FALSE(std::signbit(parseNumber("-0")));  // no significant digit: plus zero
  EXPECT_FALSE(std::signbit(parseNumber("-abc")));
}

TEST(NumberTextParse, PrefixedForm) {
  // A pattern that fits 16 bits is signed at that width and a longer one at 32 bits: FFFF is -1,
  // 10000 is 65536. The minus is applied afterwards, so &H-FFFF is 1. Without a letter the digits
  // are octal. A digit that would pass 32 bits is dropped: octal 40000000000 would be 2^32, so ten
  // digits remain, which make 2^29.
  const std::pair<const char*, double> cases[] = {
      {"&H10", 16},
      {"&h1f", 31},
      {"&HFFFF", -1},  // 16-bit pattern: signed 16-bit
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H123456789", 0x12345678},  // the ninth digit would carry past 32 bits
      {"&H000000001", 1},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&O37777777777", -1},
      {"&O40000000000", 0x20000000},  // the eleventh digit is dropped
      {"&H-10", -16},
      {"&H-FFFF", 1},
      {"&18", 1},    // 8 is not an octal digit
      {"&H 10", 0},  // nothing is passed over inside the prefixed form
      {"&", 0},
      {"&HG", 0},
      {"  &H10", 16},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseNumber(text), value);
  }
}

TEST(NumberTextParse, TypeMarks) {
  // A percent mark asks for a 16-bit whole number and an ampersand at the end for a 32-bit one;
  // the marks # and ! also accept a point, and # an exponent.
  const std::pair<const char*, double> accepted[] = {
      {"5%", 5},           {"5 %", 5},    {"-32768%", -32768}, {"32767%", 32767},
      {"-0%", 0},          {"5&", 5},     {"40000&", 40000},   {"-2147483648&", -2147483648.0},
      {"1.5#", 1.5},       {"1.5!", 1.5}, {"1E3#", 1000},      {"&HFFFF%", -1},
      {"&H10000&", 65536},
  };
  for (const auto& [text, value] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseNumber(text), value);
  }
  // The way the number is written matters, not only its value: "5.%" and "1E2%" are whole but are
  // refused for their point and exponent. A mark without digits is refused too. &H-8000% fails on
  // range, because 8000 reads as -32768 and its negative, 32768, does not fit 16 bits.
  const char* const refused[] = {"1.5%",        "32768%",   "-32769%", "%",       "  %",
                                 "-%",          "5.%",      "1E2%",    "1E%",     "1.5&",
                                 "2147483648&", "&H10000%", "&H%",     "&H-8000%"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(errorOf([&] { parseNumber(text); }), kTypeMismatch);
  }
}

TEST(NumberTextParse, BeyondTheDoubleRangeIsOverflow) {
  // The twenty nines exceed even a 64-bit integer, so the exponent must not wrap round while it is
  // read. The last text lies just above the largest double; the same text ending in 8 instead of 9
  // still reads as that double.
  const char* const texts[] = {"1E400", "-1E400", "1E99999", "1E99999999999999999999",
                               "1.7976931348623159E308"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(errorOf([&] { parseNumber(text); }), kOverflow);
  }
}

TEST(NumberTextParse, ReadsAtMost255CharactersAfterTheLeadingBlanks) {
  const std::string ones = "1" + std::string(300, '0');
  // Of the 301 characters, 255 are read: the 1 and 254 zeros.
  EXPECT_EQ(parseNumber(ones), 1e254);
  // The ten leading blanks are not counted, otherwise the result would be 1e244.
  EXPECT_EQ(parseNumber(std::string(10, ' ') + ones), 1e254);
  // A type mark just past the 255 characters is not seen.
  EXPECT_EQ(parseNumber("1.5" + std::string(252, ' ') + "%"), 1.5);
  // Three characters and 251 blanks put the mark at position 255, the last one read, so it is seen
  // and refuses the fraction.
  EXPECT_EQ(errorOf([] { parseNumber("1.5" + std::string(251, ' ') + "%"); }), kTypeMismatch);
}

TEST(NumberTextParse, FailureNamesTheCallersSite) {
  // The site is taken on a different line from the call below, so the match on the line number
  // proves that the passed site is reported and not the place of the call.
  const CallSite here = CallSite::current();
  try {
    parseNumber("1E400", here);
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "no failure";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.site().line(), here.line());
    EXPECT_STREQ(stop.site().file_name(), here.file_name());
  }
}

// --- singles and whole numbers -----------------------------------------------------

TEST(NumberTextNarrow, NearestSingleTiesToEven) {
  const float largest = std::numeric_limits<float>::max();
  // Singles next to 1 are 2^-23 apart, so 1 + 2^-24 is exactly halfway and goes to the even
  // neighbour, 1. The value 2^128 - 2^103 is halfway between the largest single and 2^128: the
  // double just below it still narrows to the largest single, while the halfway value itself
  // overflows in the next test.
  const std::pair<double, float> cases[] = {
      {2.5, 2.5f},
      {10000, 10000.0f},
      {1 + 0x1p-24, 1.0f},                    // a tie, to even
      {1 + 3 * 0x1p-24, 1 + 0x1p-22f},        // a tie, to even upwards
      {1 + 0x1p-24 + 0x1p-40, 1 + 0x1p-23f},  // just above the tie
      {largest, largest},
      {std::nextafter(0x1p128 - 0x1p103, 0.0), largest},
      {-largest, -largest},
      {1e-46, 0.0f},  // below the smallest single
      {1e-45, std::numeric_limits<float>::denorm_min()},
  };
  for (const auto& [value, single] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(narrowToSingle(value), single);
  }
}

TEST(NumberTextNarrow, BeyondTheSingleRangeIsOverflow) {
  const double values[] = {1e39,
                           -1e39,
                           0x1p128 - 0x1p103,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (double value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(errorOf([&] { narrowToSingle(value); }), kOverflow);
  }
  // The capacity answer 1E39 reads as a double and fails only when stored.
  EXPECT_EQ(errorOf([] { narrowToSingle(parseNumber("1E39")); }), kOverflow);
}

TEST(NumberTextRound, NearestWholeNumberTiesToEven) {
  // The value 0.49999999999999994 catches rounding done by adding a half: that sum is 1.0 in
  // double arithmetic and would give 1. The tie -32768.5 is in range because its even neighbour is
  // -32768.
  const std::pair<double, int> cases[] = {
      {2.5, 2},    {3.5, 4},         {-2.5, -2},         {0.5, 0},
      {-0.5, 0},   {1.5, 2},         {2.4999999, 2},     {2.5000001, 3},
      {-7.75, -8}, {32767.4, 32767}, {-32768.5, -32768}, {0.49999999999999994, 0},
  };
  for (const auto& [value, whole] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(roundToInt16(value), whole);
    // Every value in the table fits 16 bits, so both widths must agree.
    EXPECT_EQ(roundToInt32(value), whole);
  }
  EXPECT_EQ(roundToInt16(2.5f), 2);
  EXPECT_EQ(roundToInt32(2147483647.4), 2147483647);
  // The limit is written as a subtraction because 2147483648 does not fit an int, so negating it
  // would give a wider type.
  EXPECT_EQ(roundToInt32(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(roundToInt32(1e9), 1000000000);
}

TEST(NumberTextRound, OutOfRangeIsOverflow) {
  // The range is checked on the rounded result: 32767.5 is a tie that goes to the even 32768 and
  // so fails, while 32767.4 passes above. NaN has no whole number and is refused as well.
  const double int16Refused[] = {32767.5, 32768, -32768.6, -32769, 1e30, std::nan("")};
  for (double value : int16Refused) {
    SCOPED_TRACE(value);
    EXPECT_EQ(errorOf([&] { roundToInt16(value); }), kOverflow);
  }
  // The 32-bit limits behave the same way: 2147483647.5 rounds to 2147483648, one past the end.
  const double int32Refused[] = {2147483647.5, -2147483648.6, 1e10,
                                 std::numeric_limits<double>::infinity(), std::nan("")};
  for (double value : int32Refused) {
    SCOPED_TRACE(value);
    EXPECT_EQ(errorOf([&] { roundToInt32(value); }), kOverflow);
  }
}

TEST(NumberTextCompare, ByExactValues) {
  // The single is widened, which is exact, and the double is not narrowed; narrowing 0.1 would
  // make the two equal.
  EXPECT_EQ(compareReals(0.1f, 0.1), std::partial_ordering::greater);  // 0.1f is 0.10000000149
  EXPECT_EQ(compareReals(0.5f, 0.5), std::partial_ordering::equivalent);
  EXPECT_EQ(compareReals(-0.0, 0.0), std::partial_ordering::equivalent);
  EXPECT_EQ(compareReals(1, 2), std::partial_ordering::less);
  EXPECT_EQ(compareReals(1e-300, 0), std::partial_ordering::greater);
  // NaN has no order with any number, so the result type must be a partial ordering.
  EXPECT_EQ(compareReals(std::nan(""), 0), std::partial_ordering::unordered);
}

}  // namespace
}  // namespace lbc
