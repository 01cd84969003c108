// The playfield: every control with its place, picture, caption, font,
// colour and its state when the program starts. Positions are in twips.
#include "playfield/layout.h"

#include <array>

#include "playfield/form_model.h"
#include "playfield/geometry.h"

namespace zorbin {
namespace {

using layout::ExtraLadder;
using layout::kExtraLadders;
using layout::kHouses;
using layout::kLadders;
using layout::kMines;
using layout::kMouthBlocks;
using layout::Place;

// A run of girder tiles on one floor: indices first..last from x upwards.
struct GirderRun {
  // Both ends are inclusive, so a run has last - first + 1 tiles, and x is the Left of tile first
  // alone.
  int first, last, x, y;
};

// The runs use each index from 0 to 93 once, in order, and kFloor5 goes on from 94, so a tile
// added here shifts the indices after it. Jumps in x between runs are gaps in the floor: tiles
// 0..3 reach x 1000 and tile 4 starts at 1500.
constexpr std::array<GirderRun, 23> kGirders = {{
    {0, 3, 0, 1820},      {4, 9, 1500, 1820},   {10, 12, 6500, 1820}, {13, 14, 7750, 1820},
    {15, 18, 8750, 1820}, {19, 25, 0, 3080},    {26, 32, 2250, 3080}, {33, 38, 5000, 3080},
    {39, 43, 7000, 3080}, {44, 46, 9000, 3080}, {47, 47, 0, 4325},    {48, 54, 750, 4325},
    {55, 56, 3000, 4325}, {57, 58, 4000, 4325}, {59, 65, 5500, 4325}, {66, 67, 7750, 4325},
    {68, 68, 9000, 4325}, {69, 71, 0, 5570},    {72, 75, 1250, 5570}, {76, 84, 3250, 5570},
    {85, 86, 6250, 5570}, {87, 90, 7250, 5570}, {91, 93, 9000, 5570},
}};
// The lift waits level with floors 2, 3 and 4: its Top at each stop is the
// Top of that floor's girders, two tiles under the floor's standing row.
constexpr bool lift_stops_on_the_girders() {
  for (std::size_t k = 0; k < layout::kLiftStops.size(); ++k) {
    // A stop must equal a girder Top exactly, while the floor test allows less than half a tile:
    // stop 3080 gives 3080 - 500 = 2580, 15 twips below standing row 2565, hence floor 2. Stop k
    // must belong to floor k + 2, so the order of kLiftStops matters too.
    const int stop = layout::kLiftStops[k];
    bool girder = false;
    for (const GirderRun& r : kGirders) girder = girder || r.y == stop;
    if (!girder || floor_near(stop - 2 * kTile) != static_cast<int>(k) + 2) return false;
  }
  return true;
}
static_assert(lift_stops_on_the_girders(), "the lift stops level with floors 2, 3 and 4");

// Floor 5: 94..132 from x 0 to 9500; 133..135, the green girder under the
// lift shaft, lie on 127..129 and are hidden at start.
constexpr GirderRun kFloor5 = {94, 132, 0, 6825};
// Its first tile shares a place with tile 127: 250 * (127 - 94) = 8250.
constexpr GirderRun kUnderShaft = {133, 135, 8250, 6825};

// Floor pieces at the extra ladders, two per group.
constexpr std::array<Place, 12> kFloorPieces = {{
    {7250, 1820},
    {7500, 1820},
    {8250, 1820},
    {8500, 1820},
    {1750, 3080},
    {2000, 3080},
    {260, 4325},
    {490, 4325},
    {2500, 4325},
    {2750, 4325},
    {7250, 4325},
    {7500, 4325},
}};

constexpr int kLadder1SecondRungLeft = 1005;  // Imgvtikas(1) sits 5 twips left

constexpr Rgb kYellow = {255, 255, 0};
constexpr Rgb kGreen = {0, 255, 0};
constexpr Rgb kWhite = {255, 255, 255};

void put(Image& im, int x, int y, bool visible, Picture p) {
  im.Left = x;
  im.Top = y;
  im.Visible = visible;
  im.picture = p;
}

// The callers here pass string literals, which live as long as the program. The label's place
// travels inside style.
void put(Label& l, const char* caption, LabelStyle style, bool visible) {
  l.Caption = caption;
  l.Visible = visible;
  l.style = style;
}

void girders(Controls& c, const GirderRun& r, bool visible, Picture p) {
  for (int k = r.first; k <= r.last; ++k) {
    // The offset counts from the run's own first index: tile 6 of the run {4, 9, 1500, 1820} lands
    // at 1500 + 250 * 2 = 2000.
    put(c.Imgtaso[static_cast<std::size_t>(k)], r.x + 250 * (k - r.first), r.y, visible, p);
  }
}

// The three enemy poses: quarters 1 to 4 of each enemy at its design place.
void enemy_set(std::array<Image, 4>& q1, std::array<Image, 4>& q2, std::array<Image, 4>& q3,
               std::array<Image, 4>& q4, int x0, int y0, Picture p1) {
  // Adds q to the enumerator's number, so the four quarters of a pose must follow each other in
  // Picture, in the order top left, top right, bottom left, bottom right.
  const auto pic = [p1](int q) { return static_cast<Picture>(static_cast<int>(p1) + q); };
  for (std::size_t i = 0; i < 4; ++i) {
    // Enemies stand 600 twips apart. Their quarters are 240 apart here, not the kTile of 250 used
    // by place_2x2, so these hidden figures overlap by 15 twips, one pixel.
    const int x = x0 + 600 * static_cast<int>(i);
    put(q1[i], x, y0, false, pic(0));
    put(q2[i], x + 240, y0, false, pic(1));
    put(q3[i], x, y0 + 240, false, pic(2));
    put(q4[i], x + 240, y0 + 240, false, pic(3));
  }
}

}  // namespace

void apply_layout(Controls& c) {
  for (const GirderRun& r : kGirders) girders(c, r, true, Picture::GirderRed);
  girders(c, kFloor5, true, Picture::GirderRed);
  girders(c, kUnderShaft, false, Picture::GirderGreen);

  // The pieces close gaps left in kGirders: 7250 and 7500 join tiles 10..12, which end at 7250, to
  // tile 13 at 7750.
  for (std::size_t k = 0; k < kFloorPieces.size(); ++k) {
    put(c.Imgptaso[k], kFloorPieces[k].x, kFloorPieces[k].y, true, Picture::GirderRed);
  }

  for (std::size_t l = 0; l < kLadders.size(); ++l) {
    for (std::size_t r = 0; r < 5; ++r) {
      // Five rungs per ladder, with the left and right halves under the same index: rung 3 of
      // ladder 2 is 5 * 2 + 3 = 13.
      const std::size_t k = 5 * l + r;
      put(c.Imgvtikas[k], kLadders[l].left, kLadders[l].y[r], true, Picture::LadderLeft);
      put(c.Imgotikas[k], kLadders[l].right, kLadders[l].y[r], true, Picture::LadderRight);
    }
  }
  // Must come after the loop, which would otherwise overwrite it with the ladder's common left.
  c.Imgvtikas[1].Left = kLadder1SecondRungLeft;

  // Each group owns four consecutive images, the upper pair before the lower, so group 2 starts at
  // index 8. They start hidden, while the floor pieces at their places start visible.
  for (std::size_t g = 0; g < kExtraLadders.size(); ++g) {
    const ExtraLadder& e = kExtraLadders[g];
    put(c.Imgltikas[4 * g], e.left, e.top, false, Picture::LadderLeft);
    put(c.Imgltikas[4 * g + 1], e.right, e.top, false, Picture::LadderRight);
    put(c.Imgltikas[4 * g + 2], e.left, e.bottom, false, Picture::LadderLeft);
    put(c.Imgltikas[4 * g + 3], e.right, e.bottom, false, Picture::LadderRight);
  }

  // The lower half takes its Top from yb, not from y plus a tile, so moving a house means changing
  // both.
  for (std::size_t k = 0; k < kHouses.size(); ++k) {
    const layout::House& h = kHouses[k];
    put(c.Imgtalo1[k], h.x, h.y, false, Picture::HouseTopLeft);
    put(c.Imgtalo2[k], h.x + 250, h.y, false, Picture::HouseTopRight);
    put(c.Imgtalo3[k], h.x, h.yb, false, Picture::HouseBottomLeft);
    put(c.Imgtalo4[k], h.x + 250, h.yb, false, Picture::HouseBottomRight);
  }

  for (std::size_t k = 0; k < kMines.size(); ++k) {
    put(c.Imgmiina1[k], kMines[k].x, kMines[k].y, false, Picture::MineLeft);
    put(c.Imgmiina2[k], kMines[k].x + 250, kMines[k].y, false, Picture::MineRight);
  }

  // The outer pipe pieces stand at the side edges; the inner ones lie 240 twips, 16 pixels, lower.
  put(c.Imgputki1, 0, 830, true, Picture::Pipe1);
  put(c.Imgputki2, 250, 1070, true, Picture::Pipe2);
  put(c.Imgputki3, 9240, 1070, true, Picture::Pipe3);
  put(c.Imgputki4, 9500, 830, true, Picture::Pipe4);
  for (std::size_t k = 0; k < kMouthBlocks.size(); ++k) {
    put(c.Imgvihrea[k], kMouthBlocks[k].x, kMouthBlocks[k].y, true, Picture::Block);
  }
  // 1565 is the top floor's crouch row.
  put(c.Imgpuolikas1, 510, 1565, false, Picture::HalfBlock);
  put(c.Imgpuolikas2, 9000, 1565, false, Picture::HalfBlock);

  // Top 2520 is none of the stops the check above admits (3080, 4325, 5570).
  put(c.Imghissi1, 8240, 2520, false, Picture::Lift1);
  put(c.Imghissi2, 8490, 2520, false, Picture::Lift2);
  put(c.Imghissi3, 8740, 2520, false, Picture::Lift3);

  // Player sets at their design places (never seen: every set is moved to
  // the player before it is shown).
  struct OmaSet {
    int first, top;
    std::array<Picture, 4> pics;
  };
  // The sets fill Imgoma 1 to 20 in fours; element 0 is left alone. The second set has Empty lower
  // quarters, and the first and last share their upper two pictures.
  const std::array<OmaSet, 5> sets = {{
      {1, 3840, {Picture::Oma1, Picture::Oma2, Picture::Oma3, Picture::Oma4}},
      {5, 6000, {Picture::Oma5, Picture::Oma6, Picture::Empty, Picture::Empty}},
      {9, 4560, {Picture::Oma9, Picture::Oma10, Picture::Oma11, Picture::Oma12}},
      {13, 5280, {Picture::Oma13, Picture::Oma14, Picture::Oma15, Picture::Oma16}},
      {17, 3120, {Picture::Oma1, Picture::Oma2, Picture::Oma19, Picture::Oma20}},
  }};
  for (const OmaSet& s : sets) {
    const auto n = static_cast<std::size_t>(s.first);
    put(c.Imgoma[n], 8400, s.top, false, s.pics[0]);
    put(c.Imgoma[n + 1], 8640, s.top, false, s.pics[1]);
    put(c.Imgoma[n + 2], 8400, s.top + 240, false, s.pics[2]);
    put(c.Imgoma[n + 3], 8640, s.top + 240, false, s.pics[3]);
  }

  // The third set continues the first one's row: 3120 + 4 * 600 = 5520.
  enemy_set(c.Imgvih1, c.Imgvih2, c.Imgvih3, c.Imgvih4, 3120, 840, Picture::Vih1);
  enemy_set(c.Imgovih1, c.Imgovih2, c.Imgovih3, c.Imgovih4, 3120, 1560, Picture::Ovih1);
  enemy_set(c.Imgpvih1, c.Imgpvih2, c.Imgpvih3, c.Imgpvih4, 5520, 840, Picture::Pvih1);

  const LabelStyle title = {3000, 120, 3855, 495, kYellow, 18, true, true};
  const LabelStyle version = {4440, 600, 1095, 375, kYellow, 9.75, true, true};
  // The lower labels end on the playfield's bottom edge: 7200 + 375 = 7575 twips, or 505 pixels.
  const LabelStyle copy = {120, 7200, 1815, 375, kGreen, 12, true, true};
  const LabelStyle written = {6360, 7200, 3255, 375, kGreen, 12, true, true};
  put(c.Lblotsikko, "ZORBIN  REMAKE", title, true);
  put(c.Lblver, "Ver. 1.03", version, true);
  put(c.Lblcopy, "(C) 2026", copy, true);
  put(c.Lblwritten, "Zorbin Remake team", written, true);

  const auto white = [](int left, int top, int width) {
    return LabelStyle{left, top, width, 375, kWhite, 12, true, false};
  };
  // These labels stay hidden at start, when the four title labels show. Each caption's box
  // overlaps its value's by one pixel: 120 + 975 = 1095 against 1080.
  put(c.Lblscore1, "Score :", white(120, 0, 975), false);
  put(c.Lblscore2, " 0", white(1080, 0, 1695), false);
  put(c.Lbllives1, "Lifes :", white(120, 360, 975), false);
  put(c.Lbllives2, " 5", white(1080, 360, 1695), false);
  put(c.Lblhigh1, "High :", white(7080, 0, 855), false);
  put(c.Lblhigh2, " 0", white(7920, 0, 1695), false);
  put(c.Lblsection1, "Section nr.", white(4080, 2280, 1575), false);
  put(c.Lblsection2, " 1", white(5640, 2280, 735), false);

  // All five intervals are set before Tmr1 is enabled, so it starts with its own interval. The
  // other timers are not enabled here.
  c.Tmr1.setInterval(2);
  c.Tmr2.setInterval(70);
  c.Tmr3.setInterval(1);
  c.Tmr4.setInterval(5);
  c.Tmr5.setInterval(1000);
  c.Tmr1.setEnabled(true);

  c.Pic1.Enabled = false;
  c.mnufile.Enabled = true;
  c.mnustart.Enabled = true;
  c.mnustop.Enabled = true;
  c.mnuexit.Enabled = true;
}

}  // namespace zorbin
