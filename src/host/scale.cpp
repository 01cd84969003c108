/*
 * Fits the playfield into a screen area and resamples frames to sizes between whole scales.
 * coverage() tabulates which playfield pixels lie under each device pixel of a side; ScaledFrame
 * keeps one such table for its columns and one for its rows, and update() uses them to find and
 * mix only the device pixels a change touches. The frame itself is not kept, so the caller passes
 * it each time.
 */
#include "host/scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zorbin {

Placement place_playfield(int width, int height, bool whole_only) {
  // At least 1 each, so that the clamps below never get an upper bound under their lower one.
  width = std::max(width, 1);
  height = std::max(height, 1);
  const double fit = std::min(static_cast<double>(width) / kPlayfieldWidth,
                              static_cast<double>(height) / kPlayfieldHeight);
  Placement p;
  const int whole = static_cast<int>(std::floor(fit));
  // An area of 1920 x 1080 has a fit of about 2.139: with whole_only that gives 1300 x 1010 at
  // (310, 35), without it 1390 x 1080 at (265, 0) and an upscale of 3.
  if (whole >= 1 && (whole_only || fit == whole)) {
    p.scale = whole;
    p.upscale = whole;
    p.width = kPlayfieldWidth * whole;
    p.height = kPlayfieldHeight * whole;
  } else {
    // The side that limits fills the area; the other keeps the shape.
    p.scale = fit;
    p.whole = false;
    p.upscale = std::max(1, static_cast<int>(std::ceil(fit)));
    p.width = std::clamp(static_cast<int>(std::lround(kPlayfieldWidth * fit)), 1, width);
    p.height = std::clamp(static_cast<int>(std::lround(kPlayfieldHeight * fit)), 1, height);
  }
  p.x = (width - p.width) / 2;
  p.y = (height - p.height) / 2;
  return p;
}

std::vector<Coverage> coverage(int device, int playfield) {
  std::vector<Coverage> out(static_cast<std::size_t>(std::max(device, 0)));
  for (int d = 0; d < device; ++d) {
    // In units of 1/device of a playfield pixel, exactly.
    const std::int64_t from = static_cast<std::int64_t>(d) * playfield;
    // The end is exclusive, hence to - 1 below. With 3 device pixels over 2 playfield pixels the
    // middle one runs from 2 to 4 across the edge at 3, which gives {0, 1, 128}.
    const std::int64_t to = from + playfield;
    const int first = static_cast<int>(from / device);
    const int last = std::min(static_cast<int>((to - 1) / device), playfield - 1);
    const std::int64_t edge = static_cast<std::int64_t>(first + 1) * device;
    const int share = last == first ? 256 : static_cast<int>((edge - from) * 256 / playfield);
    out[static_cast<std::size_t>(d)] = {first, last, share};
  }
  return out;
}

namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel at(const std::uint8_t* row, int x) {
  const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// `share` of 256 of a and the rest of b, byte by byte: the order of the
// bytes does not matter, and 255 stays 255.
Pixel mix(const Pixel& a, const Pixel& b, int share) {
  Pixel out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = static_cast<std::uint8_t>((a[k] * share + b[k] * (256 - share) + 128) >> 8);
  }
  return out;
}

// The device pixels [lo, hi) of a side that show any of the playfield
// pixels [from, to).
std::pair<int, int> span(const std::vector<Coverage>& side, int from, int to) {
  // Both searches rely on first and last never falling along a side; the second starts at lo, so
  // the range can be empty but not reversed.
  const auto lo =
      std::find_if(side.begin(), side.end(), [&](const Coverage& c) { return c.last >= from; });
  const auto hi = std::find_if(lo, side.end(), [&](const Coverage& c) { return c.first >= to; });
  return {static_cast<int>(lo - side.begin()), static_cast<int>(hi - side.begin())};
}

}  // namespace

// The tables must stay declared ahead of pixels_, whose size is computed from both.
ScaledFrame::ScaledFrame(int width, int height, const std::uint8_t* frame)
    : columns_(coverage(width, kPlayfieldWidth)),
      rows_(coverage(height, kPlayfieldHeight)),
      pixels_(bytes_per_line() * rows_.size()) {
  update(frame, kPlayfieldRect);
}

void ScaledFrame::update(const std::uint8_t* frame, const PixelRect& place) {
  constexpr std::size_t kFrameLine = static_cast<std::size_t>(kPlayfieldWidth) * 4;
  const auto [x0, x1] = span(columns_, place.x, place.x + place.width);
  const auto [y0, y1] = span(rows_, place.y, place.y + place.height);
  for (int y = y0; y < y1; ++y) {
    const Coverage& r = rows_[static_cast<std::size_t>(y)];
    const std::uint8_t* top = frame + static_cast<std::size_t>(r.first) * kFrameLine;
    const std::uint8_t* bottom = frame + static_cast<std::size_t>(r.last) * kFrameLine;
    std::uint8_t* to = pixels_.data() + static_cast<std::size_t>(y) * bytes_per_line();
    for (int x = x0; x < x1; ++x) {
      const Coverage& c = columns_[static_cast<std::size_t>(x)];
      // Mixes across within the upper and lower rows first, then down between the two results.
      Pixel v = at(top, c.first);
      if (c.last != c.first) v = mix(v, at(top, c.last), c.share);
      if (r.last != r.first) {
        Pixel w = at(bottom, c.first);
        if (c.last != c.first) w = mix(w, at(bottom, c.last), c.share);
        v = mix(v, w, r.share);
      }
      std::copy(v.begin(), v.end(), to + static_cast<std::size_t>(x) * 4);
    }
  }
}

}  // namespace zorbin
