// The window program's command line, read with no display: the files as
// the bytes given, the last of an option winning, "--" ending the options,
// and the command lines that end the program at once.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "window/options.h"

namespace zorbin {
namespace {

CommandLine read(std::vector<std::string> args) {
  args.insert(args.begin(), "zorbin-remake");
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  return read_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, TheFilesAreTheBytesGivenAndTheLastOfAnOptionWins) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> record, replay;
    bool force, whole_scales;
  };
  const Case cases[] = {
      {{}, {}, {}, false, false},
      {{"--record", "a.zs"}, "a.zs", {}, false, false},
      {{"--record=a.zs", "--force"}, "a.zs", {}, true, false},
      {{"--replay", "old.zs", "--whole-scales"}, {}, "old.zs", false, true},
      {{"--record", "a.zs", "--record=b.zs"}, "b.zs", {}, false, false},
      // Not text in any encoding: the name is still the file's.
      {{"--record", "\xff\xfe.zs"}, "\xff\xfe.zs", {}, false, false},
      {{"--replay=\xc3(.zs"}, {}, "\xc3(.zs", false, false},
      // A value that looks like an option is the value.
      {{"--replay", "--force"}, {}, "--force", false, false},
      {{"--record", "--replay", "--replay", "x"}, "--replay", "x", false, false},
      {{"--record="}, "", {}, false, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = read(c.args);
    ASSERT_FALSE(line.exit_status) << line.err;
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err, "");
    EXPECT_EQ(line.options.record, c.record);
    EXPECT_EQ(line.options.replay, c.replay);
    EXPECT_EQ(line.options.force, c.force);
    EXPECT_EQ(line.options.whole_scales, c.whole_scales);
  }
}

TEST(Options, LiveTakesTheServerAndTheName) {
  const CommandLine line = read({"--live", "https://scores.example/", "--name=Ann Lee"});
  ASSERT_FALSE(line.exit_status) << line.err;
  EXPECT_EQ(line.options.live, "https://scores.example/");
  EXPECT_EQ(line.options.name, "Ann Lee");
  const CommandLine alone = read({"--live=http://127.0.0.1:8080", "--record", "a.zs"});
  ASSERT_FALSE(alone.exit_status) << alone.err;
  EXPECT_EQ(alone.options.live, "http://127.0.0.1:8080");
  EXPECT_EQ(alone.options.name, std::nullopt);
  EXPECT_EQ(alone.options.record, "a.zs");
  EXPECT_EQ(read({}).options.live, std::nullopt);
}

TEST(Options, HelpVersionAndABadCommandLineEndAtOnce) {
  const CommandLine help = read({"--record", "a.zs", "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zorbin-remake [options]\n", 0), 0u) << help.out;
  for (const char* option : {"--record <FILE>", "--replay <FILE>", "--force", "--whole-scales",
                             "--live <URL>", "--name <NAME>"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(read({"-h"}).out, help.out);

  const CommandLine version = read({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, std::string("zorbin-remake ") + ZORBIN_VERSION + "\n");

  // What is wrong, on a line naming the program, then the help.
  struct Bad {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Bad bad[] = {
      {{"--frobnicate"}, "zorbin-remake: Unknown option 'frobnicate'."},
      {{"-q"}, "zorbin-remake: Unknown option 'q'."},
      {{"--record"}, "zorbin-remake: Missing value after '--record'."},
      {{"stray"}, "zorbin-remake: unexpected argument 'stray'"},
      // After "--" nothing is an option.
      {{"--record", "a.zs", "--", "--replay", "b.zs"},
       "zorbin-remake: unexpected argument '--replay'"},
      {{"--force"}, "zorbin-remake: --force goes with --record"},
      {{"--force", "--replay", "a.zs"}, "zorbin-remake: --force goes with --record"},
      {{"--name", "Ann"}, "zorbin-remake: --name goes with --live"},
      {{"--live", "https://s.example/", "--replay", "a.zs"},
       "zorbin-remake: --live plays a game of its own, not with --replay"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args.front());
    const CommandLine line = read(b.args);
    EXPECT_EQ(line.exit_status, 2);
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err, b.first_line + "\n" + help.out);
  }
}

// The help reads as text wrapped to 79 columns: no line longer, and none
// broken where the next word would still have fitted on it.
TEST(Options, TheHelpIsWrappedWithoutABrokenLine) {
  std::istringstream help(read({"--help"}).out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(help, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 10u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    EXPECT_LE(line.size(), 79u) << line;
    if (k == 0 || k + 1 == lines.size()) continue;  // the usage line, the last line
    const std::string& next = lines[k + 1];
    const std::size_t start = next.find_first_not_of(' ');
    // A blank line, the options' heading or a new option starts afresh.
    if (line.empty() || start == std::string::npos || next == "Options:" || next[start] == '-') {
      continue;
    }
    const std::string word = next.substr(start, next.find(' ', start) - start);
    EXPECT_GT(line.size() + 1 + word.size(), 79u) << "'" << word << "' would fit after: " << line;
  }
}

}  // namespace
}  // namespace zorbin
