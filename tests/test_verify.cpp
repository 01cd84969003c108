// The checker of recordings: a recording made by the recorder verifies and
// says what it holds, game by game; forged, cut and oversized ones are
// refused with their line and status; zorbin-sim --verify is the same check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "sim/sim.h"
#include "sim/verify.h"

namespace zorbin {
namespace {

using Lines = std::vector<std::string>;

// Each line gets its own line end, the last one too, so a non-empty text ends in exactly one
// newline; cut_last() counts on that when it drops one character.
std::string text_of(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return text;
}

// A game recorded as the window records one: the recorder fed from the
// session's observer, finished where the game ends.
class Recording {
 public:
  // The order of the members matters here: lines exists before the recorder's sink can append to
  // it, and recorder_ before the session whose observer calls it. Both lambdas hold this, so a
  // Recording has to stay where it was built. Only the low 32 bits of the seed drive the random
  // keys.
  explicit Recording(std::uint64_t seed)
      : random_(static_cast<std::uint32_t>(seed)),
        recorder_(seed,
                  [this](std::string_view line) {
                    lines.emplace_back(line);
                    return true;
                  }),
        session_(seed, [this](const HandlerRun& run) { recorder_.handler(run); }) {}

  void wait(std::int64_t ms) { session_.run_for(ms); }
  void start() { session_.menu(MenuCommand::Start); }
  void stop() { session_.menu(MenuCommand::Stop); }
  // Exit is given to the session first and the recording finished after it. No wait comes between,
  // so the clock stays at the moment of Exit. The tests expect "menu exit" as the last line,
  // behind the end block.
  void exit() {
    session_.menu(MenuCommand::Exit);
    finish();
  }
  void finish() { recorder_.finish(session_.now(), session_.settled()); }

  // Random keys until Start is back (the last life lost) or ms have passed;
  // whether the game was over.
  bool play(std::int64_t ms) {
    constexpr std::array<int, 5> kKeys = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
    const std::int64_t until = session_.now() + ms;
    // The limit is looked at only between rounds, so a round once begun is played to its end. With
    // ms = 1 exactly one round runs.
    while (session_.now() < until) {
      const int key = kKeys[random_() % kKeys.size()];
      session_.key_down(key);
      // A key is held 35 to 334 ms and followed by a gap of 0 to 99 ms, so one round takes 35 to
      // 433 ms.
      session_.run_for(35 + random_() % 300);
      session_.key_up(key);
      session_.run_for(random_() % 100);
      if (session_.menu_state().start) return true;
    }
    return false;
  }

  std::int64_t now() const { return session_.now(); }
  const Frmzorbin& form() { return session_.settled(); }

  Lines lines;

 private:
  std::mt19937 random_;
  Recorder recorder_;
  Session session_;
};

// What a game of the recording was, as the test saw it.
struct Seen {
  std::int64_t start_ms, end_ms_from, end_ms_to;  // it ended in (from, to], or at to
  std::string ended;
  std::int64_t score, section;
};

// Three games: one to its last life, one stopped, one left by Exit.
struct ThreeGames {
  Lines lines;
  std::vector<Seen> games;
  std::int64_t end_ms;

  ThreeGames() {
    // The seed 3 is expected again in the verdict, and the forgery of a second seed repeats it.
    Recording r(3);
    // This puts the first Start at 1530 ms, a number the forgery past 24 hours subtracts again;
    // change both together.
    r.wait(1530);
    r.start();
    const std::int64_t first = r.now();
    std::int64_t before = r.now();
    // play() looks at the menu after each key's wait: the game ended since `before`.
    bool over = false;
    // One round at a time narrows the moment of the game over to at most 433 ms, the length of a
    // round. The bound of 1,800,000 ms ends the loop if the random keys never lose the last life.
    while (!over && r.now() < std::int64_t{30} * 60 * 1000) {
      before = r.now();
      over = r.play(1);
    }
    EXPECT_TRUE(over) << "no game over in half an hour of random play";
    EXPECT_EQ(r.form().lives, 0);
    // Score and section are read before the next Start, while the form still shows the game that
    // just ended.
    games.push_back({first, before, r.now(), "game over", r.form().score, r.form().section});
    r.wait(2000);
    r.start();
    const std::int64_t second = r.now();
    // The second game must still be running after 20 s, or it would have ended by a game over and
    // not by the Stop below.
    EXPECT_FALSE(r.play(20000));
    r.stop();
    games.push_back({second, r.now(), r.now(), "stop", r.form().score, r.form().section});
    r.wait(700);
    r.start();
    const std::int64_t third = r.now();
    r.play(5000);
    // The clock and the score are taken before Exit. Exit adds no game time, so end_ms is also the
    // length of the whole recording.
    games.push_back({third, r.now(), r.now(), "exit", r.form().score, r.form().section});
    end_ms = r.now();
    r.exit();
    lines = std::move(r.lines);
  }
};

const ThreeGames& three_games() {
  // Built at the first call and shared by the tests, since the first game alone may take half an
  // hour of game clock. It is const: a test that edits the lines works on a copy.
  static const ThreeGames g;
  return g;
}

void expect_games(const Verdict& v, const std::vector<Seen>& seen) {
  // A wrong count leaves this helper at once, so the loop never indexes past v.games. The caller
  // goes on, with the test already marked as failed.
  ASSERT_EQ(v.games.size(), seen.size()) << verdict_json(v);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const VerifiedGame& g = v.games[k];
    const Seen& s = seen[k];
    EXPECT_EQ(g.start_ms, s.start_ms) << k;
    // Equal bounds mean that the test itself ended the game, or the recording, at a known time. A
    // game over is known only to lie after the last look that found it running, up to the look
    // that saw it.
    if (s.end_ms_from == s.end_ms_to) {
      EXPECT_EQ(g.end_ms, s.end_ms_to) << k;
    } else {
      EXPECT_GT(g.end_ms, s.end_ms_from) << k;
      EXPECT_LE(g.end_ms, s.end_ms_to) << k;
    }
    EXPECT_EQ(g.ended, s.ended) << k;
    EXPECT_EQ(g.score, s.score) << k;
    EXPECT_EQ(g.section, s.section) << k;
  }
}

TEST(Verify, ARecordingOfThreeGamesProvesEachAsItEnded) {
  const ThreeGames& g = three_games();
  ASSERT_FALSE(g.lines.empty());
  EXPECT_EQ(g.lines[0], "# zorbin-remake " ZORBIN_VERSION);
  EXPECT_EQ(g.lines.back(), "menu exit");
  const Verdict v = verify_recording(text_of(g.lines));
  ASSERT_EQ(v.status, 0) << v.message;
  EXPECT_EQ(v.message, "");
  EXPECT_EQ(v.build, ZORBIN_VERSION);
  EXPECT_EQ(v.seed, 3U);
  EXPECT_EQ(v.game_ms, g.end_ms);
  expect_games(v, g.games);
  // A score of 0 would also match a checker that never reads the score.
  EXPECT_GT(v.games[0].score, 0) << "the game over scored nothing: a weak case";
}

TEST(Verify, AGameStillInPlayIsUnfinishedAndAnOldRecordingHasNoBuild) {
  Recording r(11);
  r.start();
  r.play(4000);
  r.wait(250);
  // Finished without Exit while the game runs: the verdict then gives the game the end of the
  // recording as its end, and "unfinished" as the way it ended.
  r.finish();
  Lines lines = r.lines;
  lines.erase(lines.begin());  // as recorded before the build line
  const Verdict v = verify_recording(text_of(lines));
  ASSERT_EQ(v.status, 0) << v.message;
  EXPECT_FALSE(v.build);
  EXPECT_EQ(v.game_ms, r.now());
  expect_games(v, {{0, r.now(), r.now(), "unfinished", r.form().score, r.form().section}});
  // The first 40 characters stop right after the seed; what follows depends on the random play and
  // was compared above.
  EXPECT_EQ(verdict_json(v).substr(0, 40), R"({"verified":true,"build":null,"seed":11,)");
}

TEST(Verify, TheJsonLineSaysItAll) {
  Recording r(42);
  // No key is pressed, so the whole verdict can be written out: Start at 1530, Stop at 1530 + 3470
  // = 5000, Exit at 5000 + 1000 = 6000 ms.
  r.wait(1530);
  r.start();
  r.wait(3470);
  r.stop();
  r.wait(1000);
  r.exit();
  const Verdict v = verify_recording(text_of(r.lines));
  ASSERT_EQ(v.status, 0) << v.message;
  EXPECT_EQ(verdict_json(v), R"({"verified":true,"build":")" ZORBIN_VERSION
                             R"(","seed":42,"game_ms":6000,"games":[{"start_ms":1530,)"
                             R"("end_ms":5000,"ended":"stop","score":0,"section":1}]})");
  // A recording with no game in it.
  Recording idle(0);
  idle.wait(100);
  idle.finish();
  const Verdict none = verify_recording(text_of(idle.lines));
  ASSERT_EQ(none.status, 0) << none.message;
  EXPECT_EQ(verdict_json(none), R"({"verified":true,"build":")" ZORBIN_VERSION
                                R"(","seed":0,"game_ms":100,"games":[]})");
}

// The number (from 1) of the first line after line `after` that starts with `prefix`.
std::size_t line_of(const Lines& lines, std::string_view prefix, std::size_t after = 0) {
  for (std::size_t k = after; k < lines.size(); ++k) {
    if (lines[k].starts_with(prefix)) return k + 1;
  }
  // A missing line fails the test here, by name; the 0 returned is no line number.
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

// The line after the last wait, key or menu command: where the end block begins.
std::size_t end_block_of(const Lines& lines) {
  // The search goes backwards because "menu exit" may follow the end block and must be passed
  // over. It stops with k as the index just behind the last wait line; with no wait at all the
  // result is 1.
  std::size_t k = lines.size();
  while (k > 0 && !lines[k - 1].starts_with("wait ")) --k;
  return k + 1;
}

struct Forgery {
  const char* name;
  // Edits the recording's lines; gives the line the verdict names, if one.
  std::function<std::size_t(Lines&)> edit;
  // In these tests 2 stands for a line that cannot be read as a command of the script or is out of
  // place there, 3 for a replay that differs from an expect, and 4 for a text refused as a
  // recording.
  int status;
  // The message, with N for the line edit() gave; a * stands for any text.
  std::string message;
};

// GoogleTest finds this by the type's namespace and prints the name for a parameter instead of its
// bytes.
void PrintTo(const Forgery& f, std::ostream* os) { *os << f.name; }

// Whether text is want, where a * of want stands for any text.
bool matches(std::string_view text, std::string_view want) {
  const auto star = want.find('*');
  if (star == std::string_view::npos) return text == want;
  if (!text.starts_with(want.substr(0, star))) return false;
  text.remove_prefix(star);
  want.remove_prefix(star + 1);
  // The star may take nothing or all that is left, so each tail is tried, the empty one included,
  // against the rest of want. For "a*c" and "abbc" the tails "bbc" and "bc" fail and "c" matches.
  // Further stars are handled by the recursion.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (matches(text.substr(k), want)) return true;
  }
  return false;
}

class Forged : public ::testing::TestWithParam<Forgery> {};

TEST_P(Forged, IsRefusedWithItsLineAndStatus) {
  // A copy, as the edit must not reach the recording the other tests share.
  Lines lines = three_games().lines;
  const std::size_t n = GetParam().edit(lines);
  const Verdict v = verify_recording(text_of(lines));
  EXPECT_EQ(v.status, GetParam().status) << v.message;
  std::string want = GetParam().message;
  // The N stands at index 5 of "line N". Messages that begin with "line *" or name no line are
  // left alone, and n is not used for them.
  if (want.starts_with("line N")) want.replace(5, 1, std::to_string(n));
  EXPECT_TRUE(matches(v.message, want)) << v.message << "\n is not\n" << want;
  // A refused recording must report no games at all, not even those that ended before the refused
  // line.
  EXPECT_TRUE(v.games.empty() || v.status == 0);
}

// Puts a line before line n (from 1); gives n.
std::size_t insert(Lines& lines, std::size_t n, std::string line) {
  // The old line n becomes line n + 1. With n = lines.size() the new line goes just before the
  // last one, which is how a wait gets between the end block and "menu exit".
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n - 1), std::move(line));
  return n;
}

// Adds d to the number at the end of line n.
void add_to(Lines& lines, std::size_t n, long long d) {
  std::string& l = lines[n - 1];
  const auto space = l.rfind(' ');
  // The text up to and including the last space is kept and the number behind it replaced: "wait
  // 50" with d = 17 becomes "wait 67".
  l = l.substr(0, space + 1) + std::to_string(std::stoll(l.substr(space + 1)) + d);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, Forged,
    ::testing::Values(
        Forgery{"a set before the end",
                [](Lines& l) { return insert(l, end_block_of(l), "set score 99990"); }, 4,
                "line N: 'set' is not part of a recording"},
        Forgery{"a set at the start", [](Lines& l) { return insert(l, 3, "set lives 9"); }, 4,
                "line N: 'set' is not part of a recording"},
        Forgery{"a dump", [](Lines& l) { return insert(l, 5, "dump"); }, 4,
                "line N: 'dump' is not part of a recording"},
        Forgery{"an edited expect of the score",
                [](Lines& l) {
                  const std::size_t n = line_of(l, "expect score ");
                  add_to(l, n, 1000);
                  return n;
                },
                3, "line N: expected score *, found *"},
        Forgery{"an edited key",
                [](Lines& l) {
                  // Right (39) becomes left (37), still a valid key. The replay only goes wrong at
                  // some later expect, so the message leaves line and field open.
                  const std::size_t n = line_of(l, "keydown 39");
                  l[n - 1] = "keydown 37";
                  return n;
                },
                3, "line *: expected *, found *"},
        Forgery{"an edited wait",
                [](Lines& l) {
                  // The inner call finds the first keydown, the outer one the first wait after it.
                  // The 17 ms more also shift all that follows.
                  add_to(l, line_of(l, "wait ", line_of(l, "keydown ")), 17);
                  return 0;
                },
                3, "line *: expected *, found *"},
        Forgery{"no end block",
                [](Lines& l) {
                  // Erases from the first line of the end block up to, but not including, the last
                  // line, so "menu exit" stays and only the expects are missed.
                  l.erase(l.begin() + static_cast<std::ptrdiff_t>(end_block_of(l) - 1),
                          l.end() - 1);
                  return 0;
                },
                4, "incomplete recording: no expect for i"},
        Forgery{"an entry of an array missing",
                [](Lines& l) {
                  l.erase(l.begin() + static_cast<std::ptrdiff_t>(line_of(l, "expect mines(3) ")) -
                          1);
                  return 0;
                },
                4, "incomplete recording: no expect for mines(3)"},
        Forgery{"a wait after the end block",
                [](Lines& l) { return insert(l, static_cast<std::size_t>(l.size()), "wait 0"); }, 4,
                "incomplete recording: no expect for i"},
        Forgery{"no seed",
                [](Lines& l) {
                  l.erase(l.begin() + 1);
                  return 2;
                },
                4, "line N: a recording begins with seed"},
        Forgery{"only the build line",
                [](Lines& l) {
                  // With no command left there is no line to name, so the message comes without a
                  // number.
                  l.resize(1);
                  return 0;
                },
                4, "a recording begins with seed"},
        Forgery{"a second seed", [](Lines& l) { return insert(l, 4, "seed 3"); }, 2,
                "line N: seed: only as the first command of the script"},
        Forgery{"a bad line", [](Lines& l) { return insert(l, 6, "keydown 3x"); }, 2,
                "line N: keydown: '3x' is not a whole number"},
        Forgery{"past 24 hours",
                [](Lines& l) {
                  // Line 3 waits to the first Start, at 1530 ms.
                  insert(l, 4, "wait " + std::to_string(kMaxRecordingMs - 1530));
                  return insert(l, 5, "wait 1");
                },
                4, "line N: past the 24 hours a recording may last"}));

// Text of the recording without its last line end, the last line cut to `cut`.
std::string cut_last(Lines lines, std::size_t keep) {
  // With keep equal to the length of the line it stays whole, and only its line end goes below.
  lines.back().resize(keep);
  std::string text = text_of(lines);
  text.pop_back();
  return text;
}

TEST(Verify, ALastLineCutShortIsRefusedAWholeOneRuns) {
  const Lines& lines = three_games().lines;
  const std::string n = std::to_string(lines.size());
  // Six characters of "menu exit" leave "menu e". Without a line end such a line counts as cut
  // short, status 4, and not as an unknown command.
  EXPECT_EQ(verify_recording(cut_last(lines, 6)).message, "line " + n + ": incomplete last line");
  EXPECT_EQ(verify_recording(cut_last(lines, 6)).status, 4);
  EXPECT_EQ(verify_recording(cut_last(lines, lines.back().size())).status, 0);
  // A cut expect of the end block.
  Lines no_exit(lines.begin(), lines.end() - 1);
  // Cutting at the last space takes the value off the expect and leaves its field.
  const std::size_t field_only = no_exit.back().rfind(' ');
  const Verdict v = verify_recording(cut_last(no_exit, field_only));
  EXPECT_EQ(v.status, 4);
  EXPECT_EQ(v.message, "line " + std::to_string(no_exit.size()) + ": incomplete last line");
  // The only line of a file is read as any other.
  EXPECT_EQ(verify_recording("seed 1").message, "incomplete recording: no expect for i");
  EXPECT_EQ(verify_recording("keyu").status, 2);
  EXPECT_EQ(verify_recording("keyu").message, "line 1: unknown command 'keyu'");
}

TEST(Verify, SixteenMebibytesOfFileAtMost) {
  // Notes after the seed, all read, up to the limit.
  const Lines& lines = three_games().lines;
  // The first two lines, build and seed, are put back by hand so that the padding can go between
  // them and the rest.
  const std::string rest = text_of(Lines(lines.begin() + 2, lines.end()));
  const std::string pad_line = "#" + std::string(1000, 'x') + "\n";
  std::string text = lines[0] + "\n" + lines[1] + "\n";
  while (text.size() + pad_line.size() + rest.size() <= kMaxRecordingBytes) text += pad_line;
  // One last note fills the gap to the byte; the 1 taken off is its own line end.
  text += std::string(kMaxRecordingBytes - text.size() - rest.size() - 1, '#') + "\n" + rest;
  ASSERT_EQ(text.size(), kMaxRecordingBytes);
  EXPECT_EQ(verify_recording(text).status, 0) << verify_recording(text).message;
  // The extra byte falls into a note, so the commands stay the same and only the size, now one
  // over the limit, can be the reason for the refusal.
  text.insert(text.begin() + 100, '#');
  const Verdict v = verify_recording(text);
  EXPECT_EQ(v.status, 4);
  EXPECT_EQ(v.message, "longer than the 16 MiB a recording may have");
}

// The checker watches the handlers without taking the pending Tmr1
// firings after each: the game must not notice.
TEST(Verify, WatchingWithoutSettlingPlaysTheSameGame) {
  struct Run {
    // Declared before session, whose observer appends to it. The observer holds this, so a Run is
    // built in place and not moved.
    std::vector<std::pair<Handler, std::int64_t>> handlers;
    Session session;
    explicit Run(bool settle)
        : session(6, [this](const HandlerRun& run) { handlers.emplace_back(run.event, run.t); }) {
      session.settle_reports(settle);
    }
  };
  Run settled(true), unsettled(false);
  // One generator serves both runs, and each step's key, times and restart are drawn before the
  // inner loop. Drawing inside it would give the two sessions different games.
  std::mt19937 random(6);
  constexpr std::array<int, 5> kKeys = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
  for (Run* r : {&settled, &unsettled}) r->session.menu(MenuCommand::Start);
  for (int k = 0; k < 3000; ++k) {
    const int key = kKeys[random() % kKeys.size()];
    const std::int64_t held = random() % 400, gap = random() % 200;
    // About 60 of the 3000 steps also press Start, so that play can go on after a game is over.
    const bool restart = random() % 50 == 0;
    for (Run* r : {&settled, &unsettled}) {
      r->session.key_down(key);
      r->session.run_for(held);
      r->session.key_up(key);
      r->session.run_for(gap);
      if (restart) r->session.menu(MenuCommand::Start);
    }
  }
  // Keeps the comparison from passing on two empty or very short lists.
  EXPECT_GT(settled.handlers.size(), 10000U);
  EXPECT_TRUE(settled.handlers == unsettled.handlers);
  const GameState& a = settled.session.settled();
  const GameState& b = unsettled.session.settled();
  // Comparing slot by slot lets a failure name the field that differs.
  for (std::size_t slot = 0; slot < record_slots(); ++slot) {
    EXPECT_EQ(slot_value(a, slot), slot_value(b, slot)) << slot_name(slot);
  }
}

TEST(Verify, TwentyFourHoursOfGameClockAtMost) {
  Recording r(9);
  r.start();
  // A single wait of exactly the limit must pass; one millisecond added to that same line below
  // must not.
  r.wait(kMaxRecordingMs);
  r.finish();
  const Verdict v = verify_recording(text_of(r.lines));
  ASSERT_EQ(v.status, 0) << v.message;
  EXPECT_EQ(v.game_ms, kMaxRecordingMs);
  ASSERT_EQ(v.games.size(), 1U);
  EXPECT_EQ(v.games[0].ended, "unfinished");
  Lines longer = r.lines;
  const std::size_t n = line_of(longer, "wait ");
  add_to(longer, n, 1);
  EXPECT_EQ(verify_recording(text_of(longer)).message,
            "line " + std::to_string(n) + ": past the 24 hours a recording may last");
}

// --- zorbin-sim --verify ---

struct SimRun {
  int status;
  std::string out, err;
};

SimRun zorbin_sim(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "zorbin-sim");
  // The pointers lead into the strings of args, which must not change from here until sim_main
  // returns. The closing null is not counted in argc, as for a real main.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = sim_main(static_cast<int>(args.size()), argv.data(), in, out, err);
  return {status, out.str(), err.str()};
}

TEST(VerifyCommand, PrintsWhatTheLibraryFinds) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zorbin-verify-" + std::to_string(getpid()) + ".zs"))
                               .string();
  Lines forged = three_games().lines;
  // The forged copy takes the command through its failing way too: nothing on standard output, the
  // message on standard error.
  insert(forged, 4, "set score 5");
  for (const std::string& text : {text_of(three_games().lines), text_of(forged)}) {
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the command opens it.
    std::ofstream(path, std::ios::binary) << text;
    const Verdict v = verify_recording(text);
    // The same text goes in once as a file and once through standard input, and both must agree
    // with the library.
    for (const SimRun& r : {zorbin_sim({"--verify", path}), zorbin_sim({"--verify"}, text)}) {
      EXPECT_EQ(r.status, v.status);
      EXPECT_EQ(r.out, v.status == 0 ? verdict_json(v) + "\n" : "");
      EXPECT_EQ(r.err, v.status == 0 ? "" : v.message + "\n");
    }
  }
  std::remove(path.c_str());

  // A file larger than any recording is read no further than tells it.
  const SimRun zero = zorbin_sim({"--verify", "/dev/zero"});
  // /dev/zero has no end, so getting a status back at all shows that reading stops by itself.
  EXPECT_EQ(zero.status, 4);
  EXPECT_EQ(zero.err, "longer than the 16 MiB a recording may have\n");

  // A recording carries its own seed.
  for (const auto& args : {std::vector<std::string>{"--verify", "--seed", "3", "x.zs"},
                           std::vector<std::string>{"--seed", "3", "--verify"}}) {
    const SimRun r = zorbin_sim(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--seed"), std::string::npos) << r.err;
    // The first line end is also the last character: the error is a single line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_NE(zorbin_sim({"--help"}).out.find("--verify"), std::string::npos);
}

}  // namespace
}  // namespace zorbin
