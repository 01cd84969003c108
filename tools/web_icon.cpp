// web_icon: writes the page's icon as a PNG, at build time, from the same
// drawing as the desktop icon: the player standing (his four quarters),
// black as transparent, blown up by the largest whole factor that fits
// and centred. No image library: a small deflate of its own (the fixed
// Huffman code, repeats of the pixel before and of the row above) packs
// the PNG's pixels. A maskable icon, which the system cuts to a shape of
// its own (a circle, a rounded square), is opaque black all over, the
// drawing inside the middle circle of four fifths of its width that every
// shape keeps.
//
//   web_icon SIZE FILE [maskable]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "playfield/pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t k = 0; k < 256; ++k) {
      std::uint32_t c = k;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[k] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t k = 0; k < n; ++k) crc = table[(crc ^ data[k]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& png, const char (&type)[5], const Bytes& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(png.data() + at, png.size() - at));
}

// Bits into a deflate stream, the first bit in the lowest place of a byte.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void bits(std::uint32_t value, int n) {  // extra bits and headers: lowest first
    for (int k = 0; k < n; ++k) bit((value >> k) & 1);
  }
  void code(std::uint32_t value, int n) {  // Huffman codes: highest first
    for (int k = n - 1; k >= 0; --k) bit((value >> k) & 1);
  }
  void flush() {
    if (fill_ > 0) out_.push_back(byte_);
    byte_ = 0;
    fill_ = 0;
  }

 private:
  void bit(std::uint32_t b) {
    byte_ = static_cast<std::uint8_t>(byte_ | (b << fill_));
    if (++fill_ == 8) flush();
  }
  Bytes& out_;
  std::uint8_t byte_ = 0;
  int fill_ = 0;
};

// A symbol of the fixed Huffman code of literals and lengths.
void literal(BitWriter& w, int v) {
  if (v < 144) {
    w.code(static_cast<std::uint32_t>(0x30 + v), 8);
  } else if (v < 256) {
    w.code(static_cast<std::uint32_t>(0x190 + v - 144), 9);
  } else if (v < 280) {
    w.code(static_cast<std::uint32_t>(v - 256), 7);
  } else {
    w.code(static_cast<std::uint32_t>(0xC0 + v - 280), 8);
  }
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int length, int distance) {
  int k = 28;
  while (kLengthBase[static_cast<std::size_t>(k)] > length) --k;
  literal(w, 257 + k);
  w.bits(static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(k)]),
         kLengthExtra[static_cast<std::size_t>(k)]);
  int d = 29;
  while (kDistanceBase[static_cast<std::size_t>(d)] > distance) --d;
  w.code(static_cast<std::uint32_t>(d), 5);
  w.bits(static_cast<std::uint32_t>(distance - kDistanceBase[static_cast<std::size_t>(d)]),
         kDistanceExtra[static_cast<std::size_t>(d)]);
}

// A zlib stream of `raw` in one block of the fixed Huffman code. The
// picture is big blocks of one colour, so only two distances are tried:
// the pixel before (`step` bytes back) and the row above (`row` back).
Bytes zlib(const Bytes& raw, std::size_t step, std::size_t row) {
  Bytes z = {0x78, 0x01};
  BitWriter w(z);
  w.bits(1, 1);  // the last block
  w.bits(1, 2);  // of the fixed code
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t best = 0;
    std::size_t best_distance = 0;
    for (const std::size_t distance : {step, row}) {
      if (distance > at || distance > 32768) continue;
      std::size_t n = 0;
      while (n < 258 && at + n < raw.size() && raw[at + n] == raw[at + n - distance]) ++n;
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    }
    if (best >= 3) {
      match(w, static_cast<int>(best), static_cast<int>(best_distance));
      at += best;
    } else {
      literal(w, raw[at]);
      ++at;
    }
  }
  literal(w, 256);  // the end of the block
  w.flush();
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  return z;
}

// The icon's RGBA pixels, `size` x `size`.
Bytes icon_pixels(int size, bool maskable) {
  using zorbin::kPictureSize;
  using zorbin::Picture;
  const std::array<Picture, 4> quarters = {Picture::Oma1, Picture::Oma2, Picture::Oma3,
                                           Picture::Oma4};
  const int art = 2 * kPictureSize;
  // A maskable icon's drawing: the square within the circle of 2/5 of
  // the width about the middle (its side the diameter over the root of 2).
  const int room = maskable ? size * 4 * 1000 / (5 * 1415) : size;
  const int factor = std::max(1, room / art);
  const int offset = (size - art * factor) / 2;
  Bytes rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                               static_cast<std::size_t>(x)) *
                              4];
      if (maskable) p[3] = 0xFF;  // opaque black ground
      const int ax = (x - offset) / factor;
      const int ay = (y - offset) / factor;
      if (x < offset || y < offset || ax >= art || ay >= art) continue;
      const int quarter = (ay / kPictureSize) * 2 + ax / kPictureSize;
      const Picture q = quarters[static_cast<std::size_t>(quarter)];
      const std::uint32_t rgb = zorbin::pixel(q, ax % kPictureSize, ay % kPictureSize);
      if (rgb == 0) continue;  // black is the transparent (or black) ground
      p[0] = static_cast<std::uint8_t>(rgb >> 16);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb);
      p[3] = 0xFF;
    }
  }
  return rgba;
}

Bytes png_of(int size, const Bytes& rgba) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  Bytes raw;
  const std::size_t row = static_cast<std::size_t>(size) * 4;
  for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
               rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  chunk(png, "IDAT", zlib(raw, 4, row + 1));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  const bool maskable = argc == 4 && std::string_view(argv[3]) == "maskable";
  if (argc != 3 && !maskable) {
    std::fprintf(stderr, "usage: web_icon SIZE FILE [maskable]\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 2 * zorbin::kPictureSize || size > 1024) {
    std::fprintf(stderr, "web_icon: size %s out of range (34 to 1024)\n", argv[1]);
    return 2;
  }
  const Bytes png = png_of(size, icon_pixels(size, maskable));
  // Into a file beside it first, so that a failed write leaves no half icon.
  const std::string part = std::string(argv[2]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), argv[2]) == 0;
  if (!ok) {
    std::remove(part.c_str());
    std::fprintf(stderr, "web_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
