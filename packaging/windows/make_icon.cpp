// Makes the icon of the Windows .exe, packaging/windows/logbook-convert.ico:
// a blue PC screen with a grey title bar and the lines of a form, in 16x16,
// 32x32, 48x48 (Explorer's large icons) and 256x256 (its extra large ones and
// high-DPI screens), each a 32-bit image with its alpha (and the empty AND
// mask that the icon format still asks for).
//
//   make-icon <file.ico>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Colour {
  std::uint8_t red, green, blue, alpha;
};

constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kGrey{0xAA, 0xAA, 0xAA, 0xFF};
constexpr Colour kBlue{0x00, 0x00, 0xAA, 0xFF};
constexpr Colour kCyan{0x55, 0xFF, 0xFF, 0xFF};
constexpr Colour kYellow{0xFF, 0xFF, 0x55, 0xFF};

// The picture at (u, v), each from 0 (left, top) to 1.
Colour pictureAt(double u, double v) {
  constexpr double kEdge = 1.0 / 16;
  if (u < kEdge || u > 1 - kEdge || v < kEdge || v > 1 - kEdge) return kClear;
  if (v < 0.22) return kGrey;                                                 // the title bar
  if (u < kEdge * 2 || u > 1 - kEdge * 2 || v > 1 - kEdge * 2) return kGrey;  // the frame
  // Four lines of the form, the last one shorter, under a yellow title.
  constexpr double kLines[] = {0.32, 0.46, 0.60, 0.74};
  for (int line = 0; line < 4; ++line) {
    const double right = line == 3 ? 0.55 : 0.78;
    if (v >= kLines[line] && v < kLines[line] + 0.08 && u >= 0.22 && u < right) {
      return line == 0 ? kYellow : kCyan;
    }
  }
  return kBlue;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, unsigned value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// One image as the icon format keeps it: a BITMAPINFOHEADER of twice the
// height, the pixels bottom row first as BGRA, then the AND mask.
std::vector<std::uint8_t> imageOf(int size) {
  std::vector<std::uint8_t> image;
  const unsigned maskRowBytes = static_cast<unsigned>((size + 31) / 32 * 4);
  const unsigned pixelBytes = static_cast<unsigned>(size * size * 4);
  put32(image, 40);
  put32(image, static_cast<unsigned>(size));
  put32(image, static_cast<unsigned>(size * 2));
  put16(image, 1);   // planes
  put16(image, 32);  // bits per pixel
  put32(image, 0);   // no compression
  put32(image, pixelBytes + maskRowBytes * static_cast<unsigned>(size));
  for (int i = 0; i < 4; ++i) put32(image, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Colour c = pictureAt((x + 0.5) / size, (y + 0.5) / size);
      image.insert(image.end(), {c.blue, c.green, c.red, c.alpha});
    }
  }
  image.insert(image.end(), maskRowBytes * static_cast<unsigned>(size), 0);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-icon <file.ico>\n", stderr);
    return 2;
  }
  const int sizes[] = {16, 32, 48, 256};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) images.push_back(imageOf(size));

  std::vector<std::uint8_t> icon;
  put16(icon, 0);  // reserved
  put16(icon, 1);  // an icon
  put16(icon, static_cast<unsigned>(images.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A width or height of 256 is written as 0.
    icon.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
    icon.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
    icon.push_back(0);  // no palette
    icon.push_back(0);
    put16(icon, 1);   // planes
    put16(icon, 32);  // bits per pixel
    put32(icon, static_cast<unsigned>(images[i].size()));
    put32(icon, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) icon.insert(icon.end(), image.begin(), image.end());

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  return out.good() ? 0 : 1;
}
