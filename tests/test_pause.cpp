// The pause in the host, the same for every front end: the game's clock
// stops, held keys are let go, nothing reaches the game, and the game goes
// on from where it stopped, so its recording is the game unpaused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/pause.h"
#include "recorded_host.h"
#include "recording/reader.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

constexpr std::int64_t kHour = 3'600'000;

// A front end around a host of seed 5 whose recording is kept, with the
// recording as a script and the record as it stands.
struct FrontEnd : RecordedHost {
  std::string script() const {
    std::string text;
    for (const std::string& line : recording) text += line + '\n';
    return text;
  }
  // The whole record as expect lines, to see that nothing moved.
  Lines record() { return expect_lines(host.session().settled()); }
};

TEST(Pause, LetsGoOfEveryKeyThenNothingRunsOrReachesTheGameUntilResumed) {
  FrontEnd f;
  f.start_playing(0);
  f.down(InputSource::Keyboard, kKeyRight, 200);
  f.down(InputSource::Touch, kKeySpace, 310);  // the host repeats it
  f.run_to(1000);
  f.host.pause(InputSource::Keyboard, 1000);
  ASSERT_TRUE(f.host.paused());
  EXPECT_EQ(f.inputs(1000), (Lines{"1000 keyup 32", "1000 keyup 39"}));
  EXPECT_FALSE(f.host.next_wake());

  const Lines record = f.record();
  const std::size_t lines = f.recording.size();
  // An hour of every key of every source, a lost focus, Start (disabled
  // in a game, F2 too) and the host woken all the while.
  for (std::int64_t t = 1000; t <= 1000 + kHour; t += 60'000) {
    f.host.advance_to(t);
    f.host.key_down(InputSource::Keyboard, kKeyLeft, t + 1);
    f.host.key_down(InputSource::Gamepad, kKeySpace, t + 2);
    f.host.key_up(InputSource::Keyboard, kKeyLeft, t + 3);
    f.host.key_up(InputSource::Gamepad, kKeySpace, t + 4);
    f.host.key_down(InputSource::Keyboard, kKeyF2, t + 5);
    f.host.key_up(InputSource::Keyboard, kKeyF2, t + 6);
    f.host.menu(MenuCommand::Start, t + 7);
    f.host.focus_lost(t + 8);
    EXPECT_FALSE(f.host.next_wake());
  }
  f.host.key_down(InputSource::Touch, kKeyDown, 1000 + kHour);  // held across the resume
  EXPECT_TRUE(f.host.paused());
  EXPECT_EQ(f.form.now(), 1000);
  EXPECT_EQ(f.record(), record);
  EXPECT_EQ(f.recording.size(), lines);

  // The game goes on from where it stopped, on the host clock from now.
  const std::int64_t back = 2000 + kHour;
  f.host.resume(back);
  EXPECT_FALSE(f.host.paused());
  ASSERT_TRUE(f.host.next_wake());
  EXPECT_EQ(*f.host.next_wake() - back, f.form.Tmr2.due() - f.form.now());
  f.run_to(back + 500);
  EXPECT_EQ(f.form.now(), 1500);
  // What was pressed while paused is not the game's, nor its release; a
  // key pressed again is.
  f.up(InputSource::Touch, kKeyDown, back + 600);
  f.down(InputSource::Keyboard, kKeyRight, back + 700);
  EXPECT_EQ(f.inputs(1000), (Lines{"1000 keyup 32", "1000 keyup 39", "1700 keydown 39"}));
}

TEST(Pause, TheMenuWhilePaused) {
  // Stop goes on and ends the game at the moment it paused: the title,
  // not paused.
  {
    FrontEnd f;
    f.start_playing(0);
    f.host.toggle_pause(InputSource::Keyboard, 500);
    f.host.menu(MenuCommand::Stop, 500 + kHour);
    EXPECT_FALSE(f.host.paused());
    EXPECT_TRUE(f.form.mnustart.Enabled);
    EXPECT_EQ(f.inputs(),
              (Lines{"0 menu start", "100 keydown 65", "100 keyup 65", "500 menu stop"}));
    // Then Start and F2 start a game; at the title nothing runs.
    f.host.toggle_pause(InputSource::Keyboard, 600 + kHour);
    f.host.menu(MenuCommand::Start, 700 + kHour);
    EXPECT_FALSE(f.host.paused());
    EXPECT_FALSE(f.form.mnustart.Enabled);
    EXPECT_EQ(f.inputs(500).back(), "600 menu start");
  }
  // F2 goes on from a pause where Start is enabled: it is Start.
  {
    FrontEnd f;
    f.host.pause(InputSource::Touch, 300);
    f.host.key_down(InputSource::Keyboard, kKeyF2, 300 + kHour);
    f.host.key_up(InputSource::Keyboard, kKeyF2, 300 + kHour);
    EXPECT_FALSE(f.host.paused());
    EXPECT_EQ(f.inputs(), (Lines{"300 menu start"}));
  }
  // Exit ends, the recording closed at the moment the game stopped.
  {
    FrontEnd f;
    f.start_playing(0);
    f.run_to(800);
    f.host.pause(InputSource::Gamepad, 800);
    f.host.menu(MenuCommand::Exit, 800 + kHour);
    EXPECT_TRUE(f.host.ended());
    EXPECT_FALSE(f.host.paused());
    EXPECT_FALSE(f.host.next_wake());
    EXPECT_EQ(f.recording.back(), "menu exit");
    Sim sim(5);
    EXPECT_NO_THROW(sim.run(f.script()));
    EXPECT_TRUE(sim.exited());
    EXPECT_EQ(sim.form().now(), 800);
  }
  // Closed while paused: the recording ends where the game stopped.
  {
    FrontEnd f;
    f.start_playing(0);
    f.run_to(900);
    f.host.pause(InputSource::Keyboard, 900);
    f.host.close(900 + kHour);
    EXPECT_TRUE(f.host.ended());
    Sim sim(5);
    EXPECT_NO_THROW(sim.run(f.script()));
    EXPECT_EQ(sim.form().now(), 900);
  }
}

// ---- A game paused against the same game unpaused ----

enum class Do { Down, Up, Start, Stop };

// An input at the form's time `at`.
struct Input {
  std::int64_t at;
  Do what;
  InputSource source = InputSource::Keyboard;
  int code = 0;
};

// How a pause ends: the pause key again, or a menu command or F2 that goes
// on by itself.
enum class GoOn { Toggle, Resume, Stop, F2 };

// A pause at the form's time `at` (before the inputs of that time), for
// `length` ms of the host clock.
struct PauseAt {
  std::int64_t at;
  std::int64_t length;
  InputSource by = InputSource::Keyboard;
  GoOn go_on = GoOn::Resume;
};

struct Game {
  const char* name;
  std::vector<Input> inputs;
  std::vector<PauseAt> pauses;
  std::int64_t end;
  const char* shows = nullptr;  // a line the recording holds
};

void hand_in(FrontEnd& f, const Input& in, std::int64_t host_ms) {
  f.run_to(host_ms);
  switch (in.what) {
    case Do::Down:
      f.host.key_down(in.source, in.code, host_ms);
      break;
    case Do::Up:
      f.host.key_up(in.source, in.code, host_ms);
      break;
    case Do::Start:
      f.host.menu(MenuCommand::Start, host_ms);
      break;
    case Do::Stop:
      f.host.menu(MenuCommand::Stop, host_ms);
      break;
  }
}

// The game played with its pauses: each input at its form's time plus the
// time paused before it, and while paused, the keys of every source.
void play_paused(FrontEnd& f, const Game& g) {
  std::int64_t paused = 0;  // host time paused so far
  std::size_t next = 0;
  for (const PauseAt& p : g.pauses) {
    for (; next < g.inputs.size() && g.inputs[next].at < p.at; ++next) {
      hand_in(f, g.inputs[next], g.inputs[next].at + paused);
    }
    const std::int64_t from = p.at + paused;
    f.run_to(from);
    if (p.go_on == GoOn::Toggle) {
      f.host.toggle_pause(p.by, from);
    } else {
      f.host.pause(p.by, from);
    }
    ASSERT_TRUE(f.host.paused()) << g.name;
    for (std::int64_t t = from; t < from + p.length; t += std::max<std::int64_t>(p.length / 7, 1)) {
      f.host.advance_to(t);
      f.host.key_down(InputSource::Keyboard, kKeyRight, t);
      f.host.key_down(InputSource::Touch, kKeyUp, t);
      f.host.key_down(InputSource::Gamepad, kKeySpace, t);
      f.host.key_up(InputSource::Touch, kKeyUp, t);
      f.host.key_up(InputSource::Keyboard, kKeyRight, t);
      f.host.key_up(InputSource::Gamepad, kKeySpace, t);
      EXPECT_FALSE(f.host.next_wake()) << g.name;
    }
    paused += p.length;
    const std::int64_t back = p.at + paused;
    f.host.advance_to(back);
    switch (p.go_on) {
      case GoOn::Toggle:
        f.host.toggle_pause(p.by, back);
        break;
      case GoOn::Resume:
        f.host.resume(back);
        break;
      case GoOn::Stop:
        f.host.menu(MenuCommand::Stop, back);
        break;
      case GoOn::F2:
        f.host.key_down(InputSource::Keyboard, kKeyF2, back);
        f.host.key_up(InputSource::Keyboard, kKeyF2, back);
        break;
    }
    ASSERT_FALSE(f.host.paused()) << g.name;
  }
  for (; next < g.inputs.size(); ++next) hand_in(f, g.inputs[next], g.inputs[next].at + paused);
  f.run_to(g.end + paused);
  f.host.finish_recording();
}

// The same game never paused: where it paused the keys are let go (as
// when the focus goes), and the command that went on runs there.
void play_unpaused(FrontEnd& f, const Game& g) {
  std::size_t next = 0;
  for (const PauseAt& p : g.pauses) {
    for (; next < g.inputs.size() && g.inputs[next].at < p.at; ++next) {
      hand_in(f, g.inputs[next], g.inputs[next].at);
    }
    f.run_to(p.at);
    f.host.focus_lost(p.at);
    if (p.go_on == GoOn::Stop) f.host.menu(MenuCommand::Stop, p.at);
    if (p.go_on == GoOn::F2) {
      f.host.key_down(InputSource::Keyboard, kKeyF2, p.at);
      f.host.key_up(InputSource::Keyboard, kKeyF2, p.at);
    }
  }
  for (; next < g.inputs.size(); ++next) hand_in(f, g.inputs[next], g.inputs[next].at);
  f.run_to(g.end);
  f.host.finish_recording();
}

Input down(std::int64_t at, int code, InputSource source = InputSource::Keyboard) {
  return {at, Do::Down, source, code};
}
Input up(std::int64_t at, int code, InputSource source = InputSource::Keyboard) {
  return {at, Do::Up, source, code};
}

const Game kGames[] = {
    {"nothing held, an hour",
     {{0, Do::Start},
      down(100, kKeyA),
      up(100, kKeyA),
      down(200, kKeyRight),
      up(600, kKeyRight),
      down(900, kKeySpace),
      up(950, kKeySpace),
      down(1400, kKeyLeft),
      up(1800, kKeyLeft)},
     {{1250, kHour}},
     3000},
    {"three sources hold keys, the touch's repeated by the host",
     {{0, Do::Start},
      down(100, kKeyA),
      up(100, kKeyA),
      down(300, kKeyRight),
      down(400, kKeySpace, InputSource::Touch),
      down(500, kKeyUp, InputSource::Gamepad),
      up(1500, kKeyRight),
      down(1600, kKeySpace, InputSource::Touch),
      up(1700, kKeySpace, InputSource::Touch),
      up(1800, kKeyUp, InputSource::Gamepad)},
     {{1234, 45'000, InputSource::Touch, GoOn::Toggle}},
     3000},
    {"in the death's blink, twice, and once for 1 ms",
     {{0, Do::Start}, down(100, kKeyA), up(100, kKeyA)},
     {{7990, 20'000, InputSource::Gamepad}, {8101, 5}, {8102, 1, InputSource::Touch, GoOn::Toggle}},
     12'000,
     "expect lives 4"},
    {"at the banner, Stop goes on and the game ends",
     {{0, Do::Start},
      {2000, Do::Start},
      down(2100, kKeyA),
      up(2100, kKeyA),
      down(2200, kKeyRight),
      up(2900, kKeyRight)},
     {{50, 10'000, InputSource::Keyboard, GoOn::Stop}},
     4000},
    {"at the title, F2 goes on and starts",
     {down(700, kKeyA), up(700, kKeyA), down(800, kKeyRight), up(1200, kKeyRight)},
     {{500, 60'000, InputSource::Keyboard, GoOn::F2}},
     3000},
};

void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

class PausedGame : public ::testing::TestWithParam<Game> {};

TEST_P(PausedGame, IsRecordedAsTheGameUnpausedAndReplaysInTheSimulator) {
  const Game& g = GetParam();
  FrontEnd paused;
  play_paused(paused, g);
  FrontEnd unpaused;
  play_unpaused(unpaused, g);
  EXPECT_EQ(paused.recording, unpaused.recording);
  if (g.shows) {
    EXPECT_NE(std::find(paused.recording.begin(), paused.recording.end(), g.shows),
              paused.recording.end());
  }

  // The simulator replays it with every expect line holding, its trace
  // the unpaused game's.
  std::ostringstream paused_trace;
  std::ostringstream unpaused_trace;
  Sim replay(5, &paused_trace);
  ASSERT_NO_THROW(replay.run(paused.script()));
  Sim again(5, &unpaused_trace);
  ASSERT_NO_THROW(again.run(unpaused.script()));
  EXPECT_EQ(replay.form().now(), g.end);
  EXPECT_EQ(paused_trace.str(), unpaused_trace.str());
}

INSTANTIATE_TEST_SUITE_P(Pause, PausedGame, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

std::unique_ptr<ScriptReader> reader_of(const std::string& text) {
  return std::make_unique<ScriptReader>(std::make_unique<TextSource>(text));
}

TEST(Pause, AReplayPausedWaitsAndEndsAsRecorded) {
  // A game recorded, with its expect lines at the end.
  FrontEnd recorded;
  play_unpaused(recorded, kGames[1]);

  FrontEnd watch;
  int done = 0;
  watch.host.play(reader_of(recorded.script()), 1000, [&] { ++done; });
  watch.run_to(1000 + 1200);
  const Lines so_far = watch.inputs();
  ASSERT_FALSE(so_far.empty());
  watch.host.pause(InputSource::Keyboard, 1000 + 1200);
  EXPECT_FALSE(watch.host.next_wake());
  for (std::int64_t t = 2200; t <= 2200 + kHour; t += 600'000) {
    watch.host.advance_to(t);
    watch.host.key_down(InputSource::Keyboard, kKeyLeft, t);
    watch.host.key_up(InputSource::Keyboard, kKeyLeft, t);
  }
  // The replay's keys wait, and so does its clock; the keys it holds are
  // still held.
  EXPECT_EQ(watch.inputs(), so_far);
  EXPECT_EQ(watch.form.now(), 1200);
  EXPECT_EQ(watch.host.replay_state(), ReplayState::Playing);
  watch.host.toggle_pause(InputSource::Keyboard, 2200 + kHour);
  // To the recording's end, every expect line holding.
  watch.run_to(2200 + kHour + kGames[1].end - 1200);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(watch.host.replay_state(), ReplayState::Played);
  EXPECT_EQ(watch.form.now(), kGames[1].end);
  // The replay's own recording is the game it played, the pause in none of
  // its waits.
  watch.host.finish_recording();
  EXPECT_EQ(watch.recording, recorded.recording);
}

// ---- What the playfield shows ----

struct CoverCase {
  InputSource by;
  std::string_view go_on;
};

const CoverCase kCovers[] = {
    {InputSource::Keyboard, "Press P to go on"},
    {InputSource::Touch, "Tap Pause to go on"},
    {InputSource::Gamepad, "Press Back to go on"},
};

bool covers(const std::vector<PixelRect>& damage, const PixelRect& place) {
  return std::any_of(damage.begin(), damage.end(), [&](const PixelRect& d) {
    return d.x <= place.x && d.y <= place.y && d.x + d.width >= place.x + place.width &&
           d.y + d.height >= place.y + place.height;
  });
}

bool shows_pause(const std::vector<LabelView>& labels) {
  return std::any_of(labels.begin(), labels.end(),
                     [](const LabelView& l) { return l.caption == "Paused"; });
}

TEST(Pause, ThePlayfieldShowsPausedAndTheKeyToGoOnWithTheDamageToDrawIt) {
  for (const CoverCase& c : kCovers) {
    SCOPED_TRACE(c.go_on);
    FrontEnd f;
    f.start_playing(0);
    f.run_to(400);
    f.host.take_damage();
    const std::size_t game_labels = f.host.labels(kPlayfieldRect, 1).size();

    f.host.pause(c.by, 400);
    EXPECT_TRUE(covers(f.host.take_damage(), kPauseCover));
    const auto& shown = f.host.labels(kPlayfieldRect, 2);
    ASSERT_EQ(shown.size(), game_labels + 3);
    // Over the game's labels: the black box, "Paused" in the title's face
    // and the key in the score's, both on it.
    const LabelView& box = shown[game_labels];
    const LabelView& paused = shown[game_labels + 1];
    const LabelView& go_on = shown[game_labels + 2];
    EXPECT_EQ(box.box, kPauseCover);
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(paused.caption, "Paused");
    EXPECT_EQ(paused.font_pixels, 48);
    EXPECT_EQ(go_on.caption, c.go_on);
    EXPECT_EQ(go_on.font_pixels, 32);
    EXPECT_TRUE(covers({kPauseCover}, paused.box));
    EXPECT_TRUE(covers({kPauseCover}, go_on.box));
    EXPECT_LE(paused.box.y + paused.box.height, go_on.box.y);
    // Where a front end draws only a corner of it, it still gets all of it.
    EXPECT_EQ(f.host.labels({kPauseCover.x, kPauseCover.y, 2, 2}, 1).size(), 3U);
    EXPECT_FALSE(shows_pause(f.host.labels({0, 470, 40, 30}, 1)));
    // Nothing changes while paused.
    f.host.advance_to(400 + kHour);
    EXPECT_TRUE(f.host.take_damage().empty());

    f.host.resume(400 + kHour);
    EXPECT_TRUE(covers(f.host.take_damage(), kPauseCover));
    EXPECT_EQ(f.host.labels(kPlayfieldRect, 1).size(), game_labels);
    EXPECT_FALSE(shows_pause(f.host.labels(kPlayfieldRect, 1)));
  }
}

}  // namespace
}  // namespace zorbin
