// The game's one window: the form model, the game state record and every
// procedure of the game. Procedures take no arguments and return nothing;
// the record and the controls are their only channel, as in the rules.
// Each group below is defined in its subsystem's folder.
#pragma once

#include <cstdint>

#include "game/state.h"
#include "playfield/form_model.h"
#include "playfield/key_codes.h"

namespace zorbin {

// How the rule tables are evaluated: the route rules, the position rules,
// the pick-ups, the mines and the enemy contact test. The game uses indexes
// worked out from the tables when it is compiled, so it tests only the rows
// that can hold; testing every row in table order is the plain reference
// the tests and the benchmarks hold the indexes against. Both do the same.
enum class Evaluation : std::uint8_t { indexed, in_order };

class Frmzorbin : public FormModel, public GameState {
 public:
  explicit Frmzorbin(std::uint64_t seed = 0) : FormModel(seed) {}

  Evaluation evaluation = Evaluation::indexed;

  // Runs the Timer event of timer n (2 to 5) after begin_tick(n).
  void fire_timer(int n);

  // --- Game control (game/control.cpp) ---
  void Form_Load();
  void mnustart_Click();
  void mnustop_Click();
  void mnuexit_Click();
  void peliloppu();
  // Takes all four enemies out of play: their poses hidden, their record
  // entries zeroed (Start, the end of a section and the end of a death).
  void clear_enemies();

  // --- Game tick and timers (game/tick.cpp) ---
  void Tmr2_Timer();

  // --- Section set-up and respawn (game/section.cpp) ---
  void seuraavataso();
  void Tmr5_Timer();
  void pelijatkuu();

  // --- Death sequence (game/death.cpp) ---
  void kuolema();
  void Tmr3_Timer();
  void Tmr4_Timer();
  void jatkuuko();

  // --- Key events and latches (input/keys.cpp) ---
  void Pic1_KeyDown(int KeyCode);
  void Pic1_KeyUp(int KeyCode);
  void painikkeet();
  void nappaimetpois();

  // --- Movement commands (player/commands.cpp) ---
  void nappioik();
  void nappialas();
  void nappivas();
  void nappiylos();
  void nappival();

  // --- Walking and climbing steps (player/steps.cpp) ---
  void liikeoik();
  void liikevas();
  void liikealas();
  void liikeylos();

  // --- Jumping (player/jump.cpp) ---
  void liikehyppy();

  // --- The lift (player/lift.cpp) ---
  void liikehissi();

  // --- Player drawing (player/drawing.cpp) ---
  void piirto();

  // --- Enemies (enemies/) ---
  void vihollisliike();

  // --- Checks (checks/) ---
  void tarkistus1();  // houses and scoring
  void tarkistus2();  // mines
  void tarkistus3();  // the position rules, then the enemy contact test
  void enemy_contact();

 protected:
  // Tmr1's Timer event: rnd shows the last value taken.
  void tmr1_fired(std::uint32_t u) override;

 private:
  // The scatter rule: n different entries, first drawn from 0..a-1, each
  // duplicate redrawn from 0..b-1, on the shared counters i and j.
  void scatter(i16* list, int n, int a, int b);
  // Shows the section's ten houses and its first mines_shown mines, on the
  // shared counter i.
  void show_houses_and_mines(int mines_shown);

  // A crouch request dropped before the down step lowered the player is
  // cancelled, so a standing player never keeps crouch = 1.
  void cancel_dropped_crouch();
};

}  // namespace zorbin
