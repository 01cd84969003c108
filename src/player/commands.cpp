// The movement commands: each approves a walk, climb, crouch or jump from the
// player's exact position and writes the request; the steps and the jump carry
// it out on the tick.
#include <array>
#include <climits>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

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
