// Game control: program start, the three menu commands and game over.
#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"

namespace zorbin {

// Each pass hides element k in all twelve pose arrays, whichever pose the enemy was in. The loop
// runs on the member i and leaves it at 4, so a caller must not be inside its own loop over i.
void Frmzorbin::clear_enemies() {
  for (i = 0; i <= 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    for (auto* pose : {&Imgvih1, &Imgvih2, &Imgvih3, &Imgvih4, &Imgovih1, &Imgovih2, &Imgovih3,
                       &Imgovih4, &Imgpvih1, &Imgpvih2, &Imgpvih3, &Imgpvih4}) {
      (*pose)[k].Visible = false;
    }
    enemyactive[k] = 0;
    enemyx[k] = 0;
    enemyy[k] = 0;
    enemydir[k] = 0;
    enemystep[k] = 0;
    enemyemerge[k] = 0;
    enemyside[k] = 0;
  }
}

// Only turns pictures on, so the caller must already have hidden what the last layout left shown.
// The lists hold picture numbers: an entry 7 in houses shows element 7 of the four Imgtalo arrays.
void Frmzorbin::show_houses_and_mines(int mines_shown) {
  for (i = 0; i <= 9; ++i) {
    const auto k = static_cast<std::size_t>(houses[static_cast<std::size_t>(i)]);
    Imgtalo1[k].Visible = true;
    Imgtalo2[k].Visible = true;
    Imgtalo3[k].Visible = true;
    Imgtalo4[k].Visible = true;
  }
  for (i = 0; i <= mines_shown - 1; ++i) {
    const auto k = static_cast<std::size_t>(mines[static_cast<std::size_t>(i)]);
    Imgmiina1[k].Visible = true;
    Imgmiina2[k].Visible = true;
  }
}

void Frmzorbin::Form_Load() {
  highscore = 0;
  mnustop.Enabled = false;
}

void Frmzorbin::scatter(i16* list, int n, int a, int b) {
  // Duplicates are redrawn from b values, so at most b entries can all
  // differ; every list scattered has room for more than b.
  if (n > b) n = b;
  for (i = 0; i < n; ++i) list[i] = static_cast<i16>(draw(a));
  bool clean = false;
  // Each redraw starts the comparison over from i = 0, because the new value may match an entry
  // already passed. If entries 0 and 2 of houses are both 15, entry 2 is redrawn from 0 to 9,
  // while entries without a double keep values up to 20. The loop ends only when a whole pass
  // finds no equal pair.
  while (!clean) {
    clean = true;
    for (i = 0; i < n && clean; ++i) {
      for (j = 0; j < n; ++j) {
        if (j != i && list[i] == list[j]) {
          list[j] = static_cast<i16>(draw(b));
          clean = false;
          break;
        }
      }
    }
  }
}

void Frmzorbin::mnustart_Click() {
  for (i = 0; i <= 23; ++i) Imgltikas[static_cast<std::size_t>(i)].Visible = false;

  Imgpuolikas1.Visible = false;
  Imgpuolikas2.Visible = false;
  for (std::size_t k = 3; k <= 6; ++k) Imgvihrea[k].Visible = true;

  for (i = 0; i <= 20; ++i) {
    const auto k = static_cast<std::size_t>(i);
    Imgtalo1[k].Visible = false;
    Imgtalo2[k].Visible = false;
    Imgtalo3[k].Visible = false;
    Imgtalo4[k].Visible = false;
  }
  for (i = 0; i <= 13; ++i) {
    Imgmiina1[static_cast<std::size_t>(i)].Visible = false;
    Imgmiina2[static_cast<std::size_t>(i)].Visible = false;
  }

  clear_enemies();

  scatter(houses.data(), 10, 21, 10);
  scatter(mines.data(), 5, 14, 14);

  // The count is written out because minecount is not reset until further down; the two numbers
  // must agree.
  show_houses_and_mines(5);

  playerx = kStartX;
  playery = kStartY;
  jumpphase = 0;
  moving = 0;
  climbdir = 0;
  rightkey = downkey = leftkey = upkey = 0;
  spacekey = 0;
  goright = godown = goleft = 0;
  goup = 0;
  direction = 4;
  itemsleft = 10;
  minecount = 5;
  laddercount = 0;
  section = 1;
  liftphase = 0;
  score = 0;
  lives = 5;
  lifepoints = 0;
  dying = 0;
  // A new game also clears what a Stop in mid-movement left behind, so the
  // first jump or step of the game starts from the floor.
  walkframe = 0;
  crouch = 0;
  facing = 0;
  jumpstage = 0;
  onladder = 0;
  onlift = 0;

  Lblscore2.Caption = number_caption(score);
  Lbllives2.Caption = number_caption(lives);
  Lblsection2.Caption = number_caption(section);

  itemvalue = 100;
  // Undoes the shortening that Tmr5_Timer applies in later sections. The timer is not started
  // here.
  Tmr2.setInterval(70);

  for (Label* l : {&Lblscore1, &Lblscore2, &Lbllives1, &Lbllives2, &Lblhigh1, &Lblhigh2,
                   &Lblsection1, &Lblsection2}) {
    l->Visible = true;
  }

  place_set(*this, kSetA, kStartX, kStartY);
  // Sets B to E are numbered without a gap, so one call hides quarters 5 to 20, including the dead
  // figure that Stop leaves shown.
  show_quarters(*this, kSetB, kSetE + 3, false);
  show_set(*this, kSetA, true);

  Imghissi1.Visible = false;
  Imghissi2.Visible = false;
  Imghissi3.Visible = false;

  mnustart.Enabled = false;
  mnustop.Enabled = true;
  Pic1.Enabled = true;
}

void Frmzorbin::mnustop_Click() {
  // All four have to stop: Tmr5, left running in the pause between sections, would set up the next
  // one and enable Pic1 again.
  Tmr2.setEnabled(false);
  Tmr3.setEnabled(false);
  Tmr4.setEnabled(false);
  Tmr5.setEnabled(false);
  Pic1.Enabled = false;

  mnustop.Enabled = false;
  mnustart.Enabled = true;

  show_set(*this, kSetA, false);
  show_set(*this, kSetB, false);
  show_set(*this, kSetD, false);
  show_set(*this, kSetE, false);

  place_set(*this, kSetC, playerx, playery);
  show_set(*this, kSetC, true);

  if (score > highscore) {
    highscore = score;
    Lblhigh2.Caption = number_caption(highscore);
  }

  Lblsection1.Visible = false;
  Lblsection2.Visible = false;
}

void Frmzorbin::mnuexit_Click() { End(); }

// jatkuuko calls this with no lives left, after kuolema and the death timers have stopped play, so
// only the high score and the menu remain to be dealt with.
void Frmzorbin::peliloppu() {
  if (score > highscore) {
    highscore = score;
    Lblhigh2.Caption = number_caption(highscore);
  }
  mnustop.Enabled = false;
  mnustart.Enabled = true;
}

}  // namespace zorbin
