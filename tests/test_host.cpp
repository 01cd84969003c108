// The host every front end stands on: its sources of keys and their repeat,
// F2 as Start, a replay deaf to the player but for Exit and then live play,
// the recording, the frame of the pictures and the labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "recorded_host.h"
#include "recording/reader.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

// A host whose recording is kept, read back as what reached the game.
class HostTest : public ::testing::Test, protected RecordedHost {};

TEST_F(HostTest, TwoSourcesHoldingOneKeyAreOneKeyToTheGame) {
  start_playing(0);
  down(InputSource::Keyboard, kKeyRight, 200);
  down(InputSource::Touch, kKeyRight, 210);   // held already: no KeyDown
  up(InputSource::Keyboard, kKeyRight, 220);  // the touch still holds it
  down(InputSource::Touch, kKeyRight, 230);   // the touch's own repeat
  up(InputSource::Gamepad, kKeyRight, 240);   // it never held the key
  up(InputSource::Touch, kKeyRight, 250);     // the last one lets go
  up(InputSource::Touch, kKeyRight, 260);     // and again: nothing
  down(InputSource::Keyboard, kKeyLeft, 300);
  down(InputSource::Keyboard, kKeyLeft, 330);  // the keyboard's auto-repeat
  up(InputSource::Keyboard, kKeyLeft, 340);
  EXPECT_EQ(inputs(), (Lines{"0 menu start", "100 keydown 65", "100 keyup 65", "200 keydown 39",
                             "230 keydown 39", "250 keyup 39", "300 keydown 37", "330 keydown 37",
                             "340 keyup 37"}));
}

TEST_F(HostTest, LosingTheFocusReleasesEverySource) {
  start_playing(0);
  down(InputSource::Keyboard, kKeyLeft, 200);
  down(InputSource::Touch, kKeySpace, 200);
  down(InputSource::Gamepad, kKeyLeft, 200);
  host.focus_lost(300);
  // Whatever the sources send for the keys they held is over.
  up(InputSource::Touch, kKeySpace, 400);
  up(InputSource::Gamepad, kKeyLeft, 400);
  EXPECT_EQ(inputs(), (Lines{"0 menu start", "100 keydown 65", "100 keyup 65", "200 keydown 37",
                             "200 keydown 32", "300 keyup 32", "300 keyup 37"}));
  // Nor does a source without a repeat of its own repeat any more.
  EXPECT_EQ(host.next_wake(), form.Tmr2.due());
}

TEST_F(HostTest, AKeyHeldWhereTheSourceHasNoRepeatRepeatsAsAKeyboardDoes) {
  // At the title with nothing held the host wants no wake at all.
  EXPECT_FALSE(host.next_wake());
  down(InputSource::Touch, kKeySpace, 1000);
  EXPECT_EQ(host.next_wake(), 1000 + kRepeatDelayMs);
  up(InputSource::Touch, kKeySpace, 1200);
  EXPECT_FALSE(host.next_wake());

  start_playing(1900);
  down(InputSource::Touch, kKeySpace, 3000);
  // Woken as the host asks: the first repeat after the delay, then one
  // every interval, each at its own moment between the ticks.
  run_to(3000 + kRepeatDelayMs + 2 * kRepeatIntervalMs);
  // The front end late by 25 ms: the repeat comes at its own time anyway.
  host.advance_to(3000 + kRepeatDelayMs + 3 * kRepeatIntervalMs + 25);
  up(InputSource::Touch, kKeySpace, 3810);
  EXPECT_EQ(inputs(3000), (Lines{"3000 keydown 32", "3660 keydown 32", "3700 keydown 32",
                                 "3740 keydown 32", "3780 keydown 32", "3810 keyup 32"}));
  EXPECT_EQ(host.next_wake(), form.Tmr2.due());
}

TEST_F(HostTest, TheKeyboardsOwnRepeatIsTheOnlyOneWhileItHoldsTheKeyToo) {
  start_playing(0);
  down(InputSource::Touch, kKeyUp, 1000);
  down(InputSource::Keyboard, kKeyUp, 1500);  // from now on the keyboard repeats it
  EXPECT_EQ(host.next_wake(), form.Tmr2.due());
  // The keyboard lets go; the touch still holds the key and repeats it
  // after the delay, counted from then.
  up(InputSource::Keyboard, kKeyUp, 2500);
  EXPECT_EQ(host.next_wake(), form.Tmr2.due());  // the next tick comes first
  run_to(2500 + kRepeatDelayMs);
  up(InputSource::Touch, kKeyUp, 2500 + kRepeatDelayMs + 1);
  EXPECT_EQ(inputs(1000), (Lines{"1000 keydown 38", "3160 keydown 38", "3161 keyup 38"}));
}

TEST_F(HostTest, AfterAStallOnlyTheLastFewRepeatsArePressed) {
  start_playing(0);
  down(InputSource::Gamepad, kKeyA, 1000);
  host.advance_to(60'000);  // asleep all the while
  int presses = 0;
  for (const std::string& line : inputs(1000)) presses += line.ends_with("keydown 65");
  EXPECT_EQ(presses, 1 + kMaxRepeatBacklog);
  // And then on at the usual pace.
  ASSERT_TRUE(host.next_wake());
  EXPECT_LE(*host.next_wake(), 60'000 + kRepeatIntervalMs);
}

TEST_F(HostTest, F2IsStartAndNeverAKeyOfTheGame) {
  down(InputSource::Keyboard, kKeyF2, 100);
  EXPECT_FALSE(form.mnustart.Enabled);
  ASSERT_TRUE(form.Lblsection1.Visible);
  // Start is disabled now: F2 starts nothing and does not reach the key
  // target either (any key would end the banner).
  up(InputSource::Keyboard, kKeyF2, 150);
  down(InputSource::Touch, kKeyF2, 200);
  up(InputSource::Touch, kKeyF2, 250);
  EXPECT_TRUE(form.Lblsection1.Visible);
  EXPECT_FALSE(form.Tmr2.Enabled());

  // Held F2 starts once a press, not with each repeat.
  host.menu(MenuCommand::Stop, 300);
  down(InputSource::Keyboard, kKeyF2, 400);
  host.menu(MenuCommand::Stop, 450);
  down(InputSource::Keyboard, kKeyF2, 500);
  EXPECT_TRUE(form.mnustart.Enabled);
  up(InputSource::Keyboard, kKeyF2, 550);
  down(InputSource::Keyboard, kKeyF2, 600);
  EXPECT_EQ(inputs(), (Lines{"100 menu start", "300 menu stop", "400 menu start", "450 menu stop",
                             "600 menu start"}));
}

// A game of seed 5: Start, a key at the banner, two steps right, a look at
// the record and a while of nothing.
Lines a_recording() {
  return {"seed 5",           "menu start",     "wait 100", "keydown 65", "keyup 65",
          "wait 200",         "keydown 39",     "wait 140", "keyup 39",   "wait 400",
          "expect section 1", "expect lives 5", "wait 500"};
}

// Those lines as the reader of a replay gives them.
std::unique_ptr<ScriptReader> reader_of(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return std::make_unique<ScriptReader>(std::make_unique<TextSource>(std::move(text)));
}

TEST_F(HostTest, AReplayIsDeafToThePlayerButForExitAndThenTheGameIsTheirs) {
  int done = 0;
  host.play(reader_of(a_recording()), 1000, [&] { ++done; });
  EXPECT_EQ(host.replay_state(), ReplayState::Playing);
  EXPECT_FALSE(form.mnustart.Enabled);
  EXPECT_EQ(host.next_wake(), 1100);  // the end of the first wait

  down(InputSource::Keyboard, kKeyRight, 1050);
  down(InputSource::Keyboard, kKeyF2, 1050);
  host.menu(MenuCommand::Stop, 1060);
  host.focus_lost(1070);
  run_to(1099);
  EXPECT_TRUE(form.Lblsection1.Visible);  // no key reached the banner
  EXPECT_FALSE(form.mnustart.Enabled);

  // The recording plays at its own pace to its end; then the game goes on
  // with the player's keys on the host clock.
  while (host.replay_state() == ReplayState::Playing) host.advance_to(*host.next_wake());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(host.replay_state(), ReplayState::Played);
  EXPECT_EQ(host.title(), "Zorbin Remake");
  EXPECT_EQ(form.now(), 1340);
  down(InputSource::Keyboard, kKeyRight, 1000 + 1340 + 50);
  // What the recording of this run shows: the replayed game, then the player's.
  EXPECT_EQ(inputs(), (Lines{"0 menu start", "100 keydown 65", "100 keyup 65", "300 keydown 39",
                             "440 keyup 39", "1390 keydown 39"}));
  EXPECT_EQ(done, 1);
}

TEST_F(HostTest, ExitEndsAReplayAndTheRecordingCloses) {
  host.play(reader_of(a_recording()), 0);
  run_to(200);
  host.menu(MenuCommand::Exit, 250);
  EXPECT_TRUE(host.ended());
  EXPECT_FALSE(host.next_wake());
  ASSERT_FALSE(recording.empty());
  EXPECT_EQ(recording.back(), "menu exit");
  // The recording replays to the same record, its expect lines included.
  std::ostringstream script;
  for (const std::string& line : recording) script << line << '\n';
  Sim sim(5);
  EXPECT_NO_THROW(sim.run(script.str()));
  EXPECT_TRUE(sim.exited());
}

TEST_F(HostTest, AReplayThatDiffersSaysWhereInTheTitle) {
  Lines script = a_recording();
  script[10] = "expect section 2";
  host.play(reader_of(script), 0);
  run_to(2000);
  EXPECT_EQ(host.replay_state(), ReplayState::Differs);
  ASSERT_TRUE(host.replay_failure());
  EXPECT_EQ(host.title(), "Zorbin Remake - replay differs: " + *host.replay_failure());
  EXPECT_NE(host.replay_failure()->find("line 11"), std::string::npos) << *host.replay_failure();
}

TEST_F(HostTest, TheRecordingSoFarAndItsEnd) {
  start_playing(0);
  down(InputSource::Touch, kKeyA, 300);
  run_to(400);
  const std::size_t kept = recording.size();
  host.write_recording_end();
  ASSERT_GT(recording.size(), kept);
  EXPECT_EQ(recording[kept], "wait 100");  // to now, 400
  EXPECT_TRUE(recording.back().starts_with("expect "));
  // That was a look only: the recording goes on.
  recording.resize(kept);
  up(InputSource::Touch, kKeyA, 500);
  EXPECT_EQ(recording.back(), "keyup 65");

  // Closing the program runs no handler and finishes the recording; nothing
  // comes after it.
  host.close(700);
  EXPECT_TRUE(host.ended());
  EXPECT_FALSE(form.ended());
  EXPECT_TRUE(recording.back().starts_with("expect "));
  const std::size_t closed = recording.size();
  down(InputSource::Keyboard, kKeyLeft, 800);
  host.advance_to(900);
  host.finish_recording();
  host.write_recording_end();
  EXPECT_EQ(recording.size(), closed);
  EXPECT_EQ(form.now(), 700);
}

TEST_F(HostTest, TheFrameShowsWhatAFreshDrawingShows) {
  // The first frame: a girder where it stands, the hidden player not drawn.
  ASSERT_EQ(host.take_damage(), std::vector<PixelRect>{kPlayfieldRect});
  const Frame& frame = host.frame();
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize - 1; ++x) {  // Imgtaso(1) covers the last column
      ASSERT_EQ(frame.rgb(x, 121 + y), pixel(Picture::GirderRed, x, y)) << x << "," << y;
    }
  }
  for (int y = 0; y < 2 * kPictureSize; ++y) {
    for (int x = 0; x < 2 * kPictureSize; ++x) ASSERT_EQ(frame.rgb(500 + x, 421 + y), 0U);
  }
  EXPECT_EQ(frame.pixels()[3], 0xFF);  // opaque

  // A game in play, painted only where it changed, against the whole
  // playfield painted afresh.
  start_playing(0);
  const struct {
    std::int64_t at;
    int code;
    bool down;
  } keys[] = {{200, kKeyRight, true},   {500, kKeyRight, false}, {700, kKeySpace, true},
              {1000, kKeySpace, false}, {1500, kKeyLeft, true},  {1800, kKeyLeft, false},
              {2000, kKeyDown, true},   {2300, kKeyDown, false}};
  std::size_t next = 0;
  int compared = 0;
  for (std::int64_t t = 100; t <= 6000; t += 23) {
    for (; next < std::size(keys) && keys[next].at <= t; ++next) {
      if (keys[next].down) {
        down(InputSource::Keyboard, keys[next].code, t);
      } else {
        up(InputSource::Keyboard, keys[next].code, t);
      }
    }
    host.advance_to(t);
    host.take_damage();
    if (t % 5 != 0) continue;
    Frame fresh;
    fresh.paint(host.session(), kPlayfieldRect);
    ASSERT_TRUE(std::equal(frame.pixels(), frame.pixels() + Frame::kBytesPerLine * Frame::kHeight,
                           fresh.pixels()))
        << "at " << t << " ms";
    ++compared;
  }
  EXPECT_GT(compared, 40);
}

// A frame in a screen's own order holds the same picture, each pixel's
// bytes where that order puts them; 255 where alpha goes.
TEST(Frame, KeepsEachPixelInTheOrderAsked) {
  Host host(3);
  host.take_damage();
  const Frame& rgba = host.frame();
  const struct {
    PixelOrder order;
    int r, g, b, a;
  } orders[] = {{PixelOrder::Bgra, 2, 1, 0, 3}, {PixelOrder::Argb, 1, 2, 3, 0}};
  for (const auto& o : orders) {
    Frame frame(o.order);
    EXPECT_EQ(frame.order(), o.order);
    frame.paint(host.session(), kPlayfieldRect);
    for (std::size_t k = 0; k < Frame::kBytesPerLine * Frame::kHeight; k += 4) {
      const std::uint8_t* want = rgba.pixels() + k;
      const std::uint8_t* got = frame.pixels() + k;
      ASSERT_TRUE(got[o.r] == want[0] && got[o.g] == want[1] && got[o.b] == want[2] &&
                  got[o.a] == 0xFF)
          << "pixel " << k / 4 << " in order " << static_cast<int>(o.order);
    }
    // Its colours read back as the picture's, whatever the order.
    EXPECT_EQ(frame.rgb(3, 125), rgba.rgb(3, 125));
    EXPECT_EQ(frame.rgb(3, 125), pixel(Picture::GirderRed, 3, 4));
  }
}

TEST_F(HostTest, LabelsComeWithTheirFacesSizeInDevicePixels) {
  const auto title = [&](double scale) {
    for (const LabelView& l : host.labels(kPlayfieldRect, scale)) {
      if (l.caption == form.Lblotsikko.Caption.get()) return l;
    }
    ADD_FAILURE() << "no title label";
    return LabelView{};
  };
  // 18 points at 96 dots per inch, 24 pixels; 9.75 points, 13.
  EXPECT_EQ(title(1).font_pixels, 24);
  EXPECT_EQ(title(2).font_pixels, 48);
  EXPECT_EQ(title(0.5).font_pixels, 12);
  EXPECT_EQ(title(1).box, twips_box(3000, 120, 3855, 495));
  EXPECT_TRUE(title(1).bold);
  bool version = false;
  for (const LabelView& l : host.labels(kPlayfieldRect, 1.5)) {
    if (l.box == twips_box(4440, 600, 1095, 375)) {
      version = true;
      EXPECT_EQ(l.font_pixels, 13 * 1.5);
    }
  }
  EXPECT_TRUE(version);
  // Only those that reach into the place asked for, and only visible ones.
  EXPECT_TRUE(host.labels({0, 60, 10, 10}, 1).empty());
  form.Lblotsikko.Visible = false;
  EXPECT_TRUE(host.labels(twips_box(3000, 120, 3855, 100), 1).empty());
}

}  // namespace
}  // namespace zorbin
