// The pictures kept as text: their shape, their palette and their colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "playfield/pictures.h"

namespace zorbin {
namespace {

// The dot comes first so that substr(1) in the palette test leaves just the characters that must
// give a lit colour. A character used in a picture but absent here fails the shape test.
constexpr std::string_view kPaletteChars = ".RrPGgYyWwMmCc";

// The tests call this with 1 to kPictureCount, so a loop reaches each picture only while the
// enumerators run on from 1 without gaps.
Picture picture(int k) { return static_cast<Picture>(k); }

std::string name(Picture p) { return "picture " + std::to_string(static_cast<int>(p)); }

// Judges the text, not the colours: a character unknown to the palette counts as lit here,
// although palette_rgb gives black for it.
bool all_black(Picture p) {
  for (std::string_view row : art(p).rows) {
    if (row.find_first_not_of('.') != std::string_view::npos) return false;
  }
  return true;
}

TEST(Pictures, EveryPictureIsSeventeenRowsOfSeventeenPaletteCharacters) {
  for (int k = 1; k <= kPictureCount; ++k) {
    const PixelArt& a = art(picture(k));
    for (int y = 0; y < kPictureSize; ++y) {
      const std::string_view row = a.rows[static_cast<std::size_t>(y)];
      ASSERT_EQ(row.size(), 17u) << name(picture(k)) << " row " << y;
      for (char c : row) {
        EXPECT_NE(kPaletteChars.find(c), std::string_view::npos)
            << name(picture(k)) << " row " << y << " has '" << c << "'";
      }
    }
  }
}

TEST(Pictures, PaletteGivesBlackOnlyForDotAndUnknownCharacters) {
  EXPECT_EQ(palette_rgb('.'), 0x000000u);
  EXPECT_EQ(palette_rgb('?'), 0x000000u);
  for (char c : kPaletteChars.substr(1)) EXPECT_NE(palette_rgb(c), 0x000000u) << c;
  EXPECT_EQ(palette_rgb('R'), 0xFF0000u);
  EXPECT_EQ(palette_rgb('Y'), 0xFFFF00u);
  EXPECT_EQ(palette_rgb('M'), 0xFF00FFu);
  EXPECT_EQ(palette_rgb('C'), 0x00FFFFu);
  EXPECT_EQ(palette_rgb('W'), 0xFFFFFFu);
}

TEST(Pictures, OnlyTheEmptyTileIsAllBlackAndNoTwoPicturesAreAlike) {
  std::map<std::string, Picture> seen;
  for (int k = 1; k <= kPictureCount; ++k) {
    const Picture p = picture(k);
    // Comparing the two bools checks both directions: Empty must be all black, and no other
    // picture in the loop may be.
    EXPECT_EQ(all_black(p), p == Picture::Empty) << name(p);
    std::string text;
    for (std::string_view row : art(p).rows) text += row;
    // On a duplicate, emplace keeps the earlier entry and returns it with fresh false, so the
    // message can name both pictures.
    const auto [it, fresh] = seen.emplace(text, p);
    EXPECT_TRUE(fresh) << name(p) << " is the same as " << name(it->second);
  }
  // None is tested apart from the loop and stays out of seen, where its black rows would count as
  // a copy of Empty.
  EXPECT_TRUE(all_black(Picture::None));
}

TEST(Pictures, PixelReadsThePaletteColourAndIsBlackOutsideTheTile) {
  for (int k = 1; k <= kPictureCount; ++k) {
    const PixelArt& a = art(picture(k));
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x) {
        ASSERT_EQ(pixel(picture(k), x, y),
                  palette_rgb(a.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
      }
    }
  }
  EXPECT_EQ(pixel(Picture::GirderRed, -1, 0), 0x000000u);
  EXPECT_EQ(pixel(Picture::GirderRed, 0, 17), 0x000000u);
  EXPECT_EQ(pixel(Picture::GirderRed, 17, 0), 0x000000u);
  // The corner pixel is lit, so the black results just above come from the bounds and not from a
  // dark picture.
  EXPECT_NE(pixel(Picture::GirderRed, 0, 0), 0x000000u);
}

// The colour family of a pixel: which of red, green and blue are lit.
enum Hue : std::uint8_t { Red = 4, Green = 2, Yellow = 6, Magenta = 5, Cyan = 3, White = 7 };

// A channel counts as lit when it exceeds half of the brightest one, so dark shades keep their
// family: 0x800000 is Red like 0xFF0000. 0xFF7F00 is still Red (254 > 255 fails), while 0xFF8000
// is Yellow (256 > 255). Black would give 0, which is no named Hue.
Hue hue(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const int top = std::max({r, g, b});
  return static_cast<Hue>((r * 2 > top ? 4 : 0) | (g * 2 > top ? 2 : 0) | (b * 2 > top ? 1 : 0));
}

// The colour of most of a picture's lit pixels.
Hue main_hue(Picture p) {
  std::map<Hue, int> count;
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      // Black is left out, or a large background could outvote the drawing.
      if (const std::uint32_t c = pixel(p, x, y); c != 0) ++count[hue(c)];
    }
  }
  Hue best = White;
  int most = -1;
  for (const auto& [h, n] : count) {
    // The map runs in ascending Hue value and the comparison is strict, so a tie goes to the lower
    // value: Green (2) wins over Red (4). With no lit pixel the loop has nothing to visit and
    // White is returned.
    if (n > most) {
      best = h;
      most = n;
    }
  }
  return best;
}

TEST(Pictures, EachPictureIsMostlyTheColourOfWhatItShows) {
  using P = Picture;
  // The size must follow the list: a row too many does not compile, and a row too few leaves a
  // zeroed entry whose hue 0 matches no result of main_hue.
  const std::array<std::pair<P, Hue>, 47> cases = {{
      {P::GirderRed, Red},
      {P::GirderGreen, Green},
      {P::LadderLeft, White},
      {P::LadderRight, White},
      {P::HouseTopLeft, Magenta},
      {P::HouseTopRight, Magenta},
      {P::HouseBottomLeft, Magenta},
      {P::HouseBottomRight, Magenta},
      {P::MineLeft, White},
      {P::MineRight, White},
      {P::Pipe1, Green},
      {P::Pipe2, Green},
      {P::Pipe3, Green},
      {P::Pipe4, Green},
      {P::Block, Green},
      {P::HalfBlock, Green},
      {P::Lift1, Green},
      {P::Lift2, Green},
      {P::Lift3, Green},
      {P::Oma1, Red},
      {P::Oma2, Red},
      {P::Oma3, Yellow},
      {P::Oma4, Yellow},
      {P::Oma5, Red},
      {P::Oma6, Red},
      {P::Oma9, Yellow},
      {P::Oma10, Yellow},
      {P::Oma11, Red},
      {P::Oma12, Red},
      {P::Oma13, Yellow},
      {P::Oma14, Yellow},
      {P::Oma15, Red},
      {P::Oma16, Red},
      {P::Oma19, Yellow},
      {P::Oma20, Yellow},
      {P::Vih1, Cyan},
      {P::Vih2, Cyan},
      {P::Vih3, Cyan},
      {P::Vih4, Cyan},
      {P::Ovih1, Cyan},
      {P::Ovih2, Cyan},
      {P::Ovih3, Cyan},
      {P::Ovih4, Cyan},
      {P::Pvih1, Cyan},
      {P::Pvih2, Cyan},
      {P::Pvih3, Cyan},
      {P::Pvih4, Cyan},
  }};
  for (const auto& [p, h] : cases) EXPECT_EQ(main_hue(p), h) << name(p);
}

}  // namespace
}  // namespace zorbin
