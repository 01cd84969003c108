// zorbin-sim as a whole (its arguments, the script, the trace) and the
// in-process driver of the tests.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "recording/reader.h"
#include "sim/sim.h"
#include "sim/verify.h"

namespace zorbin {

// The typed empty pointer selects the private constructor; a plain nullptr would select the one
// taking a std::ostream*.
Sim::Sim(std::uint64_t seed) : Sim(seed, std::unique_ptr<Trace>()) {}

// Only this constructor makes a trace writer, so a program that never
// prints a trace carries none of the writer's code.
Sim::Sim(std::uint64_t seed, std::ostream* trace)
    : Sim(seed, trace ? std::make_unique<TraceWriter>(*trace) : std::unique_ptr<Trace>()) {}

// The order of the members matters: Session runs Load while it is being built, so the callback is
// called before session_ is set. trace_ and observer_ are declared earlier and are ready by then.
// observer_ is still empty, so a function given to on_handler does not see Load, while the trace
// does.
Sim::Sim(std::uint64_t seed, std::unique_ptr<Trace> trace)
    : trace_(std::move(trace)),
      session_(std::make_unique<Session>(seed,
                                         [this](const HandlerRun& run) {
                                           if (observer_) observer_(handler_name(run.event));
                                           if (trace_) trace_->handler(run);
                                         })),
      script_(*session_) {
  // The trace lists what changed from the form's change list.
  if (trace_) session_->report_changes();
  script_.on_dump([this] { dump(); });
}

Sim::~Sim() = default;

void Sim::dump() {
  // Without a trace a dump does nothing at all, and the form is not settled either.
  if (trace_) trace_->dump(session_->now(), session_->settled());
}

void Sim::run(std::string_view script) {
  // The exit is checked before every line, so what follows the line that ended the program is left
  // alone.
  while (!script.empty() && !exited()) {
    const std::size_t nl = script.find('\n');
    // Without a newline nl is npos, and substr then gives the whole rest, so an unfinished last
    // line still runs.
    line(script.substr(0, nl));
    // Must come before the next statement: npos + 1 wraps to 0, which would remove nothing and
    // repeat the last line.
    if (nl == std::string_view::npos) break;
    script.remove_prefix(nl + 1);
  }
}

namespace {

// Reads the whole source into text, but never more than kMaxRecordingBytes
// and one byte: enough to tell that it is too long. False on a read error.
bool read_recording(std::istream& in, std::string& text) {
  StreamSource bytes(in);
  std::string buf(std::size_t{64} << 10, '\0');
  while (text.size() <= kMaxRecordingBytes) {
    // Shrinks near the limit so that text ends at most one byte past it. The loop condition keeps
    // it at 1 or more, so a result of 0 means the end of the input and not an empty request.
    const std::size_t want =
        std::min(buf.size(), static_cast<std::size_t>(kMaxRecordingBytes + 1 - text.size()));
    const std::ptrdiff_t got = bytes.read(buf.data(), want);
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buf.data(), static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

// Reads all arguments before it touches the script, then takes one of two paths: --verify loads
// the whole text and prints a verdict, otherwise a Sim plays the script line by line. The streams
// are parameters, so a caller can run the program in-process.
int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  std::uint64_t seed = 0;
  bool seed_given = false;
  bool trace = true;
  bool verify = false;
  std::optional<std::string> script_path;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    // Answered as soon as it is met; arguments after it are not looked at.
    if (a == "-h" || a == "--help") {
      out << "usage: zorbin-sim [--seed N] [--no-trace] [SCRIPT]\n"
             "       zorbin-sim --verify [SCRIPT]\n"
             "Runs the game headless on a virtual clock, driven by SCRIPT (or standard\n"
             "input), and prints one JSON line for every handler that runs.\n"
             "  --seed N     state of the random source at start, 0 to 2^64-1 (default 0;\n"
             "               wins over a seed line in the script)\n"
             "  --no-trace   print no trace and no dump lines: only the errors and the\n"
             "               exit status, the fast way to check a recording\n"
             "  --verify     check that SCRIPT is a whole recording of play (only what the\n"
             "               recorder writes, seed first, an expect for every value of the\n"
             "               record at its end, at most 16 MiB and 24 hours) and print one\n"
             "               JSON line of what it proves: build, seed, game_ms and every\n"
             "               game with its start, end, how it ended, score and section\n"
             "Exit status: 0 at the end of the script or after `menu exit`, 2 for a bad\n"
             "line or a script that cannot be read, 3 when an expect line does not hold,\n"
             "4 (--verify) when it is no whole recording or past a limit.\n";
      return 0;
    }
    if (a == "--seed") {
      if (k + 1 >= argc) {
        err << "zorbin-sim: --seed needs a value\n";
        return 2;
      }
      // Steps k onto the value, so the loop does not take it for a script, and the message below
      // can quote argv[k].
      const auto v = seed_number(argv[++k]);
      if (!v) {
        err << "zorbin-sim: bad seed '" << quote_word(argv[k])
            << "' (a whole number 0 to 2^64-1)\n";
        return 2;
      }
      seed = *v;
      seed_given = true;
    } else if (a == "--no-trace") {
      trace = false;
    } else if (a == "--verify") {
      verify = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      err << "zorbin-sim: unknown option '" << quote_word(a) << "'\n";
      return 2;
    } else if (script_path) {
      err << "zorbin-sim: unexpected argument '" << quote_word(a) << "' (one SCRIPT at most)\n";
      return 2;
    } else {
      // A lone "-" gets here too and selects standard input below.
      script_path = std::string(a);
    }
  }

  // Tested after the loop, so the two options are refused together in either order.
  if (verify && seed_given) {
    err << "zorbin-sim: --seed cannot go with --verify: a recording carries its own seed\n";
    return 2;
  }

  std::ifstream file;
  std::istream* source = &in;
  std::string source_name = "standard input";
  if (script_path && *script_path != "-") {
    source_name = quote_name(*script_path);
    source_name.insert(source_name.begin(), '\'');
    source_name.push_back('\'');
    struct stat st {};
    // Opening a directory for reading can succeed on POSIX systems and fail only at the first
    // read, so it is caught here. If stat itself fails, the open below reports the reason.
    if (stat(script_path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      err << "zorbin-sim: " << source_name << " is a directory, not a script\n";
      return 2;
    }
    // stat may have left an old error behind, and a stream need not set errno when it fails to
    // open; EIO stands in when there is none.
    errno = 0;
    file.open(*script_path, std::ios::binary);
    if (!file) {
      err << "zorbin-sim: cannot read " << source_name << ": "
          << std::strerror(errno != 0 ? errno : EIO) << "\n";
      return 2;
    }
    source = &file;
  }

  if (verify) {
    std::string text;
    // Text past the size limit is no read error here; it goes on to verify_recording one byte too
    // long.
    if (!read_recording(*source, text)) {
      err << "zorbin-sim: error reading " << source_name << "\n";
      return 2;
    }
    const Verdict verdict = verify_recording(text);
    if (verdict.status != 0) {
      err << verdict.message << '\n';
      return verdict.status;
    }
    out << verdict_json(verdict) << '\n';
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; without it
    // the program could report success for a verdict nobody received.
    if (!out.flush()) {
      err << "zorbin-sim: cannot write the verdict\n";
      return 1;
    }
    return 0;
  }

  Sim sim(seed, trace ? &out : nullptr);
  // Has to come before the script runs, or a seed line in it would replace the one from the
  // command line.
  if (seed_given) sim.keep_seed();
  StreamSource bytes(*source);
  ScriptReader reader(bytes);
  const ScriptEnd end = run_script(sim.script(), reader);
  int status = 0;
  switch (end.how) {
    case ScriptEnd::How::Done:
      break;
    case ScriptEnd::How::Incomplete:
      // The message is printed but the status stays 0, unlike the cases below.
      err << end.message << '\n';
      break;
    case ScriptEnd::How::BadLine:
      err << end.message << '\n';
      status = 2;
      break;
    case ScriptEnd::How::ExpectFailed:
      err << end.message << '\n';
      status = 3;
      break;
    case ScriptEnd::How::ReadError:
      err << "zorbin-sim: error reading " << source_name << "\n";
      status = 2;
      break;
  }
  if (!out.flush()) {
    err << "zorbin-sim: cannot write the trace\n";
    // The script's own result wins over the failed write: a failed expect still returns 3, and a
    // script that ran to its end returns 1.
    return status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace zorbin
