// The window program's command line, read before the toolkit opens the
// display, so that --help, --version and a bad option need none.
#pragma once

#include <optional>
#include <string>

namespace zorbin {

inline constexpr const char* kProgram = "zorbin-remake";

// What the command line asks for. The file names are the bytes the user
// gave, whatever their encoding.
struct Options {
  std::optional<std::string> record, replay;
  // --live: the score server to play for, and the name to play under.
  std::optional<std::string> live, name;
  bool force = false;
  bool whole_scales = false;
};

// The command line read: the options to run with, or the status to end
// with at once and what to print first.
struct CommandLine {
  Options options;
  std::optional<int> exit_status;  // 0 after --help or --version, 2 for a bad command line
  std::string out;                 // for standard output: the help or the version
  std::string err;                 // for standard error: what is wrong, then the help
};

CommandLine read_command_line(int argc, char** argv);

}  // namespace zorbin
