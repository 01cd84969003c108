// Where the playfield stands on a screen and at which scale: the one rule
// of the window and the page.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zorbin
