// The game's program: a session of the game and its window.
#include "window/program.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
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
#include "recording/replay.h"
#include "window/game_window.h"
#ifdef ZORBIN_GAMEPADS
#include "window/gamepads.h"
#endif

namespace {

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

constexpr const char* kProgram = "zorbin-remake";

// The options, parsed before the toolkit opens the display so that --help,
// --version and a bad option need none.
// The file names are the bytes the user gave, whatever their encoding.
struct Options {
  std::optional<std::string> record, replay;
  bool force = false;
  bool whole_scales = false;
};

// The last value of the option --NAME on the command line as the toolkit's
// parser reads it (--NAME VALUE or --NAME=VALUE, options up to "--"), as
// the bytes of argv.
std::optional<std::string> raw_value(int argc, char** argv, std::string_view name) {
  std::optional<std::string> value;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--") break;
    if (a.size() < 3 || a.substr(0, 2) != "--") continue;
    const std::string_view option = a.substr(2);
    const auto eq = option.find('=');
    const std::string_view key = option.substr(0, eq);
    const bool takes_value = key == "record" || key == "replay";
    if (eq == std::string_view::npos && takes_value && k + 1 < argc) {
      if (key == name) value = argv[k + 1];
      ++k;
    } else if (eq != std::string_view::npos && key == name) {
      value = std::string(option.substr(eq + 1));
    }
  }
  return value;
}

// Parses the command line; returns the exit status when the program is to
// end at once.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
  QStringList args;
  for (int k = 0; k < argc; ++k) args << QString::fromLocal8Bit(argv[k]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "An arcade platform game for one player: walk, climb and jump over five girder\n"
      "floors, collect the houses, keep clear of the mines, the holes, the lift and the\n"
      "creatures. F2 starts a game; the arrow keys walk and climb, Down crouches, Space\n"
      "jumps."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption record(
      QStringLiteral("record"),
      QStringLiteral("Record the game into FILE, a zorbin-sim script that replays it."),
      QStringLiteral("FILE"));
  const QCommandLineOption force(QStringLiteral("force"),
                                 QStringLiteral("Let --record overwrite an existing FILE."));
  const QCommandLineOption replay(
      QStringLiteral("replay"),
      QStringLiteral("Play the recording FILE in the window; then the game is yours."),
      QStringLiteral("FILE"));
  const QCommandLineOption whole_scales(
      QStringLiteral("whole-scales"),
      QStringLiteral("Scale the playfield by whole numbers only (1x, 2x, ...), centred on black,\n"
                     "rather than filling the window with sharp pixels in between."));
  parser.addOptions({help, version, record, force, replay, whole_scales});
  // Without an application object the toolkit does not know the program's name.
  const QString help_text =
      parser.helpText().replace(QStringLiteral("<executable_name>"), QLatin1String(kProgram));
  const auto usage_error = [&](const QString& what) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, qPrintable(what), qPrintable(help_text));
    return 2;
  };
  if (!parser.parse(args)) return usage_error(parser.errorText());
  if (parser.isSet(help)) {
    std::fputs(qPrintable(help_text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kProgram, ZORBIN_VERSION);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
  }
  if (parser.isSet(record)) options.record = raw_value(argc, argv, "record");
  if (parser.isSet(replay)) options.replay = raw_value(argc, argv, "replay");
  options.force = parser.isSet(force);
  options.whole_scales = parser.isSet(whole_scales);
  if (options.force && !options.record) {
    return usage_error(QStringLiteral("--force goes with --record"));
  }
  return std::nullopt;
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

int window_main(int argc, char** argv) {
  Options options;
  if (const auto status = parse_options(argc, argv, options)) return *status;
  std::unique_ptr<ReplayFile> replay_file;

  // A replay is checked whole before the window opens, then read again as
  // it plays: a line at a time, whatever the file's size.
  std::unique_ptr<ScriptReader> script;
  std::uint64_t seed = 0;
  if (options.replay) {
    const std::string& name = *options.replay;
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
    seed = opened.seed;
    script = std::move(opened.script);
    replay_file = std::move(file);
  } else {
    seed = seed_from_system();
  }

  // The recording's file is refused before the window opens when it cannot
  // be written, and made only once the window is open.
  if (options.record) {
    if (const auto error = RecordFile::check(*options.record, options.force)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error->c_str());
      return 2;
    }
  }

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

  display_at_start = std::getenv("DISPLAY");
  toolkit_handler = qInstallMessageHandler(display_message);
  QApplication app(argc, argv);
  opening_display = false;
  qInstallMessageHandler(toolkit_handler);

  // Now that the game can run, the recording's file is made.
  std::unique_ptr<RecordFile> record;
  std::optional<std::string> record_error;  // why a line could not be written
  Host* recording_host = nullptr;
  Recorder::Sink write_record;
  // Said once, at once; the game goes on, and the program's status says it.
  const auto report_record_failure = [&] {
    if (record_error || !record->failed()) return;
    record_error = record->error();
    std::fprintf(stderr, "%s: %s\n", kProgram, record->message().c_str());
    if (recording_host) recording_host->recording_failed(*record_error);
  };
  const auto finish_record = [&] {
    if (record && !record->finish()) report_record_failure();
  };
  if (options.record) {
    std::string error;
    record = RecordFile::open(*options.record, options.force, error);
    if (!record) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return 2;
    }
    write_record = [&](std::string_view line) {
      if (record->write_line(line)) return true;
      report_record_failure();
      return false;
    };
  }

  // The host clock reads 0 as the game loads.
  QElapsedTimer since_load;
  since_load.start();
  Host host(seed, std::move(write_record), kWindowPixelOrder);
  recording_host = &host;
  if (record_error) host.recording_failed(*record_error);
  GameWindow window(host, [&since_load] { return since_load.elapsed(); });
  window.setWholeScales(options.whole_scales);
  std::optional<QSocketNotifier> record_notifier;
  if (record && record->failure_fd() >= 0) {
    // A stream whose reader stopped or went is found by its writer's thread.
    record_notifier.emplace(record->failure_fd(), QSocketNotifier::Read);
    QObject::connect(&*record_notifier, &QSocketNotifier::activated, &window, [&] {
      record_notifier->setEnabled(false);
      report_record_failure();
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
  if (script) {
    window.playReplay(std::move(script), [&] {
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
    host.close(since_load.elapsed());
    finish_record();
  };
  std::atexit(run_at_exit);
  const int loop_status = app.exec();
  at_exit = nullptr;
  host.finish_recording();
  finish_record();
  if (loop_status != 0) return loop_status;
  if (status != 0) return status;
  return record_error ? 1 : 0;
}

}  // namespace zorbin
