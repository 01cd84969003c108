#include "host/pause.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace zorbin {
namespace {

constexpr Rgb kYellow = {255, 255, 0};
constexpr Rgb kWhite = {255, 255, 255};

constexpr LabelStyle style_of(const PixelRect& box, Rgb colour, double points) {
  return {box.x * kTwipsPerPixel,
          box.y * kTwipsPerPixel,
          box.width * kTwipsPerPixel,
          box.height * kTwipsPerPixel,
          colour,
          points,
          true,
          false};
}

struct Caption {
  std::string_view text;
  LabelStyle style;
};

// A caption on the cover, its text about the cover's middle: a label's
// caption stands at its box's left, so the box starts half the text's
// width left of the middle and reaches to the cover's right edge. The
// text's width is guessed at 0.64 of the face's size a character; the bold
// faces the front ends draw with come within a few pixels of it.
constexpr Caption centred(std::string_view text, int top, int height, Rgb colour, double points,
                          int face_pixels) {
  const int width = static_cast<int>(text.size()) * face_pixels * 16 / 25;
  const int left = kPauseCover.x + (kPauseCover.width - width) / 2;
  const int right = kPauseCover.x + kPauseCover.width - 4;
  return {text, style_of({left, top, right - left, height}, colour, points)};
}

// "Paused" in the title's face, 18 points (24 pixels at 1x); the key in
// the score's, 12 (16).
constexpr LabelStyle kCover = style_of(kPauseCover, kWhite, 12);
constexpr Caption kPaused = centred("Paused", 217, 36, kYellow, 18, 24);
constexpr Caption kGoOn[] = {
    centred("Press P to go on", 257, 26, kWhite, 12, 16),     // the keyboard
    centred("Tap Pause to go on", 257, 26, kWhite, 12, 16),   // the touch pad
    centred("Press Back to go on", 257, 26, kWhite, 12, 16),  // a gamepad
};
static_assert(std::size(kGoOn) == kInputSources.size());

// Each caption's box inside the cover.
constexpr bool inside(const LabelStyle& s) {
  const PixelRect c = kPauseCover;
  return s.left >= (c.x + 4) * kTwipsPerPixel && s.top >= c.y * kTwipsPerPixel &&
         s.top + s.height <= (c.y + c.height) * kTwipsPerPixel;
}
static_assert(inside(kPaused.style) && inside(kGoOn[0].style) && inside(kGoOn[1].style) &&
              inside(kGoOn[2].style));

DrawLabel label(std::string_view caption, const LabelStyle& style) {
  return {caption, &style, twips_box(style.left, style.top, style.width, style.height)};
}

}  // namespace

std::array<DrawLabel, 3> pause_labels(InputSource by) {
  const Caption& go_on = kGoOn[static_cast<std::size_t>(by)];
  return {label("", kCover), label(kPaused.text, kPaused.style), label(go_on.text, go_on.style)};
}

}  // namespace zorbin
