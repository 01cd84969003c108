// The movement commands: each approves a walk, climb, crouch or jump from the
// player's exact position and writes the request; the steps and the jump carry
// it out on the tick.
#include <array>
#include <climits>
#include <cstddef>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {
namespace {

// One row of a ladder table. A fixed ladder matches at its x with playery
// strictly between `above` and `below`; an extra ladder matches at its x
// and exact y while its tile is shown.
struct LadderRow {
  int x;
  int above;
  int below;
  int y;
  int tile;  // Imgltikas tile tested, or -1 for a fixed ladder
};

constexpr int kNoLimit = INT_MAX;

constexpr LadderRow fixed(int x, int above, int below) { return {x, above, below, 0, -1}; }
constexpr LadderRow extra(int x, int y, int tile) { return {x, 0, 0, y, tile}; }

// Climbing down: the six fixed ladders, then two rows for each extra ladder.
constexpr std::array<LadderRow, 14> kDownTable = {{
    fixed(6750, 5064, 6066),  // floors 4 and 5, right
    fixed(750, 5064, 6066),   // floors 4 and 5, left
    fixed(3500, 3814, 4816),  // floors 3 and 4, middle
    fixed(9250, 3814, 4816),  // floors 3 and 4, right wall
    fixed(6500, 2564, 3566),  // floors 2 and 3
    fixed(1000, 1314, 2316),  // floors 1 and 2
    extra(1750, 2565, 8),
    extra(1750, 2815, 8),
    extra(250, 3815, 12),
    extra(250, 4065, 12),
    extra(2500, 3815, 16),
    extra(2500, 4065, 16),
    extra(7250, 3815, 20),
    extra(7250, 4065, 20),
}};

// Climbing up: the same six fixed ladders, then one row for each extra ladder.
constexpr std::array<LadderRow, 10> kUpTable = {{
    fixed(6750, 5314, kNoLimit),
    fixed(750, 5314, kNoLimit),
    fixed(3500, 4064, 5316),
    fixed(9250, 4064, 5316),
    fixed(6500, 2814, 4066),
    fixed(1000, 1316, 2816),
    extra(1750, 2815, 8),
    extra(250, 4065, 12),
    extra(2500, 4065, 16),
    extra(7250, 4065, 20),
}};

// ---- The tables against the layout's ladders ----

// A climbing player's Left is 10 twips left of the ladder's left rail.
constexpr int kRailFromLeft = 10;

// The standing row of the floor (1 to 5) a ladder leaves from its top rung,
// which lies on that floor's girder two tiles under the standing row.
constexpr int floor_under_rung(int rung_top) { return floor_near(rung_top - 2 * kTile); }
constexpr int standing_row(int floor) { return kStandingRows[static_cast<std::size_t>(floor - 1)]; }

// Whether a fixed row holds on exactly the rows first to last of the grid
// that a player can take, from the top floor to the bottom crouch row.
constexpr bool holds_from_to(const LadderRow& row, int first, int last) {
  for (int y = kTopRow; y <= kBottomCrouchRow; y += kTile) {
    if ((row.above < y && y < row.below) != (first <= y && y <= last)) return false;
  }
  return true;
}

// The six fixed rows name the six ladders of the layout, once each and in
// the same order in both tables. A ladder takes the player down from its
// upper floor's standing row to a tile above the lower floor, and up from a
// tile under the upper floor's standing row to the lower floor's crouch row.
constexpr bool fixed_rows_match_the_layout() {
  std::array<bool, layout::kLadders.size()> named{};
  for (std::size_t k = 0; k < layout::kLadders.size(); ++k) {
    const LadderRow& down = kDownTable[k];
    const LadderRow& up = kUpTable[k];
    if (down.tile != -1 || up.tile != -1 || up.x != down.x) return false;
    std::size_t l = 0;
    while (l < layout::kLadders.size() && layout::kLadders[l].left != down.x + kRailFromLeft) ++l;
    if (l == layout::kLadders.size() || named[l]) return false;
    named[l] = true;
    const layout::Ladder& ladder = layout::kLadders[l];
    const int upper = floor_under_rung(ladder.y.front());
    if (upper < 1 || upper > 4 || floor_near(ladder.y.back() - kTile) != upper + 1) return false;
    const int top = standing_row(upper);
    const int bottom = standing_row(upper + 1);
    if (!holds_from_to(down, top, bottom - kTile)) return false;
    if (!holds_from_to(up, top + kTile, bottom + kTile)) return false;
  }
  return true;
}
static_assert(fixed_rows_match_the_layout(), "the fixed rows are the layout's six ladders");

// An extra row tests the first tile of its group and stands at the group's
// rail; the player climbs down a group from the standing and the crouch row
// of the floor it hangs from, and up from the crouch row. The two groups
// under the top floor by the shaft carry only the enemies: no row names them.
constexpr bool extra_rows_match_the_layout() {
  const std::size_t fixed_rows = layout::kLadders.size();
  for (std::size_t g = 0; g < layout::kExtraLadders.size(); ++g) {
    const layout::ExtraLadder& group = layout::kExtraLadders[g];
    const int tile = 4 * static_cast<int>(g);
    const int top = standing_row(floor_under_rung(group.top));
    int down_rows = 0;
    int up_rows = 0;
    for (std::size_t k = fixed_rows; k < kDownTable.size(); ++k) {
      const LadderRow& row = kDownTable[k];
      if (row.tile != tile) continue;
      if (row.x + kRailFromLeft != group.left) return false;
      if (row.y != top + kTile * down_rows) return false;
      ++down_rows;
    }
    for (std::size_t k = fixed_rows; k < kUpTable.size(); ++k) {
      const LadderRow& row = kUpTable[k];
      if (row.tile != tile) continue;
      if (row.x + kRailFromLeft != group.left || row.y != top + kTile) return false;
      ++up_rows;
    }
    const bool climbed = g >= 2;
    if (down_rows != (climbed ? 2 : 0) || up_rows != (climbed ? 1 : 0)) return false;
  }
  for (std::size_t k = fixed_rows; k < kDownTable.size(); ++k) {
    if (kDownTable[k].tile < 0 || kDownTable[k].tile % 4 != 0) return false;
  }
  for (std::size_t k = fixed_rows; k < kUpTable.size(); ++k) {
    if (kUpTable[k].tile < 0 || kUpTable[k].tile % 4 != 0) return false;
  }
  return kDownTable.size() == fixed_rows + 8 && kUpTable.size() == fixed_rows + 4;
}
static_assert(extra_rows_match_the_layout(), "the extra rows are the layout's extra ladders");

bool matches(const Frmzorbin& f, const LadderRow& row) {
  if (f.playerx != row.x) return false;
  if (row.tile < 0) return row.above < f.playery && f.playery < row.below;
  return f.playery == row.y && f.Imgltikas[static_cast<std::size_t>(row.tile)].Visible;
}

// Right (dir 1) or left (dir 3): stops what is under way and starts a walk
// from a standing row, or from a crouch.
void walk(Frmzorbin& f, int dir) {
  f.moving = 0;
  f.direction = 0;
  if (is_standing_row(f.playery) || (f.crouch == 1 && is_crouch_row(f.playery))) {
    f.direction = dir;
    f.moving = 1;
    f.facing = 0;
    f.climbdir = 0;
  }
}

}  // namespace

void Frmzorbin::nappioik() {
  if (playerx == kRightWall) {
    rightkey = 0;
    goright = 0;
  }
  if (!(playerx < kRightWall && jumpphase == 0 && goright == 1)) return;
  walk(*this, 1);
}

void Frmzorbin::nappialas() {
  if (!(crouch == 0 && playery < kBottomCrouchRow && jumpphase == 0 && godown == 1)) return;
  onladder = 0;
  direction = 0;
  for (const LadderRow& row : kDownTable) {
    if (matches(*this, row)) {
      climbdir = 2;
      moving = 1;
      onladder = 1;
    }
  }
  if (crouch == 0 && onladder == 0) {
    climbdir = 2;
    moving = 1;
    crouch = 1;
    direction = 0;
    downkey = 0;
    godown = 0;
  }
}

void Frmzorbin::nappivas() {
  if (playerx == kLeftWall) {
    leftkey = 0;
    goleft = 0;
  }
  if (!(playerx > kLeftWall && jumpphase == 0 && goleft == 1)) return;
  walk(*this, 3);
}

void Frmzorbin::nappiylos() {
  if (!(playery > 1316 && jumpphase == 0 && goup == 1)) return;
  climbdir = 0;
  moving = 0;
  direction = 0;
  for (const LadderRow& row : kUpTable) {
    if (matches(*this, row)) {
      climbdir = 4;
      moving = 1;
    }
  }
}

void Frmzorbin::nappival() {
  if (!(jumpphase == 0 && spacekey == 1)) return;
  jumpphase = 5;
  moving = 0;
  if (direction == 0) direction = facing;
  if (direction == 0) direction = 4;
}

}  // namespace zorbin
