// Where the playfield stands on a screen and at which scale: the one rule
// of the window and the page; and the window's exact mix of the playfield
// pixels under each device pixel between whole scales.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/scale.h"

namespace zorbin {
namespace {

struct Case {
  int width, height;
  bool whole_only;
  Placement expected;
};

TEST(Scale, TheLargestSizeThatKeepsTheShapeCentred) {
  const Case cases[] = {
      // Whole scales that fit exactly, or with black around them.
      {650, 505, false, {0, 0, 650, 505, 1, true, 1}},
      {1300, 1010, false, {0, 0, 1300, 1010, 2, true, 2}},
      {1400, 1120, false, {0, 16, 1400, 1088, 1400.0 / 650, false, 3}},
      {1400, 1120, true, {50, 55, 1300, 1010, 2, true, 2}},
      // Between whole scales the playfield fills the limiting side, drawn at
      // the next whole scale and smoothed down.
      {1007, 782, false, {0, 0, 1007, 782, 782.0 / 505, false, 2}},
      {1367, 968, false, {60, 0, 1246, 968, 968.0 / 505, false, 2}},
      // With whole scales only it stands at the largest that fits.
      {1007, 782, true, {178, 138, 650, 505, 1, true, 1}},
      {1367, 968, true, {358, 231, 650, 505, 1, true, 1}},
      // Smaller than 1x: made smaller to fit, whatever the option.
      {400, 300, false, {7, 0, 386, 300, 300.0 / 505, false, 1}},
      {400, 300, true, {7, 0, 386, 300, 300.0 / 505, false, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << (c.whole_only ? " whole" : ""));
    const Placement p = place_playfield(c.width, c.height, c.whole_only);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_DOUBLE_EQ(p.scale, c.expected.scale);
    EXPECT_EQ(p.whole, c.expected.whole);
    EXPECT_EQ(p.upscale, c.expected.upscale);
  }
}

TEST(Scale, AnAreaOfNothingStillGetsAPixel) {
  const Placement p = place_playfield(0, -5);
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(p.height, 1);
  EXPECT_FALSE(p.whole);
}

TEST(Scale, EachDevicePixelKnowsThePlayfieldPixelsUnderIt) {
  // 1.55x across: 650 playfield pixels on 1008 device pixels.
  const std::vector<Coverage> across = coverage(1008, kPlayfieldWidth);
  ASSERT_EQ(across.size(), 1008u);
  const std::vector<Coverage> start(across.begin(), across.begin() + 6);
  EXPECT_EQ(start,
            (std::vector<Coverage>{
                {0, 0, 256}, {0, 1, 140}, {1, 1, 256}, {1, 2, 25}, {2, 3, 166}, {3, 3, 256}}));
  EXPECT_EQ(across[1006], (Coverage{648, 649, 115}));
  EXPECT_EQ(across[1007], (Coverage{649, 649, 256}));
  // Every playfield pixel shows, in order: a device pixel starts on the
  // last one under the one before it, or on the next where an edge falls
  // between the two.
  for (std::size_t d = 1; d < across.size(); ++d) {
    EXPECT_LE(across[d].last, across[d].first + 1) << d;
    const int step = across[d].first - across[d - 1].last;
    EXPECT_TRUE(step == 0 || step == 1) << d;
  }
  // At a whole scale nothing is mixed.
  for (const Coverage& c : coverage(1300, kPlayfieldWidth)) EXPECT_EQ(c.share, 256);
}

using Rgba = std::array<std::uint8_t, 4>;

// A frame's pixels, all black but those set.
struct Pixels {
  std::vector<std::uint8_t> bytes =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kPlayfieldWidth) * kPlayfieldHeight * 4);
  Pixels() {
    for (std::size_t k = 3; k < bytes.size(); k += 4) bytes[k] = 255;
  }
  void set(int x, int y, Rgba v) {
    const std::size_t at = (static_cast<std::size_t>(y) * kPlayfieldWidth + x) * 4;
    for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = v[k];
  }
};

Rgba pixel(const ScaledFrame& s, int x, int y) {
  const std::uint8_t* p = s.pixels() + static_cast<std::size_t>(y) * s.bytes_per_line() +
                          static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Scale, APixelStraddlingAnEdgeGetsTheMixOfItsCoverage) {
  // Red, green over blue, white in the top left corner, at 1.55x both ways
  // (1008 x 783): device pixel 1 along each side is 140/256 on playfield
  // pixel 0 and the rest on 1.
  Pixels frame;
  frame.set(0, 0, {255, 0, 0, 255});
  frame.set(1, 0, {0, 255, 0, 255});
  frame.set(0, 1, {0, 0, 255, 255});
  frame.set(1, 1, {255, 255, 255, 255});
  const ScaledFrame s(1008, 783, frame.bytes.data());
  ASSERT_EQ(s.width(), 1008);
  ASSERT_EQ(s.height(), 783);
  EXPECT_EQ(pixel(s, 0, 0), (Rgba{255, 0, 0, 255}));      // inside red
  EXPECT_EQ(pixel(s, 2, 0), (Rgba{0, 255, 0, 255}));      // inside green
  EXPECT_EQ(pixel(s, 2, 2), (Rgba{255, 255, 255, 255}));  // inside white
  EXPECT_EQ(pixel(s, 1, 0), (Rgba{139, 116, 0, 255}));    // red and green
  EXPECT_EQ(pixel(s, 0, 1), (Rgba{139, 0, 116, 255}));    // red over blue
  EXPECT_EQ(pixel(s, 1, 1), (Rgba{129, 116, 116, 255}));  // all four
  // 25/256 green, the rest on black.
  EXPECT_EQ(pixel(s, 3, 0), (Rgba{0, 25, 0, 255}));
  EXPECT_EQ(pixel(s, 4, 4), (Rgba{0, 0, 0, 255}));
}

TEST(Scale, AnUpdateRedrawsTheDevicePixelsOfItsPlaceAndNoOthers) {
  Pixels frame;
  ScaledFrame s(1008, 783, frame.bytes.data());
  // Changed where the place says and also elsewhere: only the place's
  // device pixels follow, and they come out as a fresh scaling gives them.
  frame.set(100, 50, {255, 255, 255, 255});
  frame.set(300, 300, {255, 255, 255, 255});
  s.update(frame.bytes.data(), {100, 50, 1, 1});
  const ScaledFrame fresh(1008, 783, frame.bytes.data());
  const std::vector<Coverage> across = coverage(1008, kPlayfieldWidth);
  const std::vector<Coverage> down = coverage(783, kPlayfieldHeight);
  const auto under = [](const Coverage& c, int p) { return c.first <= p && p <= c.last; };
  int changed = 0;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const bool in_place = under(across[static_cast<std::size_t>(x)], 100) &&
                            under(down[static_cast<std::size_t>(y)], 50);
      const Rgba want = in_place ? pixel(fresh, x, y) : Rgba{0, 0, 0, 255};
      ASSERT_EQ(pixel(s, x, y), want) << x << "," << y;
      changed += want != Rgba{0, 0, 0, 255};
    }
  }
  EXPECT_GE(changed, 4);
}

}  // namespace
}  // namespace zorbin
