// The head of the end-of-tick checks: the player picks up the house he covers
// exactly, gets its points and perhaps an extra life; then either the section ends or the hazard
// checks run.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/frmzorbin.h"
#include "game/grid_index.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {
namespace {

// Where the player's top-left corner must be to pick up each house place:
// standing upright on the house's floor, covering it exactly.
struct PickUp {
  int floor;
  i32 playerx;
  i32 playery;
};

constexpr std::array<PickUp, 21> kPickUps = {{
    {1, 2500, 1315}, {2, 250, 2565},  {2, 2750, 2565}, {2, 5000, 2565}, {2, 9250, 2565},
    {3, 0, 3815},    {3, 1500, 3815}, {3, 2250, 3815}, {3, 4000, 3815}, {3, 6000, 3815},
    {3, 9250, 3815}, {4, 250, 5065},  {4, 1750, 5065}, {4, 4000, 5065}, {4, 6250, 5065},
    {4, 7750, 5065}, {5, 1250, 6315}, {5, 2500, 6315}, {5, 4250, 6315}, {5, 7500, 6315},
    {5, 9250, 6315},
}};

// Each pick-up place is its house's place in the layout: the house's Left,
// and the standing row of the floor the house is drawn on.
constexpr bool pick_ups_match_the_layout() {
  if (kPickUps.size() != layout::kHouses.size()) return false;
  for (std::size_t k = 0; k < kPickUps.size(); ++k) {
    const PickUp& p = kPickUps[k];
    const layout::House& h = layout::kHouses[k];
    if (p.playerx != h.x || floor_near(h.y) != p.floor) return false;
    if (p.playery != kStandingRows[static_cast<std::size_t>(p.floor - 1)]) return false;
  }
  return true;
}
static_assert(pick_ups_match_the_layout(), "a house is picked up standing on it, covering it");

// Which pick-up, if any, lies at each place of the grid.
constexpr PlaceIndex<std::uint32_t> index_pick_ups() {
  PlaceIndex<std::uint32_t> index;
  for (std::size_t k = 0; k < kPickUps.size(); ++k) {
    index.add(grid_row(kPickUps[k].playery), grid_column(kPickUps[k].playerx), k);
  }
  return index;
}
constexpr bool pick_ups_on_the_grid() {
  for (const PickUp& p : kPickUps) {
    if (grid_row(p.playery) < 0 || grid_column(p.playerx) < 0) return false;
  }
  return kPickUps.size() <= 32;
}
static_assert(pick_ups_on_the_grid(), "every pick-up place is a place of the grid");
constexpr PlaceIndex<std::uint32_t> kPickUpAt = index_pick_ups();

void pick_up(Frmzorbin& f, std::size_t k) {
  f.Imgtalo1[k].Visible = false;
  f.Imgtalo2[k].Visible = false;
  f.Imgtalo3[k].Visible = false;
  f.Imgtalo4[k].Visible = false;
  f.collected = 1;
}

}  // namespace

void Frmzorbin::tarkistus1() {
  if (evaluation == Evaluation::in_order) {
    for (std::size_t k = 0; k < kPickUps.size(); ++k) {
      if (Imgtalo1[k].Visible && playerx == kPickUps[k].playerx && playery == kPickUps[k].playery) {
        pick_up(*this, k);
      }
    }
  } else {
    for (std::uint32_t here = kPickUpAt.at(playerx, playery); here != 0;) {
      const std::size_t k = take_first(here);
      if (Imgtalo1[k].Visible) pick_up(*this, k);
    }
  }
  if (collected == 1) {
    collected = 0;
    itemsleft = itemsleft - 1;
    // The score stops at the largest the record holds instead of running
    // past it.
    score = score > kMaxScore - itemvalue ? kMaxScore : score + itemvalue;
    lifepoints = static_cast<i16>(lifepoints + itemvalue);
    Lblscore2.Caption = number_caption(score);
    if (lifepoints > kLifeEvery - 1) {
      lives = lives + 1;
      lifepoints = static_cast<i16>(lifepoints - kLifeEvery);
      Lbllives2.Caption = number_caption(lives);
    }
  }
  if (itemsleft == 0) {
    seuraavataso();
  } else {
    tarkistus2();
  }
}

}  // namespace zorbin
