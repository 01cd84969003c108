// Recordings: a game as the script that replays it. A Recorder writes every
// input that reached the form as script lines, in the form's own
// milliseconds; a Replay plays such a script on a live session at the
// host's pace, so a window or a page shows the recorded game again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/reader.h"
#include "recording/script.h"
#include "session/session.h"

namespace zorbin {

class Recorder {
 public:
  // Each line goes to `write` as it happens (without its line end); the sink
  // says whether it could write it. After a line that could not be written
  // none is written any more: a recording with a hole in it would replay
  // another game.
  using Sink = std::function<bool(std::string_view line)>;

  // Writes the build line and the `seed` line at once.
  Recorder(std::uint64_t seed, Sink write);

  // Feed it every handler that runs (the session's observer): the key and
  // menu events are written with the wait before them (several wait lines
  // when the gap is longer than one may hold); timer events only move the
  // clock. Exit is held back for the end.
  void handler(const HandlerRun& run);

  // The end of the game at the form's time `t`: the wait to it, an expect
  // line for every field and array entry of the record, and `menu exit`
  // last when the game ended through Exit.
  void finish(std::int64_t t, const Frmzorbin& settled_form);

  // Whether a line could not be written.
  bool failed() const { return failed_; }

 private:
  void write(std::string_view line);
  void wait_to(std::int64_t t);

  Sink write_;
  std::int64_t written_to_ = 0;  // the form's time the lines so far reach
  bool exited_ = false;
  bool finished_ = false;
  bool failed_ = false;
};

// Every `expect` line for the record as it stands.
std::vector<std::string> expect_lines(const GameState& state);

class Replay {
 public:
  // `script` reads a whole script, opened beforehand (open_recording); it is
  // read as the replay goes, a line at a time. The session was made with
  // the script's seed.
  Replay(Session& session, std::unique_ptr<ScriptReader> script);

  // Plays the script up to the form's time t: every command due by then,
  // waits cut at t. Stops at the end of the script, at `menu exit` (which it
  // does not run), at a cut-short last line (which it does not run either),
  // or at a line that fails.
  void play_until(std::int64_t t);

  // The same on the host's clock: the script's 0 ms is the host clock
  // reading start_ms. No backlog is dropped (a replay keeps every event);
  // when the script is done the session follows the host clock from there.
  void start(std::int64_t host_ms);
  void advance_to(std::int64_t host_ms);
  // Where the host must wake next (host clock) while the replay plays.
  std::optional<std::int64_t> next_wake() const;

  bool done() const { return done_; }
  // The form's time at which the wait under way ends, while one is.
  std::optional<std::int64_t> next_stop() const;
  // What went wrong: "line N: expected ...", or nothing.
  const std::optional<std::string>& failure() const { return failure_; }
  // Whether it was the file that failed, not the game: its bytes changed
  // since they were checked ("the recording changed while it played, at
  // line N") or could not be read any further.
  bool file_failed() const { return file_failed_; }

 private:
  // The next line to play, or nothing when the replay is over.
  bool next_line();

  Session& session_;
  Script script_;
  std::unique_ptr<ScriptReader> reader_;
  std::int64_t wait_left_ = 0;
  bool done_ = false;
  bool file_failed_ = false;
  std::optional<std::string> failure_;
};

// The result of running a script headless, to check it before a replay:
// its seed, the first reason it is no recording to replay, and the note
// that the last line was cut short and will not be played. A recording to
// replay begins with `seed` as its first command (blank and `#` lines may
// stand before it); an empty file, one without a command and one whose
// first command is another are refused with their reason, as is a bad line
// or a read error.
struct ScriptCheck {
  std::uint64_t seed = 0;
  std::optional<std::string> error;       // "line N: ...", "the file is empty", ...
  std::optional<std::string> incomplete;  // "line N: incomplete last line, not run"
};
ScriptCheck check_script(ScriptReader& script);

}  // namespace zorbin
