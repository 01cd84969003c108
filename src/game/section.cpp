// The end of a section, the set-up of the next one after a second's pause, and the
// respawn at the start place that both a new section and a death end with.
#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"

namespace zorbin {

void Frmzorbin::seuraavataso() {
  Tmr2.setEnabled(false);
  Pic1.Enabled = false;
  hide_walk_and_jump_sets(*this);
  // All 14 mines and 24 ladder pictures are hidden, since Tmr5_Timer only turns the new ones on.
  for (i = 0; i <= 13; ++i) {
    Imgmiina1[static_cast<std::size_t>(i)].Visible = false;
    Imgmiina2[static_cast<std::size_t>(i)].Visible = false;
  }
  for (i = 0; i <= 23; ++i) Imgltikas[static_cast<std::size_t>(i)].Visible = false;
  clear_enemies();
  Tmr5.setEnabled(true);
}

void Frmzorbin::Tmr5_Timer() {
  // Stopped first so that the pause ends once; another tick would advance the section again.
  Tmr5.setEnabled(false);
  section = section + 1;
  scatter(houses.data(), 10, 21, 10);
  // Section 2 gets 6 mines and section 10 reaches 14, the most that scatter can keep different
  // with b = 14.
  if (section < 11) minecount = minecount + 1;
  scatter(mines.data(), minecount, 14, 14);
  if (section > 4 && section < 11) laddercount = static_cast<i16>(laddercount + 1);
  // One less in each of sections 11 to 78: 68 steps take the 70 set at Start down to 2, so the
  // interval stays above zero.
  if (section > 10 && section < 79) Tmr2.setInterval(Tmr2.Interval() - 1);
  if (section > 4) scatter(ladders.data(), laddercount, 6, 6);

  show_houses_and_mines(minecount);
  if (section > 4) {
    for (i = 0; i <= laddercount - 1; ++i) {
      // A ladder owns four pictures in a row: ladder 2 has elements 8 to 11.
      const auto g = static_cast<std::size_t>(4 * ladders[static_cast<std::size_t>(i)]);
      Imgltikas[g].Visible = true;
      Imgltikas[g + 1].Visible = true;
      Imgltikas[g + 2].Visible = true;
      Imgltikas[g + 3].Visible = true;
    }
  }

  playerx = kStartX;
  playery = kStartY;
  // pelijatkuu does not reset crouch, jumpstage or onlift, so each path into it must; jatkuuko
  // does so after a death.
  crouch = 0;
  jumpphase = 0;
  jumpstage = 0;
  onlift = 0;
  direction = 4;
  itemsleft = 10;
  if (section < 11) itemvalue = itemvalue + 20;
  Lblsection2.Caption = number_caption(section);
  pelijatkuu();
}

void Frmzorbin::pelijatkuu() {
  dying = 0;
  Imgpuolikas1.Visible = false;
  Imgpuolikas2.Visible = false;
  Imgvihrea[3].Visible = true;
  Imgvihrea[4].Visible = true;
  Imgvihrea[5].Visible = true;
  Imgvihrea[6].Visible = true;
  // Set D needs no hiding here: the blink shows it on odd ticks and set C on even ones, so tick
  // 200 ends on C.
  show_set(*this, kSetC, false);

  playerx = kStartX;
  playery = kStartY;
  jumpphase = 0;
  moving = 0;
  climbdir = 0;
  direction = 0;
  rightkey = 0;
  downkey = 0;
  leftkey = 0;
  upkey = 0;
  spacekey = 0;
  goright = 0;
  godown = 0;
  goleft = 0;
  goup = 0;

  Imghissi1.Visible = false;
  Imghissi2.Visible = false;
  Imghissi3.Visible = false;
  liftphase = 0;

  Lblsection1.Visible = true;
  Lblsection2.Visible = true;
  place_set(*this, kSetA, kStartX, kStartY);
  place_set(*this, kSetE, kStartX, kStartY);
  // walkframe is kept from before the pause, so either walking set may be the one to show.
  if (walkframe == 0) {
    show_set(*this, kSetA, true);
  } else {
    show_set(*this, kSetE, true);
  }
  Pic1.Enabled = true;
}

}  // namespace zorbin
