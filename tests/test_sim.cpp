// The headless driver: its script language, its trace and its command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace zorbin {
namespace {

// Splits on newlines with getline, so a final newline adds no empty entry and empty text gives no
// lines: "a\nb\n" comes out as two entries.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A path that does not open reads as the empty string; no error is raised here.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Trace, StartAndWalkMatchesTheWorkedExample) {
  std::ostringstream out;
  // The trace goes to out from the construction of the Sim on, so the Load line is already there
  // before the script runs.
  Sim sim(0, &out);
  sim.run(read_file(ZORBIN_EXAMPLES_DIR "/start-and-walk.zs"));
  std::vector<std::string> got;
  for (const std::string& l : lines_of(out.str())) {
    if (l.find("\"event\":\"Load\"") == std::string::npos &&
        l.find("\"event\":\"dump\"") == std::string::npos) {
      got.push_back(l);
    }
  }
  const auto want = lines_of(read_file(ZORBIN_EXAMPLES_DIR "/start-and-walk.seed0.jsonl"));
  // The sizes are asserted first, so the loop below can index got by the positions of want.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "line " << k + 1;
}

// The two lines the worked example leaves out, the whole form at Load (the
// record at the title, before any Start, with it) and at the dump, as the
// baseline build printed them.
TEST(Trace, StartAndWalkLoadsAndDumpsTheWholeFormAsTheBaselineDid) {
  std::ostringstream out;
  Sim sim(0, &out);
  sim.run(read_file(ZORBIN_EXAMPLES_DIR "/start-and-walk.zs"));
  std::vector<std::string> got;
  for (const std::string& l : lines_of(out.str())) {
    if (l.find("\"event\":\"Load\"") != std::string::npos ||
        l.find("\"event\":\"dump\"") != std::string::npos) {
      got.push_back(l);
    }
  }
  const auto want =
      lines_of(read_file(ZORBIN_EXAMPLES_DIR "/start-and-walk.seed0.load-dump.jsonl"));
  // A baseline that could not be read would come back as no lines, so its own count is pinned
  // before the trace is held against it.
  ASSERT_EQ(want.size(), 2U);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    // Compared in pieces, so a difference shows where it is.
    for (std::size_t at = 0; at < std::max(got[k].size(), want[k].size()); at += 200) {
      // Where one line ends first, its piece is short or empty and the assertion stops there. With
      // 400 bytes against 700, the pieces at 0 and 200 are compared whole, and at 400 an empty
      // piece meets 200 bytes.
      ASSERT_EQ(got[k].substr(std::min(at, got[k].size()), 200),
                want[k].substr(std::min(at, want[k].size()), 200))
          << (k == 0 ? "Load" : "dump") << " line, from byte " << at;
    }
  }
}

TEST(Trace, LoadListsEveryControlWithEveryProperty) {
  std::ostringstream out;
  Sim sim(0, &out);
  const std::string load = out.str();
  // Counts the places where needle starts, searching on from one byte past the last hit. The quote
  // and the bracket in the needles tie a hit to the entries of one control array, so "Imgtalo4(
  // does not count another array's entries.
  const auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = load.find(needle); p != std::string::npos; p = load.find(needle, p + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\"Imgtaso("), 136U);
  EXPECT_EQ(count("\"Imgvtikas("), 30U);
  EXPECT_EQ(count("\"Imgtalo4("), 21U);
  EXPECT_EQ(count("\"Imgpvih3("), 4U);
  EXPECT_EQ(count("\"Left\":"), 431U);  // every image
  EXPECT_EQ(count("\"Caption\":"), 12U);
  EXPECT_EQ(count("\"Interval\":"), 5U);
  EXPECT_NE(load.find("\"Imgoma20\":{\"Left\":8640,\"Top\":3360,\"Visible\":false}"),
            std::string::npos);
  EXPECT_NE(load.find("\"mnustop\":{\"Enabled\":false}"), std::string::npos);
}

TEST(Trace, ALineListsOnlyWhatChangedAndDroppedEventsPrintNothing) {
  std::ostringstream out;
  Sim sim(0, &out);
  // Throws away the Load line, so out holds only what the script below prints.
  out.str("");
  sim.run("keydown 37\nmenu stop\nkeyup 37\n");  // Pic1 and Stop are disabled at the title
  EXPECT_EQ(out.str(), "");
  sim.run("menu start\nmenu start\n");  // the second is dropped: Start is disabled now
  const auto got = lines_of(out.str());
  ASSERT_EQ(got.size(), 1U);
  EXPECT_NE(got[0].find("\"mnustart\":{\"Enabled\":false}"), std::string::npos);
  EXPECT_EQ(got[0].find("Imgtaso"), std::string::npos);  // the scenery did not change
}

// The lines from the change list against the lines from a look at every
// control, over random play with the screen taking its damage now and then
// and controls written between handlers (and written back): the trace may
// neither miss a change nor list one that is not there.
TEST(Trace, TheChangeListGivesTheLinesALookAtEveryControlGives) {
  // The seed feeds both the session and the random play, and mt19937 gives the same numbers for a
  // seed on every standard library, so a failing seed can be played again.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::ostringstream from_list, from_all;
    TraceWriter listed(from_list), walked(from_all);
    Session session(seed, [&](const HandlerRun& run) {
      listed.handler(run);
      // The same run, but with null in place of the change list, which leaves this writer to look
      // at every control. Both writers see each handler at the same moment, so their lines must
      // agree.
      walked.handler({run.event, run.key, run.t, run.form, nullptr});
    });
    session.report_changes();
    Frmzorbin& form = session.form();
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    constexpr std::array<int, 6> kKeys = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeySpace, kKeyA};
    session.menu(MenuCommand::Start);
    for (int step = 0; step < 3000 && !session.ended(); ++step) {
      // Of ten about equally likely draws, three press a key, two let one go, and one each takes
      // the damage, moves a girder or may use the menu; the last two let time pass.
      switch (pick(10)) {
        case 0:
        case 1:
        case 2:
          session.key_down(kKeys[static_cast<std::size_t>(pick(6))]);
          break;
        case 3:
        case 4:
          session.key_up(kKeys[static_cast<std::size_t>(pick(6))]);
          break;
        case 5:
          session.take_damage();
          break;
        case 6: {
          Image& im = form.Imgtaso[static_cast<std::size_t>(pick(136))];
          const std::int32_t left = im.Left;
          im.Left = left + 250;
          // Half the time the girder is put back at once. The write has then happened but nothing
          // differs, and neither writer may list it.
          if (pick(2)) im.Left = left;
          break;
        }
        case 7:
          // One draw in ten and then one in twenty: about 15 menu commands in 3000 steps, so that
          // games run on for a while between a Start and a Stop.
          if (pick(20) == 0) session.menu(pick(2) ? MenuCommand::Start : MenuCommand::Stop);
          break;
        default:
          // Waits shorter than the 70 ms game tick, equal to it (twice as likely) and several
          // ticks long, so that none, one or many handlers run in a step.
          session.run_for(std::array{1, 16, 70, 70, 140, 700}[static_cast<std::size_t>(pick(6))]);
      }
    }
    const auto a = lines_of(from_list.str()), b = lines_of(from_all.str());
    // Two empty or very short traces would agree without showing anything.
    ASSERT_GT(a.size(), 300U) << "seed " << seed;
    ASSERT_EQ(a.size(), b.size()) << "seed " << seed;
    for (std::size_t k = 0; k < a.size(); ++k)
      ASSERT_EQ(a[k], b[k]) << "seed " << seed << ", line " << k + 1;
  }
}

TEST(Trace, ShowsWhatDiffersFromTheLastLineWhateverTheScreenTook) {
  std::ostringstream out;
  Sim sim(0, &out);
  Session& session = sim.session();
  session.take_damage();  // the first frame
  out.str("");

  // Between two handlers: a girder moved and put back, a caption changed,
  // and the screen takes its damage before the next handler runs.
  Image& girder = sim.form().Imgtaso[5];
  const std::int32_t left = girder.Left;
  girder.Left = left + 500;
  girder.Left = left;
  sim.form().Lblver.Caption = "v2";
  EXPECT_EQ(session.take_damage(),
            std::vector<PixelRect>{
                twips_box(sim.form().Lblver.style.left, sim.form().Lblver.style.top,
                          sim.form().Lblver.style.width, sim.form().Lblver.style.height)});
  // Taking the damage above used up the screen's share of the changes. The line of this handler
  // must still carry the caption, because the trace compares with its own last line.
  sim.menu_start();
  const auto got = lines_of(out.str());
  ASSERT_EQ(got.size(), 1U);
  EXPECT_NE(got[0].find(R"("Lblver":{"Caption":"v2"})"), std::string::npos) << got[0];
  EXPECT_EQ(got[0].find("Imgtaso"), std::string::npos) << got[0];
  // The handler's changes are the screen's too.
  EXPECT_FALSE(session.take_damage().empty());

  // A dump lists everything and leaves the next line's comparison alone.
  out.str("");
  sim.dump();
  sim.keydown(kKeyA);
  const auto after = lines_of(out.str());
  ASSERT_EQ(after.size(), 2U);
  // In a dump the caption is followed by the label's other properties, whereas in the changes-only
  // line above the bracket closes right after it.
  EXPECT_NE(after[0].find(R"("Lblver":{"Caption":"v2","Visible")"), std::string::npos);
  EXPECT_EQ(after[1].find("Lblver"), std::string::npos) << after[1];
}

// One handler between two frames: the damage is the same whether or not a
// trace takes the changes after each handler.
TEST(Trace, TheScreenSeesTheSameDamageWhenATraceTakesTheChanges) {
  // Both sessions have seed 0 and get the same steps, so the reporting of changes is the one
  // difference that could show in the damage.
  Session reporting(0, [](const HandlerRun&) {});
  reporting.report_changes();
  Session plain(0);
  const auto both = [&](auto&& step) {
    step(reporting);
    step(plain);
    return std::pair(reporting.take_damage(), plain.take_damage());
  };
  // An empty step takes the damage of the first frame from both, so that the pairs below hold only
  // what their own step changed.
  both([](Session&) {});
  const auto start = both([](Session& s) { s.menu(MenuCommand::Start); });
  EXPECT_FALSE(start.first.empty());
  EXPECT_EQ(start.first, start.second);
  const auto key = both([](Session& s) { s.key_down(kKeyLeft); });
  EXPECT_EQ(key.first, key.second);
  for (int tick = 0; tick < 6; ++tick) {
    const auto d = both([](Session& s) { s.run_for(70); });
    EXPECT_FALSE(d.first.empty()) << "tick " << tick;
    EXPECT_EQ(d.first, d.second) << "tick " << tick;
  }
}

TEST(Trace, MenuExitEndsTheRunAndLaterLinesAreNotRead) {
  std::ostringstream out;
  Sim sim(0, &out);
  // If the second line were read, it would end the run with a ScriptError and fail the test.
  sim.run("menu exit\nbogus line\n");
  EXPECT_TRUE(sim.exited());
  EXPECT_NE(out.str().find("\"event\":\"mnuexit_Click\""), std::string::npos);
}

TEST(Script, SetPutsAFieldAndAnArrayEntry) {
  Sim sim;
  // The comment, the empty line and the line of blanks at the end must be passed over without an
  // error.
  sim.run("set playerx 1750\nset enemyx(2) -500\nset lifty 6570\n# a comment\n\n  \t\n");
  EXPECT_EQ(sim.form().playerx, 1750);
  EXPECT_EQ(sim.form().enemyx[2], -500);
  EXPECT_EQ(sim.form().lifty, 6570);
}

TEST(Script, WaitRunsTheTimersDueOnTheWay) {
  Sim sim;
  // One millisecond short of the 70 ms period: the game tick is switched on but not yet due, and
  // the clock still moves the full 69.
  sim.run("menu start\nkeydown 65\nwait 69\n");
  EXPECT_TRUE(sim.form().Tmr2.Enabled());
  EXPECT_EQ(sim.form().now(), 69);
  EXPECT_FALSE(sim.form().Lblsection1.Visible);
}

// The line counts from 1 and includes empty lines and comments, as in the case whose third line is
// the bad one.
struct BadLine {
  const char* script;
  int line;
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, EndTheRunWithTheLineNumber) {
  Sim sim;
  try {
    sim.run(GetParam().script);
    FAIL() << "no error for: " << GetParam().script;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, GetParam().line);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the line number.
    EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(GetParam().line) + ": ", 0), 0U)
        << e.what();
  }
}

// Several values lie just past an edge: 32768 and -32769 leave the signed 16-bit range, 2147483648
// the signed 32-bit one, and houses has entries 0 to 10. An array without an index and a plain
// field with one are refused too.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(BadLine{"wait x\n", 1}, BadLine{"\n# c\njump 3\n", 3}, BadLine{"wait\n", 1},
                      BadLine{"wait 5 6\n", 1}, BadLine{"wait -1\n", 1},
                      BadLine{"wait 1000000001\n", 1}, BadLine{"keydown 65536\n", 1},
                      BadLine{"keyup 1.5\n", 1}, BadLine{"menu quit\n", 1},
                      BadLine{"dump now\n", 1}, BadLine{"set nosuch 1\n", 1},
                      BadLine{"set rnd 3\n", 1}, BadLine{"set houses(11) 1\n", 1},
                      BadLine{"set houses 1\n", 1}, BadLine{"set playerx(0) 1\n", 1},
                      BadLine{"set crouch 32768\n", 1}, BadLine{"set playerx 2147483648\n", 1},
                      BadLine{"set enemystep(0) x\n", 1},
                      BadLine{"wait 10\nset lifty -32769\n", 2}));

// A script is carried out line by line and not checked beforehand: what ran before the bad line
// stays, and the third line is not reached.
TEST(Script, LinesBeforeABadLineHaveRun) {
  Sim sim;
  EXPECT_THROW(sim.run("set playerx 500\nnonsense\nset playerx 750\n"), ScriptError);
  EXPECT_EQ(sim.form().playerx, 500);
}

// The real program: status and streams.
struct ProgramRun {
  int status;
  std::string out;
};

// The input becomes the format of the shell's printf, so callers write \\n for a newline and must
// keep single quotes and percent signs out of it. The redirection belongs to the simulator, so out
// holds its trace and its error messages together.
ProgramRun run_sim(const std::string& args, const std::string& input) {
  const std::string cmd = "printf '" + input + "' | " ZORBIN_SIM_PATH " " + args + " 2>&1";
  ProgramRun r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int st = pclose(p);
  // The status of a pipeline is that of its last command, here the simulator. A run ended by a
  // signal gives -1, which no normal exit can give.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CommandLine, BadScriptLineAndBadArgumentsExitWithStatusTwo) {
  const ProgramRun bad_line = run_sim("", "wait x\\n");
  EXPECT_EQ(bad_line.status, 2);
  EXPECT_NE(bad_line.out.find("line 1: "), std::string::npos);

  // The last of the seeds is 2 to the power of 64, one more than an unsigned 64-bit number holds.
  // Each case must be refused before the form loads, since even Load would print an event.
  for (const char* args : {"--frobnicate", "--seed", "--seed -1", "--seed 18446744073709551616",
                           "a.zs b.zs", "/nonexistent/script.zs"}) {
    const ProgramRun r = run_sim(args, "");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out.find("\"event\""), std::string::npos) << args << ": nothing may run";
  }
}

TEST(CommandLine, SeedAndHelp) {
  const ProgramRun help = run_sim("--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zorbin-sim"), std::string::npos);
  EXPECT_NE(help.out.find("--no-trace"), std::string::npos);

  // Standard error is caught as well, so an empty string means silence on both streams, even for
  // the explicit dump.
  const ProgramRun quiet = run_sim("--no-trace", "menu start\\ndump\\nwait 100\\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");

  // The largest 64-bit seed is accepted, and its game must differ from that of seed 0, whose
  // houses are pinned below.
  const ProgramRun a = run_sim("--seed 18446744073709551615", "menu start\\n");
  const ProgramRun b = run_sim("--seed 0", "menu start\\n");
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.out, b.out);
  EXPECT_NE(b.out.find("\"houses\":[18,9,0,20,2,6,3,16,5,19,0]"), std::string::npos);
}

}  // namespace
}  // namespace zorbin
