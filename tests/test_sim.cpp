// The headless driver: its script language, its trace and its command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace zorbin {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Trace, StartAndWalkMatchesTheWorkedExample) {
  std::ostringstream out;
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
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "line " << k + 1;
}

TEST(Trace, LoadListsEveryControlWithEveryProperty) {
  std::ostringstream out;
  Sim sim(0, &out);
  const std::string load = out.str();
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
  out.str("");
  sim.run("keydown 37\nmenu stop\nkeyup 37\n");  // Pic1 and Stop are disabled at the title
  EXPECT_EQ(out.str(), "");
  sim.run("menu start\nmenu start\n");  // the second is dropped: Start is disabled now
  const auto got = lines_of(out.str());
  ASSERT_EQ(got.size(), 1U);
  EXPECT_NE(got[0].find("\"mnustart\":{\"Enabled\":false}"), std::string::npos);
  EXPECT_EQ(got[0].find("Imgtaso"), std::string::npos);  // the scenery did not change
}

TEST(Trace, MenuExitEndsTheRunAndLaterLinesAreNotRead) {
  std::ostringstream out;
  Sim sim(0, &out);
  sim.run("menu exit\nbogus line\n");
  EXPECT_TRUE(sim.exited());
  EXPECT_NE(out.str().find("\"event\":\"mnuexit_Click\""), std::string::npos);
}

TEST(Script, SetPutsAFieldAndAnArrayEntry) {
  Sim sim;
  sim.run("set playerx 1750\nset enemyx(2) -500\nset lifty 6570\n# a comment\n\n  \t\n");
  EXPECT_EQ(sim.form().playerx, 1750);
  EXPECT_EQ(sim.form().enemyx[2], -500);
  EXPECT_EQ(sim.form().lifty, 6570);
}

TEST(Script, WaitRunsTheTimersDueOnTheWay) {
  Sim sim;
  sim.run("menu start\nkeydown 65\nwait 69\n");
  EXPECT_TRUE(sim.form().Tmr2.Enabled());
  EXPECT_EQ(sim.form().now(), 69);
  EXPECT_FALSE(sim.form().Lblsection1.Visible);
}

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
    EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(GetParam().line) + ": ", 0), 0U)
        << e.what();
  }
}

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

ProgramRun run_sim(const std::string& args, const std::string& input) {
  const std::string cmd = "printf '" + input + "' | " ZORBIN_SIM_PATH " " + args + " 2>&1";
  ProgramRun r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CommandLine, BadScriptLineAndBadArgumentsExitWithStatusTwo) {
  const ProgramRun bad_line = run_sim("", "wait x\\n");
  EXPECT_EQ(bad_line.status, 2);
  EXPECT_NE(bad_line.out.find("line 1: "), std::string::npos);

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

  const ProgramRun a = run_sim("--seed 18446744073709551615", "menu start\\n");
  const ProgramRun b = run_sim("--seed 0", "menu start\\n");
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.out, b.out);
  EXPECT_NE(b.out.find("\"houses\":[18,9,0,20,2,6,3,16,5,19,0]"), std::string::npos);
}

}  // namespace
}  // namespace zorbin
