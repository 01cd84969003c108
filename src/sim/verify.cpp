#include "sim/verify.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "recording/reader.h"
#include "recording/script.h"
#include "session/session.h"

namespace zorbin {
namespace {

// Hands the reader text held by the caller, without a copy of it all.
class ViewSource final : public ByteSource {
 public:
  explicit ViewSource(std::string_view text) : text_(text) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override {
    const std::size_t k = std::min(n, text_.size());
    std::memcpy(buf, text_.data(), k);
    text_.remove_prefix(k);
    return static_cast<std::ptrdiff_t>(k);
  }

 private:
  std::string_view text_;
};

// The longest VERSION a build line may carry.
constexpr std::size_t kMaxVersion = 64;

// The VERSION of a build line, `# zorbin-remake VERSION`: one word of
// printable ASCII. Any other comment is just a comment.
std::optional<std::string> build_of(std::string_view line) {
  const Words w = split_words(line);
  if (w.count != 3 || w[0] != "#" || w[1] != "zorbin-remake" || w[2].size() > kMaxVersion) {
    return std::nullopt;
  }
  for (const char c : w[2]) {
    if (c < '!' || c > '~') return std::nullopt;
  }
  return std::string(w[2]);
}

// Every game of the recording, from the handlers as they run: a game
// begins at its mnustart_Click and ends at Stop, at Exit, or after the
// handler that gives Start back (the last life lost).
class Games {
 public:
  // Runs after every handler: most are timer events of a game in play,
  // looked at in passing.
  void handler(const HandlerRun& run) {
    if (run.event <= Handler::mnuexit_Click || (in_game_ && run.form.mnustart.Enabled)) {
      noted(run);
    }
  }

  // The recording is over at t: a game still in play is unfinished.
  std::vector<VerifiedGame> finish(std::int64_t t, const Frmzorbin& form) {
    end(t, form, "unfinished");
    return std::move(games_);
  }

 private:
  [[gnu::noinline]] void noted(const HandlerRun& run) {
    switch (run.event) {
      case Handler::Load:
        break;
      case Handler::mnustart_Click:
        games_.push_back({run.t, 0, "", 0, 0});
        in_game_ = true;
        break;
      case Handler::mnustop_Click:
        end(run.t, run.form, "stop");
        break;
      case Handler::mnuexit_Click:
        end(run.t, run.form, "exit");
        break;
      default:  // the handler that gave Start back
        end(run.t, run.form, "game over");
        break;
    }
  }

  void end(std::int64_t t, const Frmzorbin& form, const char* how) {
    if (!in_game_) return;
    in_game_ = false;
    VerifiedGame& g = games_.back();
    g.end_ms = t;
    g.ended = how;
    g.score = form.score;
    g.section = form.section;
  }

  std::vector<VerifiedGame> games_;
  bool in_game_ = false;
};

// Which values of the record the expect lines since the last wait, key or
// menu command have named: slot k is named when seen[k] == round.
class EndBlock {
 public:
  EndBlock() : seen_(record_slots(), 0) {}
  void restart() { ++round_; }
  void named(std::size_t slot) { seen_[slot] = round_; }
  // The first value in the order of the trace's state with no expect, if any.
  std::optional<std::size_t> missing() const {
    const auto it =
        std::find_if(seen_.begin(), seen_.end(), [&](std::uint32_t r) { return r != round_; });
    if (it == seen_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - seen_.begin());
  }

 private:
  std::vector<std::uint32_t> seen_;
  std::uint32_t round_ = 1;  // a line at most restarts it: 16 MiB of lines fit
};

Verdict refused(Verdict v, int status, std::string message) {
  v.status = status;
  v.message = std::move(message);
  return v;
}

std::string at_line(std::int64_t line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

// A last line cut short.
struct CutShort {};

// The last line, without its line end: throws CutShort when it is no whole command.
Command read_last(Script& script, const Words& w) {
  try {
    return script.read(w);
  } catch (const ScriptError&) {
    throw CutShort{};
  }
}

Verdict verify(ScriptReader& reader) {
  Verdict v;
  Games games;
  Session session(0, [&games](const HandlerRun& run) { games.handler(run); });
  session.settle_reports(false);  // the games read no rnd; expect lines settle it
  Script script(session);
  EndBlock end_block;
  bool seeded = false;
  try {
    while (!session.ended()) {
      const ScriptReader::Got got = reader.next();
      if (got == ScriptReader::Got::End) break;
      if (got == ScriptReader::Got::Error) {
        return refused(std::move(v), 2, at_line(script.line_number() + 1, "cannot be read"));
      }
      if (got == ScriptReader::Got::TooLong) script.too_long();
      const std::int64_t n = script.count_line();
      const std::string_view text = reader.text();
      if (n == 1) v.build = build_of(text);
      const Words w = split_words(text);
      if (w.skipped()) continue;

      // Only what the recorder writes, the seed first.
      if (const std::string_view cmd = w[0]; cmd == "set" || cmd == "dump") {
        const std::string_view what =
            cmd == "set" ? "'set' is not part of a recording" : "'dump' is not part of a recording";
        return refused(std::move(v), 4, at_line(n, what));
      }
      if (!seeded && w[0] != "seed" && is_command(w[0])) {
        return refused(std::move(v), 4, at_line(n, "a recording begins with seed"));
      }
      // A last line without its line end that is no whole command was cut
      // short, unless it is the only line there is.
      const Command c = reader.terminated() || n == 1 ? script.read(w) : read_last(script, w);

      switch (c.kind) {
        case Command::Kind::Seed:
          seeded = true;
          break;
        case Command::Kind::Wait:
          if (c.number > kMaxRecordingMs - session.now()) {
            return refused(std::move(v), 4, at_line(n, "past the 24 hours a recording may last"));
          }
          end_block.restart();
          break;
        case Command::Kind::KeyDown:
        case Command::Kind::KeyUp:
        case Command::Kind::MenuStart:
        case Command::Kind::MenuStop:
          end_block.restart();
          break;
        case Command::Kind::MenuExit:  // the end block may stand before it
        case Command::Kind::Dump:
        case Command::Kind::Set:
          break;
        case Command::Kind::Expect:
          end_block.named(c.slot);
          break;
      }
      script.run(c);
    }
  } catch (const CutShort&) {
    return refused(std::move(v), 4, at_line(script.line_number(), "incomplete last line"));
  } catch (const ExpectError& e) {
    return refused(std::move(v), 3, e.what());
  } catch (const ScriptError& e) {
    return refused(std::move(v), 2, e.what());
  }

  if (!seeded) return refused(std::move(v), 4, "a recording begins with seed");
  if (const auto slot = end_block.missing()) {
    return refused(std::move(v), 4, "incomplete recording: no expect for " + slot_name(*slot));
  }
  v.seed = script.seed().value_or(0);
  v.game_ms = session.now();
  v.games = games.finish(session.now(), session.settled());
  return v;
}

}  // namespace

Verdict verify_recording(std::string_view text) {
  if (text.size() > kMaxRecordingBytes) {
    return refused({}, 4, std::string(kTooLargeMessage));
  }
  ViewSource source(text);
  ScriptReader reader(source);
  return verify(reader);
}

std::string verdict_json(const Verdict& v) {
  std::string out = R"({"verified":true,"build":)";
  if (v.build) {
    out += '"';
    for (const char c : *v.build) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  } else {
    out += "null";
  }
  out += R"(,"seed":)" + std::to_string(v.seed);
  out += R"(,"game_ms":)" + std::to_string(v.game_ms);
  out += R"(,"games":[)";
  for (std::size_t k = 0; k < v.games.size(); ++k) {
    const VerifiedGame& g = v.games[k];
    if (k > 0) out += ',';
    out += R"({"start_ms":)" + std::to_string(g.start_ms);
    out += R"(,"end_ms":)" + std::to_string(g.end_ms);
    out += R"(,"ended":")" + g.ended;
    out += R"(","score":)" + std::to_string(g.score);
    out += R"(,"section":)" + std::to_string(g.section);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace zorbin
