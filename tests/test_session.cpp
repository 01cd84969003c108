// The session's contract with every front end: the host clock and the
// backlog rule, when to wake, keys and the menu only while their controls
// are enabled, letting go of held keys, and what changed on screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "session/session.h"

namespace zorbin {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  // Starts a game and presses A at the banner at host_ms: the game tick
  // runs from then on, every 70 ms.
  void start_playing(std::int64_t host_ms) {
    session.menu(MenuCommand::Start);
    session.advance_to(host_ms);
    session.key_down(kKeyA);
    session.key_up(kKeyA);
    ASSERT_TRUE(form.Tmr2.Enabled());
    events.clear();
  }

  // The handlers that ran, as "event key" ("Pic1_KeyUp 37", "mnustart_Click").
  std::vector<std::string> events;
  Session session{3, [this](const HandlerRun& run) {
                    const std::string_view name = handler_name(run.event);
                    if (name.starts_with("Tmr") || run.event == Handler::Load) return;
                    std::ostringstream e;
                    e << name;
                    if (run.key >= 0) e << ' ' << run.key;
                    events.push_back(e.str());
                  }};
  Frmzorbin& form = session.form();
};

using Events = std::vector<std::string>;

TEST_F(SessionTest, WakesOnlyForTheTimersThatNeedIt) {
  // The title screen: only Tmr1 runs, and it wakes nobody.
  EXPECT_FALSE(session.next_wake());
  session.advance_to(5000);
  EXPECT_EQ(session.now(), 5000);
  EXPECT_FALSE(session.next_wake());

  // The banner waits for a key.
  session.menu(MenuCommand::Start);
  EXPECT_FALSE(session.next_wake());

  session.advance_to(5100);
  session.key_down(kKeyA);
  EXPECT_EQ(session.next_wake(), 5170);
  session.advance_to(5239);  // the tick at 5170 ran; the next at 5240
  EXPECT_EQ(session.now(), 5239);
  EXPECT_EQ(session.next_wake(), 5240);

  session.menu(MenuCommand::Exit);
  EXPECT_TRUE(session.ended());
  EXPECT_FALSE(session.next_wake());
}

TEST_F(SessionTest, AfterAStallOnlyAFewPeriodsOfTheBacklogRun) {
  start_playing(100);
  ASSERT_EQ(form.Tmr2.due(), 170);

  session.advance_to(60'100);  // a minute asleep
  const std::int64_t kept = std::int64_t{Session::kMaxLagPeriods} * 70;
  EXPECT_EQ(session.now(), 170 + kept);
  EXPECT_EQ(form.Tmr2.due(), 170 + kept + 70);
  // The host clock runs ahead of the form's by what was dropped, and the
  // next wake is on the host clock.
  EXPECT_EQ(session.host_offset(), 60'100 - (170 + kept));
  EXPECT_EQ(session.next_wake(), 60'100 + 70);

  // From there the game keeps its own pace again: nothing more is dropped.
  session.advance_to(60'100 + 140);
  EXPECT_EQ(session.now(), 170 + kept + 140);

  // The simulator's wait runs the whole time, however long.
  session.run_for(10'000);
  EXPECT_EQ(session.now(), 170 + kept + 140 + 10'000);
}

TEST_F(SessionTest, KeysReachTheFormOnlyWhileItsKeyTargetIsEnabled) {
  ASSERT_FALSE(form.Pic1.Enabled);
  session.key_down(kKeyLeft);
  session.key_up(kKeyLeft);
  EXPECT_EQ(events, Events{});

  session.menu(MenuCommand::Start);
  session.key_down(kKeyLeft);
  session.key_up(kKeyLeft);
  EXPECT_EQ(events, (Events{"mnustart_Click", "Pic1_KeyDown 37", "Pic1_KeyUp 37"}));
}

TEST_F(SessionTest, LosingTheFocusReleasesEachHeldKeyOnce) {
  start_playing(100);
  session.key_down(kKeyLeft);
  session.key_down(kKeySpace);
  session.key_down(kKeyLeft);  // an auto-repeat: still one key held
  session.key_down(kKeyUp);
  session.key_up(kKeyUp);
  events.clear();

  session.release_keys();
  EXPECT_EQ(events, (Events{"Pic1_KeyUp 32", "Pic1_KeyUp 37"}));
  session.release_keys();
  EXPECT_EQ(events, (Events{"Pic1_KeyUp 32", "Pic1_KeyUp 37"}));

  // Keys held while the key target is disabled are let go of without a word.
  session.key_down(kKeyRight);
  session.menu(MenuCommand::Stop);
  ASSERT_FALSE(form.Pic1.Enabled);
  events.clear();
  session.release_keys();
  EXPECT_EQ(events, Events{});
  session.menu(MenuCommand::Start);
  session.release_keys();
  EXPECT_EQ(events, Events{"mnustart_Click"});
}

TEST_F(SessionTest, MenuCommandsReachTheFormOnlyWhileTheirItemsAreEnabled) {
  // The title screen: Stop is disabled.
  EXPECT_EQ(session.menu_state(), (MenuState{true, true, false, true}));
  session.menu(MenuCommand::Stop);
  EXPECT_EQ(events, Events{});

  session.menu(MenuCommand::Start);
  EXPECT_EQ(session.menu_state(), (MenuState{true, false, true, true}));
  session.menu(MenuCommand::Start);
  EXPECT_EQ(events, Events{"mnustart_Click"});

  // With the File menu disabled no item reaches the form.
  form.mnufile.Enabled = false;
  session.menu(MenuCommand::Stop);
  session.menu(MenuCommand::Exit);
  EXPECT_EQ(events, Events{"mnustart_Click"});
  EXPECT_FALSE(session.ended());

  form.mnufile.Enabled = true;
  session.menu(MenuCommand::Exit);
  EXPECT_TRUE(session.ended());
  // Once the program has ended, nothing reaches the form.
  session.menu(MenuCommand::Start);
  session.key_down(kKeyLeft);
  session.advance_to(10'000);
  EXPECT_EQ(events, (Events{"mnustart_Click", "mnuexit_Click"}));
}

TEST_F(SessionTest, DamageIsWhereControlsChangedOnScreen) {
  EXPECT_EQ(session.take_damage(), std::vector<PixelRect>{kPlayfieldRect});
  EXPECT_EQ(session.take_damage(), std::vector<PixelRect>{});

  // A moved picture: its old place and its new one.
  Image& girder = form.Imgtaso[0];
  const PixelRect before = picture_rect(girder.Left, girder.Top);
  girder.Left = 3000;
  girder.Top = 4500;
  const PixelRect after = picture_rect(girder.Left, girder.Top);
  auto damage = session.take_damage();
  ASSERT_EQ(damage.size(), 2U);
  EXPECT_TRUE((damage[0] == before && damage[1] == after) ||
              (damage[0] == after && damage[1] == before));

  // Moved a tile on, the two places touch and come as one.
  girder.Left = 3250;
  EXPECT_EQ(session.take_damage(), (std::vector<PixelRect>{{200, 300, 17 + 16, 17}}));

  // A change and its undoing, and a hidden picture moving: nothing to draw.
  girder.Left = 0;
  girder.Left = 3250;
  ASSERT_FALSE(form.Imgoma[9].Visible);
  form.Imgoma[9].Left += 250;
  EXPECT_EQ(session.take_damage(), std::vector<PixelRect>{});

  // A label's new caption: its box.
  form.Lblotsikko.Caption = "Changed";
  EXPECT_EQ(session.take_damage(), std::vector<PixelRect>{twips_box(3000, 120, 3855, 495)});
}

}  // namespace
}  // namespace zorbin
