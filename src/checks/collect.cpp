// The head of the end-of-tick checks: the player picks up the house he covers
// exactly, gets its points and perhaps an extra life; then either the section ends or the hazard
// checks run.
#include <array>

#include "game/frmzorbin.h"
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

constexpr i32 kLifeEvery = 5000;

}  // namespace

void Frmzorbin::tarkistus1() {
  for (std::size_t k = 0; k < kPickUps.size(); ++k) {
    if (Imgtalo1[k].Visible && playerx == kPickUps[k].playerx && playery == kPickUps[k].playery) {
      Imgtalo1[k].Visible = false;
      Imgtalo2[k].Visible = false;
      Imgtalo3[k].Visible = false;
      Imgtalo4[k].Visible = false;
      collected = 1;
    }
  }
  if (collected == 1) {
    collected = 0;
    itemsleft = itemsleft - 1;
    score = score + itemvalue;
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
