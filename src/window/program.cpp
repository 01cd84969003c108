// The game's program: a session of the game and its window.
#include "window/program.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "recording/files.h"
#include "recording/open_recording.h"
#include "recording/replay.h"
#include "window/game_window.h"
#include "window/kept_games.h"
#include "window/live.h"
#include "window/options.h"
#ifdef ZORBIN_GAMEPADS
#include "window/gamepads.h"
#endif

namespace {

using zorbin::kProgram;

// Milliseconds since the kernel started this process, so the figure covers
// loading the libraries too; -1 when the kernel does not say.
long long ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // Field 22 (start time in clock ticks since boot) counts from the ")" that
  // ends field 2, the command name.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int k = 3; k <= 22 && (rest >> field); ++k) {
    if (k == 22) start_ticks = std::stoull(field);
  }
  timespec now{};
  if (start_ticks == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return -1;
  const long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return now_ms - static_cast<long long>(start_ticks * 1000 / ticks_per_second);
}

std::uint64_t seed_from_system() {
  std::random_device device;
  const std::uint64_t high = device();
  return (high << 32) | device();
}

// The toolkit ends the program with an abort when it cannot open a display;
// say what is missing instead and end with status 1. Its own warnings about
// it are held back until then, and dropped once the display is open.
QtMessageHandler toolkit_handler = nullptr;
bool opening_display = true;
const char* display_at_start = nullptr;  // DISPLAY as the program found it

void display_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && opening_display) {
    const QByteArray display = display_at_start ? QByteArray(display_at_start) : QByteArray();
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      std::fprintf(stderr, "%s: no display (DISPLAY is %s); the game needs a graphical session\n",
                   kProgram, display_at_start ? "empty" : "not set");
    } else {
      std::fprintf(
          stderr, "%s: cannot open the display '%s'; the game needs a graphical session\n",
          kProgram,
          display.isEmpty() ? qgetenv("WAYLAND_DISPLAY").constData() : display.constData());
    }
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (opening_display && type != QtFatalMsg) return;
  if (toolkit_handler) toolkit_handler(type, context, text);
}

// SIGTERM, SIGINT, SIGHUP (the session's end) and SIGQUIT end the game as
// its close button does, the recording finished. A broken pipe or a file
// size limit is a write that fails and is reported, not the program's end.
// No call is restarted after them: none waits on past an end signal.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto n = write(signal_pipe[1], &byte, 1);
}

bool catch_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    if (sigaction(sig, &action, nullptr) != 0) return false;
  }
  return true;
}

// The toolkit ends the program with exit() when it loses the display (the X
// connection breaks, as at a logout): the game's last act then runs here.
std::function<void()> at_exit;

void run_at_exit() {
  if (at_exit) std::exchange(at_exit, nullptr)();
}

}  // namespace

namespace zorbin {

namespace {

// A recording to play, checked whole before the window opens and then read
// again as it plays: a line at a time, whatever the file's size.
struct ReplayToPlay {
  std::unique_ptr<ReplayFile> file;
  std::unique_ptr<ScriptReader> script;
  std::uint64_t seed = 0;
};

// Opens and checks the recording `name`; the status to end with when it
// cannot be played.
std::optional<int> open_replay(const std::string& name, ReplayToPlay& replay) {
  std::string error;
  auto file = ReplayFile::open(name, error);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 2;
  }
  OpenedRecording opened = open_recording(*file);
  if (opened.refused) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), opened.refused->c_str());
    return 2;
  }
  if (opened.note) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), opened.note->c_str());
  }
  replay.seed = opened.seed;
  replay.script = std::move(opened.script);
  replay.file = std::move(file);
  return std::nullopt;
}

// The file of --record, made once the window can open, and the sink that
// writes the game's lines into it: a line that cannot be written is said
// at once, the game goes on, the title and the program's status say it.
class Recording {
 public:
  // The status to end with when the file cannot be made.
  std::optional<int> open(const Options& options) {
    std::string error;
    file_ = RecordFile::open(*options.record, options.force, error);
    if (!file_) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return 2;
    }
    return std::nullopt;
  }

  Recorder::Sink sink() {
    if (!file_) return {};
    return [this](std::string_view line) {
      if (file_->write_line(line)) return true;
      report_failure();
      return false;
    };
  }

  // The descriptor that becomes readable when a stream's writer thread
  // finds its reader stopped or gone; -1 for a regular file.
  int failure_fd() const { return file_ ? file_->failure_fd() : -1; }

  // Said once, at once; the game goes on, and the program's status says it.
  void report_failure() {
    if (error_ || !file_ || !file_->failed()) return;
    error_ = file_->error();
    std::fprintf(stderr, "%s: %s\n", kProgram, file_->message().c_str());
    if (host_) host_->recording_failed(*error_);
  }

  // The file flushed to the disk and closed, a failure said as any write's.
  void finish() {
    if (file_ && !file_->finish()) report_failure();
  }

  // The host the sink writes for, told of a failed write (also of one
  // while it was being made).
  void tell(Host& host) {
    host_ = &host;
    if (error_) host.recording_failed(*error_);
  }

  bool failed() const { return error_.has_value(); }

 private:
  std::unique_ptr<RecordFile> file_;
  std::optional<std::string> error_;  // why a line could not be written
  Host* host_ = nullptr;
};

// The toolkit's environment for the game, set before it starts.
void prepare_toolkit() {
  // The game starts no other program: without a session bus of the
  // desktop's, the toolkit's bus client would start one.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }

  // The window repaints small places many times a second. Sent through the
  // X connection they cost less than the shared-memory image, which makes
  // every flush wait for the server before the image may be drawn on again
  // (a round trip and two wake-ups per frame).
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

int window_main(int argc, char** argv) {
  const CommandLine command_line = read_command_line(argc, argv);
  std::fputs(command_line.out.c_str(), stdout);
  std::fputs(command_line.err.c_str(), stderr);
  if (command_line.exit_status) return *command_line.exit_status;
  const Options& options = command_line.options;

  ReplayToPlay replay;
  if (options.replay) {
    if (const auto status = open_replay(*options.replay, replay)) return *status;
  } else {
    replay.seed = seed_from_system();
  }

  // Playing for the table: the server and the player's name and key are
  // checked before the window opens. Without --live nothing here uses the
  // network.
  std::optional<LivePlayer> player;
  if (options.live) {
    std::string why;
    player = live_player(options, why);
    if (!player) {
      std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
      return 2;
    }
  }

  // The recording's file is refused before the window opens when it cannot
  // be written, and made only once the window is open.
  if (options.record) {
    if (const auto error = RecordFile::check(*options.record, options.force)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error->c_str());
      return 2;
    }
  }

  prepare_toolkit();
  display_at_start = std::getenv("DISPLAY");
  toolkit_handler = qInstallMessageHandler(display_message);
  QApplication app(argc, argv);
  opening_display = false;
  qInstallMessageHandler(toolkit_handler);

  // Now that the game can run, the recording's file is made.
  Recording recording;
  if (options.record) {
    if (const auto status = recording.open(options)) return *status;
  }

  // The play for the table outlives the games kept and ends before the
  // toolkit, a game still being sent given up.
  std::unique_ptr<LiveTable> live;
  if (player) live = std::make_unique<LiveTable>(std::move(*player));

  // Every game played is kept in the user's data folder, --record or not;
  // the keeper outlives the host.
  std::string no_store;
  std::optional<GameStore> store = KeptGames::userStore(no_store);
  if (!store) std::fprintf(stderr, "%s: no game is kept: %s\n", kProgram, no_store.c_str());
  KeptGames kept(std::move(store), no_store);

  // The live seed, asked for once the game can run and before it loads.
  if (live) {
    std::string why;
    const auto seed = live->askSeed(why);
    if (!seed) {
      std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
      return 1;
    }
    replay.seed = *seed;
  }

  // The host clock reads 0 as the game loads.
  QElapsedTimer since_load;
  since_load.start();
  Host host(replay.seed, kept.sink(recording.sink()), kWindowPixelOrder);
  kept.attach(host);
  recording.tell(host);
  GameWindow window(host, [&since_load] { return since_load.elapsed(); });
  window.setKeptGames(kept);
  if (live) live->attach(kept, host, &window);
  window.setWholeScales(options.whole_scales);
  std::optional<QSocketNotifier> record_notifier;
  if (recording.failure_fd() >= 0) {
    // A stream whose reader stopped or went is found by its writer's thread.
    record_notifier.emplace(recording.failure_fd(), QSocketNotifier::Read);
    QObject::connect(&*record_notifier, &QSocketNotifier::activated, &window, [&] {
      record_notifier->setEnabled(false);
      recording.report_failure();
      window.advanceToClock();
    });
  }
#ifdef ZORBIN_GAMEPADS
  Gamepads gamepads([&window](const PadState& state) { window.gamepad(state); });
#endif
  if (qEnvironmentVariable("ZORBIN_REPORT_FIRST_FRAME") == QLatin1String("1")) {
    window.setFirstPaintHook([] {
      std::fprintf(stderr, "first-frame-ms %lld\n", ms_since_process_start());
      std::fflush(stderr);
    });
  }

  std::optional<QSocketNotifier> signal_notifier;
  if (catch_signals()) {
    signal_notifier.emplace(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&*signal_notifier, &QSocketNotifier::activated, &window,
                     [&window] { window.closeProgram(); });
  }

  window.showCentred();
  int status = 0;
  if (replay.script) {
    window.playReplay(std::move(replay.script), [&] {
      if (host.replay_state() == ReplayState::FileFailed) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.replay->c_str(),
                     host.replay_failure()->c_str());
        status = 4;
      } else if (const auto& failure = host.replay_failure()) {
        std::fprintf(stderr, "%s: the replay differs from the recording: %s\n", kProgram,
                     failure->c_str());
        status = 3;
      }
    });
  }
  // Lost display: the game is brought up to the clock and the recording
  // finished before the toolkit's exit ends the program.
  at_exit = [&] {
    // The game in play is kept; the window, going, is told nothing.
    kept.setChanged({});
    host.close(since_load.elapsed());
    recording.finish();
  };
  std::atexit(run_at_exit);
  const int loop_status = app.exec();
  at_exit = nullptr;
  host.finish_recording();
  recording.finish();
  if (loop_status != 0) return loop_status;
  if (status != 0) return status;
  return recording.failed() ? 1 : 0;
}

}  // namespace zorbin
