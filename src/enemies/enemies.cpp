// The four enemies: entering play, crawling out of a pipe, walking and jumping
// one step a tick, and the route rules that steer them down the floors and out
// of play at the bottom left.
#include <array>
#include <cstddef>
#include <cstdint>

#include "enemies/sprites.h"
#include "game/frmzorbin.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {

namespace {

using enemies::kOvih;
using enemies::kPvih;
using enemies::kVih;
using enemies::place_set;
using enemies::show_set;

// ---- Coming out of a pipe ----

// One pipe mouth and what an enemy coming through it does.
struct Pipe {
  int upper, lower;       // Imgvihrea elements of the mouth's two blocks
  Image Controls::*half;  // the half block shown while the enemy comes through
  i32 mouth;              // Left of the mouth blocks
  i32 inside;             // Left of the enemy shown inside the mouth
  bool inside_sets_xy;    // showing it inside the mouth also sets enemyx, enemyy
  i32 beside;             // Left of the enemy standing beside the mouth
  i32 out;                // travel code out of the mouth
};

// By enemyside: the left pipe, then the right pipe.
constexpr std::array<Pipe, 2> kPipes = {{
    {3, 4, &Controls::Imgpuolikas1, 250, 250, true, 500, 1},
    {5, 6, &Controls::Imgpuolikas2, 9240, 9000, false, 8750, 3},
}};

constexpr i32 kUpperTop = 1325;  // Top of a mouth's upper block
constexpr i32 kLowerTop = 1565;  // Top of a mouth's lower block

constexpr bool pipes_match_the_layout() {
  for (const Pipe& p : kPipes) {
    const auto upper = layout::kMouthBlocks[static_cast<std::size_t>(p.upper)];
    const auto lower = layout::kMouthBlocks[static_cast<std::size_t>(p.lower)];
    if (upper.x != p.mouth || lower.x != p.mouth) return false;
    if (upper.y != kUpperTop || lower.y != kLowerTop) return false;
  }
  return true;
}
static_assert(pipes_match_the_layout(), "each pipe's mouth is the layout's pair of blocks");

enum class Emerge : std::uint8_t {
  LowerToHalf,  // the lower block turns into the half block
  HideHalf,     // the mouth is empty
  UpperToHalf,  // the upper block turns into the half block
  InMouth,      // the enemy is shown inside the mouth
  Beside,       // the enemy stands beside the mouth, the blocks are back
};

struct EmergeCount {
  i16 count;
  Emerge act;
};

// What the emerge counter does at each count; other counts do nothing.
constexpr std::array<EmergeCount, 5> kEmergeCounts = {{
    {5, Emerge::LowerToHalf},
    {10, Emerge::HideHalf},
    {15, Emerge::UpperToHalf},
    {20, Emerge::InMouth},
    {21, Emerge::Beside},
}};

constexpr i16 kOutOfPipe = 22;

void emerge_act(Frmzorbin& f, std::size_t k, const Pipe& p, Emerge act) {
  Image& half = f.*p.half;
  auto block = [&f](int n) -> Image& { return f.Imgvihrea[static_cast<std::size_t>(n)]; };
  switch (act) {
    case Emerge::LowerToHalf:
      block(p.lower).Visible = false;
      half.Left = p.mouth;
      half.Top = kLowerTop;
      half.Visible = true;
      break;
    case Emerge::HideHalf:
      half.Visible = false;
      break;
    case Emerge::UpperToHalf:
      block(p.upper).Visible = false;
      half.Top = kUpperTop;
      half.Visible = true;
      break;
    case Emerge::InMouth:
      half.Visible = false;
      place_set(f, kPvih, k, p.inside, kTopRow);
      place_set(f, kVih, k, p.inside, kTopRow);
      show_set(f, kVih, k, true);
      if (p.inside_sets_xy) {
        f.enemyx[k] = p.inside;
        f.enemyy[k] = kTopRow;
      }
      break;
    case Emerge::Beside:
      place_set(f, kVih, k, p.beside, kTopRow);
      block(p.upper).Visible = true;
      block(p.lower).Visible = true;
      f.enemydir[k] = p.out;
      f.enemyx[k] = p.beside;
      f.enemyy[k] = kTopRow;
      break;
  }
}

void emerge_step(Frmzorbin& f, std::size_t k) {
  if (f.enemyactive[k] != 1 || f.enemyemerge[k] >= kOutOfPipe) return;
  f.enemyemerge[k] = static_cast<i16>(f.enemyemerge[k] + 1);
  for (std::size_t side = 0; side < kPipes.size(); ++side) {
    if (f.enemyside[k] != static_cast<i32>(side)) continue;
    for (const EmergeCount& c : kEmergeCounts) {
      if (f.enemyemerge[k] == c.count) emerge_act(f, k, kPipes[side], c.act);
    }
  }
}

// ---- Moving ----

// One step of a jump arc: the step performed, the move, the step due on
// the next tick, and the travel code the last step leaves (0: unchanged).
struct JumpStep {
  i16 step;
  bool hide_flat;  // the first step leaves the flattened landing pose
  i32 dx, dy;
  i16 next;
  i32 walk;
};

constexpr std::array<JumpStep, 5> kJumpRight = {{
    {40, true, +250, -250, 41, 0},
    {41, false, +250, -250, 42, 0},
    {42, false, +250, 0, 43, 0},
    {43, false, +250, +250, 44, 0},
    {44, false, +250, +250, 0, 1},
}};

constexpr std::array<JumpStep, 5> kJumpLeft = {{
    {50, true, -250, -250, 51, 0},
    {51, false, -250, -250, 52, 0},
    {52, false, -250, 0, 53, 0},
    {53, false, -250, +250, 54, 0},
    {54, false, -250, +250, 0, 3},
}};

// Every step of an arc moves one tile sideways and at most one tile up or down.
constexpr bool tile_steps(const std::array<JumpStep, 5>& arc) {
  for (const JumpStep& s : arc) {
    if (s.dx != kTile && s.dx != -kTile) return false;
    if (s.dy != kTile && s.dy != 0 && s.dy != -kTile) return false;
  }
  return true;
}
static_assert(tile_steps(kJumpRight) && tile_steps(kJumpLeft), "an arc moves a tile a step");

// The steps are tested from the last one back, so the step a row sets is
// not performed again in the same tick.
void jump_step(Frmzorbin& f, std::size_t k, const std::array<JumpStep, 5>& arc) {
  for (auto row = arc.rbegin(); row != arc.rend(); ++row) {
    if (f.enemystep[k] != row->step) continue;
    if (row->hide_flat) show_set(f, kOvih, k, false);
    f.enemyx[k] += row->dx;
    f.enemyy[k] += row->dy;
    if (row->walk != 0) f.enemydir[k] = row->walk;
    f.enemystep[k] = row->next;
  }
}

void movement_step(Frmzorbin& f, std::size_t k) {
  if (f.enemydir[k] == 1) f.enemyx[k] += kTile;
  if (f.enemydir[k] == 2) f.enemyy[k] += kTile;
  if (f.enemydir[k] == 3) f.enemyx[k] -= kTile;
  if (f.enemydir[k] == 4) jump_step(f, k, kJumpRight);
  if (f.enemydir[k] == 5) jump_step(f, k, kJumpLeft);

  const i32 x = f.enemyx[k];
  const i32 y = f.enemyy[k];
  place_set(f, kVih, k, x, y);
  place_set(f, kPvih, k, x, y);
  place_set(f, kOvih, k, x, y);

  const i32 d = f.enemydir[k];
  if (d == 1 || d == 3) {
    show_set(f, kPvih, k, false);
    show_set(f, kVih, k, true);
  }
  if (d == 4 || d == 5) show_set(f, kPvih, k, true);
}

}  // namespace

void Frmzorbin::vihollisliike() {
  for (i = 0; i <= 3; ++i) {
    const auto k = static_cast<std::size_t>(i);

    // Out of play: one chance in 70 of entering, from a pipe drawn at random.
    if (enemyactive[k] == 0) {
      rnd = static_cast<float>(draw(70));
      if (rnd == 35) {
        enemyactive[k] = 1;
        enemyside[k] = draw(2);
      }
    }

    // With nobody in play, this enemy enters at once.
    if (enemyactive[0] == 0 && enemyactive[1] == 0 && enemyactive[2] == 0 && enemyactive[3] == 0) {
      enemyactive[k] = 1;
      enemyside[k] = draw(2);
    }

    emerge_step(*this, k);
    if (enemyactive[k] == 1 && enemyemerge[k] == kOutOfPipe) movement_step(*this, k);
    enemies::route_rules(*this, k);
  }
}

}  // namespace zorbin
