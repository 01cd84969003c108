// The script language of zorbin-sim and of recordings: one command a line,
// run on a session on the form's own clock. zorbin-sim, the replays of the
// window and of the page, the tests and the fuzzer all run scripts through
// this one interpreter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "recording/reader.h"
#include "session/session.h"

namespace zorbin {

// A script line that is none of the commands; `line` counts from 1.
struct ScriptError : std::runtime_error {
  ScriptError(std::int64_t line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line) {}
  std::int64_t line;
};

// An `expect` line that did not hold.
struct ExpectError : ScriptError {
  using ScriptError::ScriptError;
};

// The words of a line, split at blanks (space, tab, CR) without copying:
// the first kKept of them and how many there are.
struct Words {
  static constexpr std::size_t kKept = 3;
  std::array<std::string_view, kKept> word{};
  std::size_t count = 0;
  std::string_view operator[](std::size_t k) const { return word[k]; }
  // A blank line or a comment: nothing to run.
  bool skipped() const { return count == 0 || word[0][0] == '#'; }
};
Words split_words(std::string_view line);

// A command of the script language, read and checked, not yet run.
struct Command {
  enum class Kind : std::uint8_t {
    Wait,
    KeyDown,
    KeyUp,
    MenuStart,
    MenuStop,
    MenuExit,
    Dump,
    Set,
    Seed,
    Expect,
  };
  Kind kind = Kind::Wait;
  std::int64_t number = 0;  // wait: MS; keydown, keyup: CODE; expect: VALUE
  std::uint64_t seed = 0;   // seed: N
  std::size_t slot = 0;     // expect: the value of the record it compares (see record_slots)
  // set and expect: FIELD or FIELD(K), and VALUE, as the line writes them.
  std::string_view target, value;
};

// Whether a line's first word is one of the commands.
bool is_command(std::string_view word);

// The values of the record one by one, in the order of the trace's state:
// each field, an array field entry by entry. How many, the name of one
// ("score", "houses(3)"), and what one holds.
std::size_t record_slots();
std::string slot_name(std::size_t slot);
long long slot_value(const GameState& state, std::size_t slot);

class Script {
 public:
  // Runs lines on `session`, whose Load has run; a `seed` line reseeds it.
  explicit Script(Session& session) : session_(session) {}

  // The command line gave the seed: a `seed` line is then checked but
  // changes nothing.
  void keep_seed() { seed_kept_ = true; }

  // Runs one line (without its line end). Throws ScriptError on a bad line
  // and ExpectError on an `expect` that does not hold; a bad line runs
  // nothing. After `menu exit` lines are counted but not run.
  void line(std::string_view text);
  // The steps of line(), for a reader with rules of its own on top: count
  // the line, read its words (throws ScriptError on a bad line and runs
  // nothing; a `set` is checked as it runs), run it (throws ExpectError).
  std::int64_t count_line() { return ++line_no_; }
  Command read(const Words& words);
  void run(const Command& command);
  // The last line of a script when it has no line end: a program killed
  // while writing it leaves it cut short ("keyu", "wai"). It runs when it is
  // a whole command; otherwise it runs nothing and this returns false.
  bool last_line(std::string_view text);
  // A line longer than kMaxLine: counted, and thrown as a bad line.
  [[noreturn]] void too_long();
  // When the line is a well-formed `wait MS`, counts it as read and gives MS
  // without running it (a replay runs the wait at its own pace); otherwise
  // reads nothing.
  std::optional<std::int64_t> take_wait(std::string_view text);
  // Whether the line is `menu exit`.
  static bool is_exit(std::string_view text);

  // What a `dump` line does (nothing unless set).
  void on_dump(std::function<void()> f) { dump_ = std::move(f); }

  bool exited() const { return session_.ended(); }
  // The seed of the script's `seed` line, once it has run.
  std::optional<std::uint64_t> seed() const { return seed_; }
  // How many lines have been read so far.
  std::int64_t line_number() const { return line_no_; }
  Session& session() { return session_; }

 private:
  Session& session_;
  std::function<void()> dump_;
  std::optional<std::uint64_t> seed_;
  std::int64_t line_no_ = 0;
  bool any_command_ = false;
  bool seed_kept_ = false;
};

// A whole number 0 to 2^64 - 1 in decimal, as a seed is written.
std::optional<std::uint64_t> seed_number(std::string_view s);

// How a script read to its end, or as far as it got.
struct ScriptEnd {
  enum class How {
    Done,          // the end of the script, or `menu exit`
    Incomplete,    // the same, but the last line was cut short and not run
    BadLine,       // a line that is none of the commands (status 2)
    ExpectFailed,  // an expect line that did not hold (status 3)
    ReadError,     // the source failed (status 2)
  };
  How how = How::Done;
  // "line N: ..." for all but Done and ReadError.
  std::string message;
};

// Runs what the reader gives on the script, line by line, up to the end,
// `menu exit`, or the first line that ends it.
ScriptEnd run_script(Script& script, ScriptReader& reader);

// The message of an unterminated last line that is not a whole command.
std::string incomplete_line_message(std::int64_t line);

}  // namespace zorbin
