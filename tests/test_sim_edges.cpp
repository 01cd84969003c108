// The headless driver at its edges: scripts it cannot read, traces it cannot
// write, lines too long, misplaced seeds, expect lines, and `set` kept to the
// values the game itself reaches.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/sim.h"

namespace zorbin {
namespace {

// Checks how the simulator treats input and output at their limits, partly by its exit status and
// error text and partly by its state afterwards. The script tests go through sim_main in-process,
// with string streams standing for standard input, the trace and standard error, and one case runs
// the built program through a shell. The range tests use a Sim directly, where a refused line
// arrives as a ScriptError and the record can be read through form(). Tables of cases hold the
// exact messages, so a change of wording in the simulator has to be matched here. Across the
// tables, status 2 goes with a line or script that cannot be used, 3 with a failed expect and 1
// with a trace that cannot be written.
struct SimRun {
  int status;
  std::string out;
  std::string err;
};

// sim_main in-process with these arguments after the program's name.
SimRun sim_main_with(std::vector<std::string> args, std::istream& in, std::ostream* out = nullptr) {
  // args is taken by value so that the program's name can be put in front and the strings can lend
  // out writable pointers. This insert has to come before the loop below, since a later change to
  // args could move the strings and leave argv dangling.
  args.insert(args.begin(), "zorbin-sim");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null is what a main function expects after its last argument. It is not counted:
  // argc comes from args.size(), so {"--no-trace"} gives argc 2 and three entries in argv.
  argv.push_back(nullptr);
  std::ostringstream trace, err;
  const int status =
      sim_main(static_cast<int>(args.size()), argv.data(), in, out ? *out : trace, err);
  // When the caller passes its own out, nothing is written to trace, so the out member is empty
  // whatever the run printed. Tests that pass a stream must judge by status and err alone.
  return {status, trace.str(), err.str()};
}

// With no path among the arguments the script is read from the stream given as standard input,
// which is how the text gets in without a temporary file.
SimRun sim_script(const std::string& script, std::vector<std::string> args = {}) {
  std::istringstream in(script);
  return sim_main_with(std::move(args), in);
}

// Gives its text, then fails as a disk or a pipe does.
class BrokenSource : public std::streambuf {
 public:
  // The whole text is set as the get area, so it is handed out first and underflow() is called
  // only once it is used up. The pointers lead into text_, which therefore must not change while
  // the buffer is in use.
  explicit BrokenSource(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Throwing is what makes this an error and not an end of file. The istream reading from it
  // catches the exception and sets badbit, while a returned eof would look like a script that
  // simply ended.
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string text_;
};

// Takes nothing: a full disk.
class FullSink : public std::streambuf {
 protected:
  // No put area is ever set, so each character written comes here. The eof answer makes the
  // ostream go into its error state, which is how the writer learns of the failure.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

// Counts line ends, not lines: a last line without '\n' adds nothing, and an empty text gives 0.
std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SimEdges, ScriptsThatCannotBeReadEndWithStatusTwoAndRunNothing) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir, "zorbin-sim: '" + dir + "' is a directory, not a script\n"},
      {"/nonexistent/zorbin/script.zs",
       "zorbin-sim: cannot read '/nonexistent/zorbin/script.zs': No such file or directory\n"},
      // A name's control bytes never reach the terminal raw: this one would
      // set its title.
      {"/nonexistent/x\x1b]0;PWNED\a.zs",
       "zorbin-sim: cannot read '/nonexistent/x\\x1b]0;PWNED\\x07.zs': No such file or "
       "directory\n"},
      // Opens, then fails at its first read.
      {"/proc/self/mem", "zorbin-sim: error reading '/proc/self/mem'\n"},
  };
  // The standard input passed here stays empty, because the path argument names the script. The
  // last case relies on Linux: /proc/self/mem opens, but a read at its start fails since nothing
  // is mapped at address 0. By then Load has been traced, so its output is left out of the check
  // for an empty trace.
  for (const Case& c : cases) {
    std::istringstream unused;
    const SimRun r = sim_main_with({c.path}, unused);
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_EQ(r.err, c.message);
    // Load runs only once the script is open.
    if (c.path != "/proc/self/mem") {
      EXPECT_EQ(r.out, "") << c.path;
    }
  }
}

TEST(SimEdges, AReadErrorInTheMiddleEndsTheRunAfterTheLinesRead) {
  // The last line has no line end, yet "keydown 3" is a well-formed command in itself, just what a
  // longer key code cut short would look like. Running it would press a key the script may never
  // have meant, so the text before a read error counts only up to its last whole line.
  BrokenSource broken("menu start\nwait 100\nkeydown 3");
  std::istream in(&broken);
  const SimRun r = sim_main_with({}, in);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zorbin-sim: error reading standard input\n");
  // Load and Start ran; the key line was cut off by the error.
  EXPECT_EQ(lines_in(r.out), 2U);
  EXPECT_EQ(r.out.find("Pic1_KeyDown"), std::string::npos);
}

TEST(SimEdges, ATraceThatCannotBeWrittenIsReportedWithStatusOne) {
  FullSink full;
  std::ostream out(&full);
  std::istringstream in("menu start\nwait 100\n");
  SimRun r = sim_main_with({}, in, &out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorbin-sim: cannot write the trace\n");

  // A bad line keeps its own status.
  std::ostream out_too(&full);
  std::istringstream bad("menu start\nnonsense\n");
  // A second ostream is used over the same sink because the first keeps its error state after the
  // failed run. Both failures are reported here, the bad line first, and the status is that of the
  // bad line: 2, not 1.
  r = sim_main_with({}, bad, &out_too);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "line 2: unknown command 'nonsense'\nzorbin-sim: cannot write the trace\n");

  // The program itself, its output on a full disk.
  FILE* p = popen("printf 'menu start\\nwait 500\\n' | " ZORBIN_SIM_PATH " 2>&1 >/dev/full", "r");
  // The order of the redirections matters: 2>&1 first ties standard error to the pipe, then
  // >/dev/full moves standard output alone. The other way round both would go to the full device
  // and nothing could be read here. The shell's status is that of the last command in the
  // pipeline, the simulator.
  ASSERT_NE(p, nullptr);
  std::string said;
  std::array<char, 256> buf{};
  while (const std::size_t n = fread(buf.data(), 1, buf.size(), p)) said.append(buf.data(), n);
  // Closed only after fread has come to the end of the output, so the program is never cut off
  // while writing. pclose gives a wait status, not an exit code, so WIFEXITED must hold before
  // WEXITSTATUS means anything.
  const int st = pclose(p);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_EQ(said, "zorbin-sim: cannot write the trace\n");
}

TEST(SimEdges, ALineOfMoreThanOneMebibyteIsABadLine) {
  const std::size_t mib = std::size_t{1} << 20;
  // A comment of exactly 1 MiB is still a line.
  SimRun r = sim_script("menu start\n#" + std::string(mib - 1, 'x') + "\nwait 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // One byte over: '#' and 1048576 times 'x' make 1048577 bytes, where the run above had 1048576.
  // The line end is not counted in either, and being a comment does not spare a line from the
  // limit.
  r = sim_script("menu start\n#" + std::string(mib, 'x') + "\nwait 10\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "line 2: longer than 1048576 bytes\n");
  EXPECT_EQ(lines_in(r.out), 2U) << "Load and Start ran, nothing after the long line";
}

// The message is the whole of standard error, line end included. Status 0 may still come with a
// message, as for an incomplete last line, which is noted but does not fail the run.
struct LineCase {
  const char* script;
  int status;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing case is then shown by its script and not by its raw members.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.script; }

class LinesThatEndTheRun : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinesThatEndTheRun, EndTheRunWithTheirMessageAndStatus) {
  // No --seed is passed, so the cases that expect houses rest on the default seed giving the same
  // houses as seed 0: houses(0) is 18 and houses(3) is 20.
  const SimRun r = sim_script(GetParam().script);
  EXPECT_EQ(r.status, GetParam().status) << GetParam().script;
  EXPECT_EQ(r.err, GetParam().message) << GetParam().script;
  // Without the trace: the same message and status, and nothing else.
  const SimRun quiet = sim_script(GetParam().script, {"--no-trace"});
  EXPECT_EQ(quiet.status, GetParam().status) << GetParam().script;
  EXPECT_EQ(quiet.err, GetParam().message) << GetParam().script;
  EXPECT_EQ(quiet.out, "") << GetParam().script;
}

// With seed 0 section 1's houses are 18, 9, 0, 20, 2, 6, 3, 16, 5, 19.
INSTANTIATE_TEST_SUITE_P(
    SeedAndExpectLines, LinesThatEndTheRun,
    ::testing::Values(
        LineCase{"# a recording\n\nseed 7\nmenu start\n", 0, ""},
        LineCase{"menu start\nseed 7\n", 2,
                 "line 2: seed: only as the first command of the script\n"},
        LineCase{"seed 7\nseed 7\n", 2, "line 2: seed: only as the first command of the script\n"},
        LineCase{"seed -1\n", 2, "line 1: seed: '-1' is not a whole number 0 to 2^64-1\n"},
        LineCase{"seed 18446744073709551616\n", 2,
                 "line 1: seed: '18446744073709551616' is not a whole number 0 to 2^64-1\n"},
        LineCase{"expect nosuch 1\n", 2, "line 1: expect: no field 'nosuch'\n"},
        LineCase{"expect houses(11) 0\n", 2, "line 1: expect: index 11 past the array houses\n"},
        LineCase{"expect houses 0\n", 2, "line 1: expect: houses needs an index\n"},
        LineCase{"expect lives five\n", 2, "line 1: expect: 'five' is not a whole number\n"},
        LineCase{"expect lives\n", 2, "line 1: expect takes 2 arguments, got 1\n"},
        LineCase{"menu start\nexpect lives 5\nexpect houses(0) 18\nexpect rnd 0\n", 0, ""},
        LineCase{"menu start\nexpect lives 5\nexpect lives 4\nexpect lives 3\n", 3,
                 "line 3: expected lives 4, found 5\n"},
        LineCase{"menu start\nexpect houses(3) 19\nwait 10\n", 3,
                 "line 2: expected houses(3) 19, found 20\n"}));

// A line without a line end is forgiven as cut short only after whole
// lines: a file of one line is read as any other line.
INSTANTIATE_TEST_SUITE_P(
    LastLines, LinesThatEndTheRun,
    ::testing::Values(
        LineCase{"this is not a recording at all", 2, "line 1: unknown command 'this'\n"},
        LineCase{"keyu", 2, "line 1: unknown command 'keyu'\n"},
        LineCase{"seed 1\rmenu start\rwait 10\r", 2, "line 1: seed takes 1 argument, got 5\n"},
        LineCase{"menu start", 0, ""},
        LineCase{"\nkeyu", 0, "line 2: incomplete last line, not run\n"},
        LineCase{"menu start\nkeyu", 0, "line 2: incomplete last line, not run\n"}));

// A byte-order mark is an editor's, before the first line only.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, LinesThatEndTheRun,
    ::testing::Values(LineCase{"\xEF\xBB\xBFseed 7\nmenu start\n", 0, ""},
                      LineCase{"\xEF\xBB\xBF# zorbin-remake 1.0.4\nseed 7\n", 0, ""},
                      LineCase{"\xEF\xBB\xBF", 0, ""},
                      LineCase{"\xEF\xBB\xBF\xEF\xBB\xBFseed 7\n", 2,
                               "line 1: unknown command '\\xef\\xbb\\xbfseed'\n"},
                      LineCase{"menu start\n\xEF\xBB\xBFwait 1\n", 2,
                               "line 2: unknown command '\\xef\\xbb\\xbfwait'\n"}));

// The words a line must have, and the bad word quoted as it stands.
INSTANTIATE_TEST_SUITE_P(
    BadWords, LinesThatEndTheRun,
    ::testing::Values(
        LineCase{"menu\n", 2, "line 1: menu takes 1 argument, got 0\n"},
        LineCase{"menu start now\n", 2, "line 1: menu takes 1 argument, got 2\n"},
        LineCase{"menu start\nmenu exit now\n", 2, "line 2: menu takes 1 argument, got 2\n"},
        LineCase{"menu quit\n", 2, "line 1: menu: unknown item 'quit' (start, stop or exit)\n"},
        LineCase{"frob 1\n", 2, "line 1: unknown command 'frob'\n"},
        LineCase{"keydown 3x\n", 2, "line 1: keydown: '3x' is not a whole number\n"},
        LineCase{"keyup +5\n", 2, "line 1: keyup: '+5' is not a whole number\n"},
        LineCase{"keydown 65536\n", 2, "line 1: keydown: 65536 is outside 0 to 65535\n"},
        LineCase{"wait 1e3\n", 2, "line 1: wait: '1e3' is not a whole number\n"},
        LineCase{"set playerx abc\n", 2, "line 1: set: 'abc' is not a whole number\n"},
        LineCase{"set nosuch 5\n", 2, "line 1: set: no field 'nosuch'\n"},
        LineCase{"set houses(x) 5\n", 2, "line 1: set: bad index in 'houses(x)'\n"},
        LineCase{"expect lives(0 1\n", 2, "line 1: expect: bad field 'lives(0'\n"},
        LineCase{"expect score 1x\n", 2, "line 1: expect: '1x' is not a whole number\n"},
        LineCase{"seed 12a\n", 2, "line 1: seed: '12a' is not a whole number 0 to 2^64-1\n"}));

TEST(SimEdges, NoTracePrintsNeitherTraceNorDumpLines) {
  const std::string game = "menu start\nkeydown 37\nwait 700\ndump\nkeyup 37\n";
  SimRun r = sim_script(
      game + "expect playerx " + std::to_string(7500 - 250 * 10) + "\nmenu exit\nbogus\n",
      {"--no-trace", "--seed", "0"});
  // The expect inside the script proves that the game really ran without its trace: ten steps of
  // 250 to the left take playerx from 7500 to 5000. Status 0 also shows that menu exit ends the
  // script, as the unknown command after it would have given 2.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  // The line that ends a run still ends it, and only the lines after it.
  r = sim_script(game + "expect playerx 0\n", {"--no-trace"});
  EXPECT_EQ(r.status, 3);
  // rfind with position 0 tests for a prefix only, which leaves the value found out of the
  // comparison.
  EXPECT_EQ(r.err.rfind("line 6: expected playerx 0, found ", 0), 0U) << r.err;
  r = sim_script(game + "keyu", {"--no-trace"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "line 6: incomplete last line, not run\n");
  EXPECT_EQ(r.out, "");

  // With nothing to write, a full disk is no failure.
  FullSink full;
  std::ostream out(&full);
  std::istringstream in(game);
  // The sink refuses even one byte, and a refused write would give status 1 as in the trace test
  // above, so status 0 means that no output was attempted.
  r = sim_main_with({"--no-trace"}, in, &out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(SimEdges, AFailedExpectRunsNothingAfterIt) {
  const SimRun r = sim_script("menu start\nexpect section 2\nkeydown 37\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.find("Pic1_KeyDown"), std::string::npos);
}

// The inequality is needed as much as the equality: it shows that seeds 7 and 0 give different
// traces. Without it the two equal traces would prove nothing about which seed won.
TEST(SimEdges, TheCommandLineSeedWinsOverTheScriptsSeedLine) {
  const SimRun line_only = sim_script("seed 7\nmenu start\n");
  const SimRun both = sim_script("seed 7\nmenu start\n", {"--seed", "0"});
  const SimRun option_only = sim_script("menu start\n", {"--seed", "0"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, option_only.out);
  EXPECT_NE(line_only.out, option_only.out);
  // The line is still checked.
  const SimRun bad = sim_script("seed x\nmenu start\n", {"--seed", "0"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "line 1: seed: 'x' is not a whole number 0 to 2^64-1\n");
}

// --- set ---

struct SetCase {
  const char* script;  // after Start, in section 1 with five mines
  const char* error;   // "" when every line is taken
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.script; }

// The parameterised tests are registered under the prefix of their instantiation,
// Values/SetRanges, so the plain TESTs that use the same suite name below form a suite of their
// own and do not need this fixture.
class SetRanges : public ::testing::TestWithParam<SetCase> {};

// Whether two records hold the same values in every field.
bool same_record(const GameState& a, const GameState& b) {
  bool same = true;
  // The first record is flattened into one list in the order for_each_field visits it, and the
  // second is then walked against that list. This works because both have the same type, so fields
  // and array lengths line up.
  std::vector<long long> values;
  for_each_field(a, [&](const char*, const auto& v) {
    // v is a const reference, and is_arithmetic is false for references, so the type has to be
    // stripped first. What is not a plain number is taken to be an array and gives one value for
    // each element.
    if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(v)>>) {
      values.push_back(static_cast<long long>(v));
    } else {
      for (const auto e : v) values.push_back(e);
    }
  });
  std::size_t k = 0;
  for_each_field(b, [&](const char*, const auto& v) {
    if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(v)>>) {
      // After the first difference the && no longer evaluates values[k++], so k stops and falls
      // out of step with the fields. That does no harm, because same can never become true again.
      same = same && values[k++] == static_cast<long long>(v);
    } else {
      for (const auto e : v) same = same && values[k++] == e;
    }
  });
  return same;
}

TEST_P(SetRanges, TakeWhatTheGameReachesAndNothingElse) {
  Sim sim;
  // Start is called directly, so the case's own lines are numbered from 1. It gives the section 1
  // with five mines that the count cases build on. Their limits are the places less the rises
  // still to come: section 9 has one mine to come, so 14 - 1 = 13, and section 7 has ladder groups
  // to come at 8, 9 and 10, so 6 - 3 = 3.
  sim.menu_start();
  try {
    sim.run(GetParam().script);
    // Reached only when no line was refused, so a case that names an error fails here. The
    // opposite slip, a refusal where "" was expected, fails at the comparison in the handler.
    EXPECT_STREQ(GetParam().error, "") << GetParam().script;
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error) << GetParam().script;
    // A refused line changes nothing: the record is as the lines before it left it.
    Sim before;
    before.menu_start();
    std::istringstream lines(GetParam().script);
    std::string text;
    for (int k = 1; k < e.line && std::getline(lines, text); ++k) before.line(text);
    EXPECT_TRUE(same_record(sim.form(), before.form())) << GetParam().script;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SetRanges,
    ::testing::Values(
        // The ends of each kind of range.
        SetCase{"set playerx 0\nset playerx 9250\nset playery 815\nset playery 6565\n", ""},
        SetCase{"set lifty 0\nset lifty 2075\nset lifty 6570\nset liftphase 52\n", ""},
        SetCase{"set enemyx(3) -500\nset enemyy(3) 0\nset enemyy(3) 6315\nset enemystep(0) 54\n",
                ""},
        SetCase{"set score 2147483647\nset lives 429501\nset section 766962\nset itemvalue 280\n",
                ""},
        SetCase{"set jumpphase 3\nset direction 4\nset climbdir 2\nset i 24\nset j 14\n", ""},
        SetCase{"\nset liftphase 53\n", "line 2: set: liftphase 53: the game only reaches 0 to 52"},
        SetCase{"\nset liftphase 2147483647\n",
                "line 2: set: liftphase 2147483647: the game only reaches 0 to 52"},
        SetCase{"\nset playerx 9300\n",
                "line 2: set: playerx 9300: the game only reaches 0 to 9250 in steps of 250"},
        SetCase{"\nset playerx 7501\n",
                "line 2: set: playerx 7501: the game only reaches 0 to 9250 in steps of 250"},
        SetCase{"set playery 565\n",
                "line 1: set: playery 565: the game only reaches 815 to 6565 in steps of 250"},
        SetCase{"set direction 2\n",
                "line 1: set: direction 2: the game only reaches 0, 1, 3 or 4"},
        SetCase{"set jumpphase 1\n",
                "line 1: set: jumpphase 1: the game only reaches 0, 3, 4 or 5"},
        SetCase{"set crouch -1\n", "line 1: set: crouch -1: the game only reaches 0 or 1"},
        SetCase{"set enemystep(2) 45\n",
                "line 1: set: enemystep(2) 45: the game only reaches 0, 40 to 44 or 50 to 54"},
        SetCase{"set enemyx(0) -750\n",
                "line 1: set: enemyx(0) -750: the game only reaches -500 to 9250 in steps of 250"},
        SetCase{"set lifty 3000\n",
                "line 1: set: lifty 3000: the game only reaches 0, 2075, 2330, 2570, 2825, 3080, "
                "3320, 3575, 3830, 4070, 4325, 4580, 4820, 5075, 5315, 5570, 5825, 6075, 6320 or "
                "6570"},
        SetCase{"set itemvalue 110\n",
                "line 1: set: itemvalue 110: the game only reaches 0 or 100 to 280 in steps of 20"},
        SetCase{"set score -1\n", "line 1: set: score -1: the game only reaches 0 to 2147483647"},
        SetCase{"set lives 429502\n",
                "line 1: set: lives 429502: the game only reaches 0 to 429501"},
        SetCase{"set section 766963\n",
                "line 1: set: section 766963: the game only reaches 0 to 766962"},
        SetCase{"set houses(10) 21\n", "line 1: set: houses(10) 21: the game only reaches 0 to 20"},
        SetCase{"set mines(0) 14\n", "line 1: set: mines(0) 14: the game only reaches 0 to 13"},
        SetCase{"set ladders(6) 6\n", "line 1: set: ladders(6) 6: the game only reaches 0 to 5"},
        SetCase{"set minecount 16\n", "line 1: set: minecount 16: the game only reaches 0 to 14"},
        SetCase{"set laddercount 8\n", "line 1: set: laddercount 8: the game only reaches 0 to 6"},
        // Counts the coming sections raise, against the places they fill.
        SetCase{"\nset minecount 6\n",
                "line 2: set: minecount 6 does not go with section 1: each new section up to 10 "
                "adds a mine to the 14 places, so section 1 holds at most 5"},
        SetCase{"set section 10\nset minecount 14\nset section 50\n", ""},
        SetCase{"set section 10\nset minecount 14\nset section 9\n",
                "line 3: set: minecount 14 does not go with section 9: each new section up to 10 "
                "adds a mine to the 14 places, so section 9 holds at most 13"},
        SetCase{"\nset laddercount 1\n",
                "line 2: set: laddercount 1 does not go with section 1: each new section from 5 to "
                "10 adds a ladder group to the 6, so section 1 holds at most 0"},
        SetCase{"set section 7\nset laddercount 3\nset laddercount 4\n",
                "line 3: set: laddercount 4 does not go with section 7: each new section from 5 to "
                "10 adds a ladder group to the 6, so section 7 holds at most 3"},
        SetCase{"\nset section 0\n",
                "line 2: set: minecount 5 does not go with section 0: each new section up to 10 "
                "adds a mine to the 14 places, so section 0 holds at most 4"}));

TEST(SetRanges, EveryFieldOfTheRecordHasOne) {
  const GameState record;
  // The record serves only to list the field names. A field added to it without a range would take
  // the huge value and fail here, so this test guards fields that no table mentions yet.
  for_each_field(record, [](const char* name, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    // An array field needs an index before its value is looked at, so "(0)" is added. Otherwise
    // the refusal would be about the missing index and not about the range.
    const std::string target = std::string(name) + (std::is_arithmetic_v<V> ? "" : "(0)");
    Sim sim;
    try {
      sim.run("set " + target + " 99999999999\n");
      ADD_FAILURE() << "set " << target << " took 99999999999";
    } catch (const ScriptError& e) {
      const std::string want =
          std::string(name) == "rnd"
              ? "line 1: set: rnd cannot be set"
              : "line 1: set: " + target + " 99999999999: the game only reaches ";
      // Only the start of the message is compared, since the range that follows differs from field
      // to field.
      EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want);
    }
  });
}

// Each range at both of its ends: the lowest and the highest value the game
// reaches are taken (and read back by expect), the next value past each end
// is refused with the range in the message.
TEST(SetRanges, EachRangeTakesItsEndsAndNothingPastThem) {
  struct Ends {
    const char* field;
    // below and above are the nearest refused values, written out because the step varies: playerx
    // goes by 250, so its neighbours are -250 and 9500, not -1 and 9251. They need long long, as
    // 2147483648 does not fit in 32 bits.
    long long lo, hi, below, above;
    const char* reaches;
    // Run before the value is set. Section 0 holds at most four mines and Start gives five, so
    // section first lowers the count. The full 14 mines and 6 ladder groups are taken only from
    // section 10 on, so those rows raise the section first.
    const char* before = "";  // what makes room for a count
  };
  const char* flag = "0 or 1";
  const char* direction = "0, 1, 3 or 4";
  const Ends table[] = {
      {"i", 0, 24, -1, 25, "0 to 24"},
      {"j", 0, 14, -1, 15, "0 to 14"},
      {"score", 0, 2147483647, -1, 2147483648, "0 to 2147483647"},
      {"highscore", 0, 2147483647, -1, 2147483648, "0 to 2147483647"},
      {"lives", 0, 429501, -1, 429502, "0 to 429501"},
      {"lifepoints", 0, 4999, -1, 5000, "0 to 4999"},
      {"itemvalue", 0, 280, -1, 300, "0 or 100 to 280 in steps of 20"},
      {"collected", 0, 1, -1, 2, flag},
      {"itemsleft", 0, 10, -1, 11, "0 to 10"},
      {"section", 0, 766962, -1, 766963, "0 to 766962", "set minecount 4\n"},
      {"dying", 0, 1, -1, 2, flag},
      {"blinkcount", 0, 200, -1, 201, "0 to 200"},
      {"houses(0)", 0, 20, -1, 21, "0 to 20"},
      {"mines(14)", 0, 13, -1, 14, "0 to 13"},
      {"minecount", 0, 14, -1, 15, "0 to 14", "set section 10\n"},
      {"ladders(6)", 0, 5, -1, 6, "0 to 5"},
      {"laddercount", 0, 6, -1, 7, "0 to 6", "set section 10\n"},
      {"playerx", 0, 9250, -250, 9500, "0 to 9250 in steps of 250"},
      {"playery", 815, 6565, 565, 6815, "815 to 6565 in steps of 250"},
      {"direction", 0, 4, -1, 5, direction},
      {"climbdir", 0, 4, -2, 6, "0, 2 or 4"},
      {"moving", 0, 1, -1, 2, flag},
      {"facing", 0, 4, -1, 5, direction},
      {"walkframe", 0, 1, -1, 2, flag},
      {"crouch", 0, 1, -1, 2, flag},
      {"onladder", 0, 1, -1, 2, flag},
      {"jumpphase", 0, 5, -1, 6, "0, 3, 4 or 5"},
      {"jumpstage", 0, 6, -1, 7, "0 to 6"},
      {"onlift", 0, 1, -1, 2, flag},
      {"liftphase", 0, 52, -1, 53, "0 to 52"},
      {"lifty", 0, 6570, -1, 6571,
       "0, 2075, 2330, 2570, 2825, 3080, 3320, 3575, 3830, 4070, 4325, 4580, 4820, 5075, 5315, "
       "5570, 5825, 6075, 6320 or 6570"},
      {"liftmoving", 0, 1, -1, 2, flag},
      {"rightkey", 0, 1, -1, 2, flag},
      {"downkey", 0, 1, -1, 2, flag},
      {"leftkey", 0, 1, -1, 2, flag},
      {"upkey", 0, 1, -1, 2, flag},
      {"spacekey", 0, 1, -1, 2, flag},
      {"goright", 0, 1, -1, 2, flag},
      {"godown", 0, 1, -1, 2, flag},
      {"goleft", 0, 1, -1, 2, flag},
      {"goup", 0, 1, -1, 2, flag},
      {"enemyactive(0)", 0, 1, -1, 2, flag},
      {"enemyside(4)", 0, 1, -1, 2, flag},
      {"enemyemerge(0)", 0, 22, -1, 23, "0 to 22"},
      {"enemyx(0)", -500, 9250, -750, 9500, "-500 to 9250 in steps of 250"},
      {"enemyy(4)", 0, 6315, -1, 6565, "0 or 1315 to 6315 in steps of 250"},
      {"enemydir(0)", 0, 5, -1, 6, "0 to 5"},
      {"enemystep(4)", 0, 54, -1, 55, "0, 40 to 44 or 50 to 54"},
  };
  // Every field but rnd, which cannot be set, has its row.
  const GameState record;
  for_each_field(record, [&](const char* name, const auto&) {
    const std::string field = name;
    const bool listed = std::any_of(std::begin(table), std::end(table), [&](const Ends& e) {
      const std::string f = e.field;
      // The bracket keeps one field from passing for another: without it the field i would count
      // as listed because of the row for itemvalue.
      return f == field || f.starts_with(field + "(");
    });
    EXPECT_TRUE(listed || field == "rnd") << field << " has no row";
  });
  for (const Ends& e : table) {
    const auto set = [&](long long v) {
      return "set " + std::string(e.field) + " " + std::to_string(v);
    };
    // expect throws when the value differs, so EXPECT_NO_THROW covers both the taking and the
    // reading back. Each value gets a fresh Sim, so that no earlier value can narrow what the next
    // may be.
    for (const long long v : {e.lo, e.hi}) {
      Sim sim;
      sim.menu_start();
      EXPECT_NO_THROW(sim.run(std::string(e.before) + set(v) + "\nexpect " + e.field + " " +
                              std::to_string(v) + "\n"))
          << set(v);
    }
    for (const long long v : {e.below, e.above}) {
      Sim sim;
      sim.menu_start();
      // Kept outside the try, so that a failure in the preparation cannot be mistaken for the
      // refusal under test.
      sim.run(e.before);
      try {
        sim.line(set(v));
        ADD_FAILURE() << set(v) << " was taken";
      } catch (const ScriptError& error) {
        const std::string what = error.what();
        // Cuts off the leading "line N: ", so the comparison does not depend on how a line given
        // directly to the Sim is numbered.
        EXPECT_EQ(what.substr(what.find(": ") + 2), "set: " + std::string(e.field) + " " +
                                                        std::to_string(v) +
                                                        ": the game only reaches " + e.reaches);
      }
    }
  }
}

// Once a section hands out all 14 mine places and all 6 ladder groups, the
// scatter still ends: only the order is left to chance.
TEST(SetRanges, FullCountsStillScatterToDistinctPlaces) {
  Sim sim(3);
  // The highest counts section 9 holds are 13 mines and 5 ladder groups, one short of full because
  // section 10 adds one of each. The section must be set first: in section 1 both counts would be
  // refused.
  sim.run("menu start\nkeydown 65\nset section 9\nset minecount 13\nset laddercount 5\n");
  // Section 10 is where both counts reach their full number, and section 11 raises nothing but has
  // to scatter full lists again.
  for (const int section : {10, 11}) {
    // Counted as a house taken: the section ends, the next is set up 1 s on.
    sim.run("set itemsleft 1\nset collected 1\nwait 1100\nkeydown 65\nwait 100\n");
    const Frmzorbin& f = sim.form();
    ASSERT_EQ(f.section, section);
    EXPECT_EQ(f.minecount, 14);
    EXPECT_EQ(f.laddercount, 6);
    std::array<i16, 14> mines{};
    std::copy_n(f.mines.begin(), 14, mines.begin());
    std::sort(mines.begin(), mines.end());
    // Sorted, the 14 entries must read 0 to 13, which holds only if each place was drawn exactly
    // once. Working on a copy leaves the game's own order alone. The arrays have one entry more
    // than there are places, hence the fixed 14 and 6.
    for (int k = 0; k < 14; ++k) EXPECT_EQ(mines[static_cast<std::size_t>(k)], k);
    std::array<i16, 6> ladders{};
    std::copy_n(f.ladders.begin(), 6, ladders.begin());
    std::sort(ladders.begin(), ladders.end());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ladders[static_cast<std::size_t>(k)], k);
  }
}

// The scatter asks no more different entries than its redraws can give, so
// it ends and stays in its list however the record was put (here directly,
// past what `set` takes).
TEST(Scatter, EndsWithMoreWantedThanThereArePlaces) {
  Sim sim(5);
  sim.run("menu start\nkeydown 65\n");
  Frmzorbin& f = sim.form();
  f.section = 10;  // the next section raises no count
  // Written straight into the record because set would refuse them: 15 mines for 14 places and 7
  // ladder groups for 6. Drawing until all entries differed could never end with such counts.
  f.minecount = 15;
  f.laddercount = 7;
  // A marker for the one entry beyond the places. The scattered entries also hold a 9 among them,
  // so this one keeping its value shows that it was left out and not drawn again.
  f.mines[14] = 9;
  sim.run("set itemsleft 1\nset collected 1\nwait 1100\n");
  // An ASSERT, because if the next section had not been set up, the checks below would look at
  // lists that were never scattered with the raised counts.
  ASSERT_EQ(f.section, 11);
  std::array<i16, 14> mines{};
  std::copy_n(f.mines.begin(), 14, mines.begin());
  std::sort(mines.begin(), mines.end());
  for (int k = 0; k < 14; ++k) EXPECT_EQ(mines[static_cast<std::size_t>(k)], k);
  EXPECT_EQ(f.mines[14], 9) << "the entry past the 14 that can differ is not scattered";
  std::array<i16, 6> ladders{};
  std::copy_n(f.ladders.begin(), 6, ladders.begin());
  std::sort(ladders.begin(), ladders.end());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ladders[static_cast<std::size_t>(k)], k);
}

// What used to hang the scatter or overflow the lift is refused at its line.
TEST(SetRanges, StatesThatWouldHangOrOverflowAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"menu start\nkeydown 65\nset liftphase 2147483647\nwait 100\n",
       "line 3: set: liftphase 2147483647: the game only reaches 0 to 52\n"},
      {"menu start\nset minecount 14\nset itemsleft 1\nset collected 1\nkeydown 65\nwait 2000\n",
       "line 2: set: minecount 14 does not go with section 1: each new section up to 10 adds a "
       "mine to the 14 places, so section 1 holds at most 5\n"},
      {"menu start\nset section 10\nset laddercount 8\n",
       "line 3: set: laddercount 8: the game only reaches 0 to 6\n"},
  };
  // Run through sim_main, so the refusal shows as a status and a line of error text. The run stops
  // at the refused set, before the waits in the first two scripts could let the game act on the
  // value. In the third, section 10 has room for all 6 groups, so 8 is refused by the field's own
  // range.
  for (const auto& [script, message] : cases) {
    const SimRun r = sim_script(script);
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_EQ(r.err, message);
  }
}

}  // namespace
}  // namespace zorbin
