#include "recording/replay.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zorbin {

// The build line first, a comment to every reader, so a recording says
// which build made it; then the seed.
Recorder::Recorder(std::uint64_t seed, Sink write) : write_(std::move(write)) {
  this->write("# zorbin-remake " ZORBIN_VERSION);
  this->write("seed " + std::to_string(seed));
}

void Recorder::write(std::string_view line) {
  if (failed_) return;
  if (!write_(line)) failed_ = true;
}

void Recorder::wait_to(std::int64_t t) {
  // A gap longer than a wait line may hold (a window left at the title for
  // days) is written as several, which run as the one wait would.
  while (t - written_to_ > kMaxWaitMs) {
    write("wait " + std::to_string(kMaxWaitMs));
    written_to_ += kMaxWaitMs;
  }
  if (t <= written_to_) return;
  write("wait " + std::to_string(t - written_to_));
  written_to_ = t;
}

void Recorder::handler(const HandlerRun& run) {
  if (finished_ || exited_) return;
  std::string line;
  switch (run.event) {
    case Handler::Pic1_KeyDown:
      line = "keydown " + std::to_string(run.key);
      break;
    case Handler::Pic1_KeyUp:
      line = "keyup " + std::to_string(run.key);
      break;
    case Handler::mnustart_Click:
      line = "menu start";
      break;
    case Handler::mnustop_Click:
      line = "menu stop";
      break;
    case Handler::mnuexit_Click:
      exited_ = true;  // written last, after the expect lines
      return;
    case Handler::Load:
    case Handler::Tmr1_Timer:
    case Handler::Tmr2_Timer:
    case Handler::Tmr3_Timer:
    case Handler::Tmr4_Timer:
    case Handler::Tmr5_Timer:
      return;  // the waits carry them
  }
  wait_to(run.t);
  write(line);
}

std::vector<std::string> expect_lines(const GameState& state) {
  std::vector<std::string> out;
  for_each_field(state, [&](const char* name, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_arithmetic_v<V>) {
      out.push_back(std::string("expect ") + name + " " +
                    std::to_string(static_cast<long long>(v)));
    } else {
      for (std::size_t k = 0; k < v.size(); ++k) {
        out.push_back(std::string("expect ") + name + "(" + std::to_string(k) + ") " +
                      std::to_string(static_cast<long long>(v[k])));
      }
    }
  });
  return out;
}

// The wait comes before the expect lines, so a replay compares them at the same form time. `menu
// exit` has to be last because playing stops there and would leave later expect lines unread.
void Recorder::finish(std::int64_t t, const Frmzorbin& settled_form) {
  if (finished_) return;
  finished_ = true;
  wait_to(t);
  for (const std::string& line : expect_lines(settled_form)) write(line);
  if (exited_) write("menu exit");
}

Replay::Replay(Session& session, std::unique_ptr<ScriptReader> script)
    : session_(session), script_(session), reader_(std::move(script)) {
  script_.keep_seed();
}

std::optional<std::int64_t> Replay::next_stop() const {
  if (done_ || wait_left_ == 0) return std::nullopt;
  return session_.now() + wait_left_;
}

// A wait may span several calls: with 500 left at time 0, t = 200 runs 200 and leaves 300; t = 600
// then runs 300 and goes on to the lines due at 500. Lines with no wait before them run even when
// t is already reached.
void Replay::play_until(std::int64_t t) {
  while (!done_) {
    if (wait_left_ > 0) {
      const std::int64_t step = std::min(wait_left_, t - session_.now());
      if (step <= 0) return;
      session_.run_for(step);
      wait_left_ -= step;
      if (wait_left_ > 0) return;
      continue;
    }
    if (session_.ended() || !next_line()) {
      done_ = true;
      return;
    }
  }
}

bool Replay::next_line() {
  try {
    switch (reader_->next()) {
      case ScriptReader::Got::End:
        return false;
      case ScriptReader::Got::Error: {
        const std::string at = std::to_string(script_.line_number() + 1);
        const std::string why = reader_->error();
        file_failed_ = true;
        failure_ = reader_->changed()
                       ? "the recording changed while it played, at line " + at
                       : "line " + at + ": the recording could not be read any further" +
                             (why.empty() ? "" : ": " + why);
        return false;
      }
      case ScriptReader::Got::TooLong:
        script_.too_long();
      case ScriptReader::Got::Line:
        break;
    }
    const std::string_view text = reader_->text();
    if (Script::is_exit(text)) return false;
    if (const auto ms = script_.take_wait(text)) {
      wait_left_ = *ms;
      return true;
    }
    if (reader_->terminated()) {
      script_.line(text);
      return true;
    }
    script_.last_line(text);
    return false;
  } catch (const ScriptError& e) {
    failure_ = e.what();
    return false;
  }
}

void Replay::start(std::int64_t host_ms) { session_.follow_host(host_ms); }

void Replay::advance_to(std::int64_t host_ms) {
  if (done_) return;
  // Host time less the offset is form time: with an offset of 10000, host 10250 plays up to 250.
  play_until(host_ms - session_.host_offset());
  // The script may end before host_ms, so the session is tied to the host clock anew from this
  // moment.
  if (done_) session_.follow_host(host_ms);
}

std::optional<std::int64_t> Replay::next_wake() const {
  if (done_) return std::nullopt;
  auto wake = session_.next_wake();
  if (const auto stop = next_stop()) {
    const std::int64_t host = *stop + session_.host_offset();
    if (!wake || host < *wake) wake = host;
  } else if (!wake) {
    // Between commands with no wait under way: at once.
    wake = session_.now() + session_.host_offset();
  }
  return wake;
}

namespace {

// Whether a line that ran without a word was a command, not a blank or a
// comment line: the script language's own rule, asked of a script of its
// own on `scratch`, which takes a `seed` line after the line only when the
// line was no command.
bool is_command(std::optional<Session>& scratch, std::string_view text) {
  if (!scratch) scratch.emplace();
  Script probe(*scratch);
  probe.keep_seed();
  try {
    probe.line(text);
    if (scratch->ended()) return true;  // `menu exit`, after which nothing runs
    probe.line("seed 0");
    return false;
  } catch (const ScriptError&) {
    return true;
  }
}

}  // namespace

ScriptCheck check_script(ScriptReader& script) {
  ScriptCheck check;
  Session session;
  Script run(session);
  std::optional<Session> scratch;
  bool seeded = false;  // the first command was the seed line
  const auto no_seed = [&] {
    check.error = "line " + std::to_string(run.line_number()) + ": a recording begins with seed";
    return check;
  };
  try {
    while (!run.exited()) {
      switch (script.next()) {
        case ScriptReader::Got::End:
          if (script.line_number() == 0) {
            check.error = "the file is empty";
          } else if (!seeded) {
            check.error = "no command, only blank lines and comments: a recording begins with seed";
          }
          return check;
        case ScriptReader::Got::Error: {
          const std::string why = script.error();
          check.error = "line " + std::to_string(run.line_number() + 1) + ": cannot be read" +
                        (why.empty() ? "" : ": " + why);
          return check;
        }
        case ScriptReader::Got::TooLong:
          run.too_long();
        case ScriptReader::Got::Line:
          break;
      }
      const std::string_view text = script.text();
      if (script.terminated()) {
        run.line(text);
      } else if (!run.last_line(text)) {
        check.incomplete = incomplete_line_message(run.line_number());
        if (!seeded) {
          check.error = "no command, only blank lines and comments: a recording begins with seed";
        }
        return check;
      }
      if (!seeded) {
        if (!run.seed()) {
          if (is_command(scratch, text)) return no_seed();
          continue;
        }
        seeded = true;
        check.seed = *run.seed();
      }
    }
  } catch (const ExpectError&) {
    // Shown when the replay gets there; but no command comes before the seed.
    if (!seeded) return no_seed();
  } catch (const ScriptError& e) {
    check.error = e.what();
  }
  return check;
}

}  // namespace zorbin
