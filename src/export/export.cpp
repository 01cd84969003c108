/*
 * Replays a recording through a Host with no window and feeds the changing pictures to an encoder.
 * export_main parses the command line into Options and hands them to run, which opens the
 * recording, creates the output and encoder, steps silently to the start time, then goes from wake
 * to wake. Picture redraws after a step that left damage, and only a picture that differs reaches
 * the encoder, stamped with milliseconds since the start. The output is committed last, so an
 * early return leaves its removal to OutputFile's destructor.
 */
#include "export/export.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoder.h"
#include "export/output_file.h"
#include "host/host.h"
#include "recording/files.h"
#include "recording/open_recording.h"
#include "window/game_window.h"
#include "window/label_painter.h"

namespace zorbin {

namespace {

constexpr const char* kProgram = "zorbin-export";
constexpr int kMaxScale = 8;
// The longest export, as long as the longest recording the checker takes.
constexpr std::int64_t kMaxExportMs = std::int64_t{24} * 60 * 60 * 1000;

// Printed through data(), which works because the view covers a whole string literal with its
// ending null. The limits and defaults are spelled out by hand here, so they must change together
// with kMaxScale, the --fps limit in parse and the defaults in Options.
constexpr std::string_view kUsage =
    "usage: zorbin-export [OPTIONS] RECORDING OUT\n"
    "Makes a recording of Zorbin Remake into a moving picture, each frame what the\n"
    "game's window shows at that moment of the game. The format is OUT's:\n"
    "  .webp  lossless animated WebP, a frame for every change of the picture with\n"
    "         its exact duration\n"
    "  .webm  VP9 video at a fixed rate of frames, for long games\n"
    "Options:\n"
    "  --scale N   N screen pixels to a playfield pixel, 1 to 8 (default 1), sharp\n"
    "  --from MS   start at MS milliseconds of the game's clock (default 0)\n"
    "  --to MS     end at MS milliseconds of the game's clock (default: its end)\n"
    "  --fps N     frames a second of a WebM, 1 to 120 (default 60)\n"
    "  --force     write over OUT when it exists\n"
    "  --help      show this and end\n"
    "  --version   show the version and end\n"
    "Exit status: 0 written, 1 the export failed (nothing is left at OUT),\n"
    "2 a bad command line, or a recording that is refused or does not replay.\n";

enum class Format { Webp, Webm };

// Filled by parse; a field whose option is not given keeps the default here.
struct Options {
  std::string recording, out;
  Format format = Format::Webp;
  int scale = 1;
  std::int64_t from = 0;
  // Unset means until the replay ends, which run caps at kMaxExportMs after `from`.
  std::optional<std::int64_t> to;
  int fps = 60;
  bool force = false;
};

// Only `s` is lowered, so `tail` must already be in lower case: "GAME.WEBP" matches ".webp".
bool ends_with(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  const std::string_view end = s.substr(s.size() - tail.size());
  return std::equal(end.begin(), end.end(), tail.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// The whole text must be the number: "60s" stops at the s and is refused, as are an empty text, a
// leading plus or space, and a value too large for 64 bits.
std::optional<std::int64_t> number(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || n < low || n > high) return {};
  return n;
}

// The options, or the status to end with at once.
std::optional<int> parse(int argc, char** argv, Options& o) {
  std::vector<std::string_view> files;
  const auto bad = [](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, why.c_str(), kUsage.data());
    return 2;
  };
  // Arguments are taken in order, so --help or --version ends the program before later ones are
  // looked at, while an earlier mistake is reported first.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage.data(), stdout);
      // Flushing here brings a failed write, such as to a full disk, into the exit status.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (a == "--version") {
      std::printf("%s %s\n", kProgram, ZORBIN_VERSION);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (a == "--force") {
      o.force = true;
      continue;
    }
    if (a == "--scale" || a == "--from" || a == "--to" || a == "--fps") {
      // The next argument is taken as the value whatever it looks like, so "--from -5" fails the
      // range check and is not called an unknown option.
      if (i + 1 >= argc) return bad(std::string(a) + " needs a number");
      const std::string_view v = argv[++i];
      const bool count = a == "--scale" || a == "--fps";
      const std::int64_t high = a == "--scale" ? kMaxScale : a == "--fps" ? 120 : kMaxExportMs;
      const auto n = number(v, count ? 1 : 0, high);
      if (!n) {
        return bad(std::string(a) + " takes a whole number from " + (count ? "1" : "0") + " to " +
                   std::to_string(high) + ", not '" + std::string(v) + "'");
      }
      if (a == "--scale") o.scale = static_cast<int>(*n);
      if (a == "--from") o.from = *n;
      if (a == "--to") o.to = *n;
      if (a == "--fps") o.fps = static_cast<int>(*n);
      continue;
    }
    // A lone "-" passes as a file name.
    if (a.size() > 1 && a[0] == '-') return bad("unknown option " + std::string(a));
    files.push_back(a);
  }
  if (files.size() != 2) return bad("give a RECORDING and an OUT");
  o.recording = files[0];
  o.out = files[1];
  if (ends_with(o.out, ".webp")) {
    o.format = Format::Webp;
  } else if (ends_with(o.out, ".webm")) {
    o.format = Format::Webm;
  } else {
    return bad(o.out + ": the name must end in .webp or .webm");
  }
  // Equal times are refused too, since the export would have no length.
  if (o.to && *o.to <= o.from) return bad("--to must come after --from");
  return std::nullopt;
}

// The recording opened to replay, as the window opens it.
struct Opened {
  // Held by pointer so that the file keeps its address when an Opened is moved, and declared first
  // so that it outlives the recording made from it.
  std::unique_ptr<ReplayFile> file;
  OpenedRecording recording;
};

// Prints the reason itself when it returns nothing. run opens the recording twice on a terminal
// and passes say_note as false the first time, so the note appears once.
std::optional<Opened> open(const std::string& name, bool say_note) {
  std::string error;
  Opened o;
  o.file = ReplayFile::open(name, error);
  if (!o.file) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return std::nullopt;
  }
  o.recording = open_recording(*o.file);
  if (o.recording.refused) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), o.recording.refused->c_str());
    return std::nullopt;
  }
  if (say_note && o.recording.note) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), o.recording.note->c_str());
  }
  return o;
}

// Steps `host` from wake to wake, as the window's timer does, up to
// `until` or the end of its replay; false once the replay is over.
bool step(Host& host, std::int64_t& now) {
  // True means a step was made, even if that step ended the replay, so callers look at
  // replay_state() again before using the result.
  if (host.replay_state() != ReplayState::Playing) return false;
  const auto wake = host.next_wake();
  if (!wake) return false;
  // A wake that is already past must not turn the clock back.
  now = std::max(now, *wake);
  host.advance_to(now);
  return true;
}

// Where the replay of `opened` ends on the game's clock, the frames left
// undrawn: the progress bar's whole.
std::optional<std::int64_t> replay_end(Opened& opened) {
  Host host(opened.recording.seed);
  // The script is moved out, so `opened` cannot be played again; run opens the recording anew for
  // the export itself.
  host.play(std::move(opened.recording.script), 0);
  std::int64_t now = 0;
  while (step(host, now)) {
  }
  // A replay that broke off has no usable end. Nothing is reported here, because the export's own
  // pass meets the failure and prints it.
  if (host.replay_state() != ReplayState::Played) return std::nullopt;
  return now;
}

// The bar on standard error, once the export has run a second, when
// standard error is a terminal.
class Progress {
 public:
  Progress(std::int64_t from, std::optional<std::int64_t> to) : from_(from), to_(to) {}
  void at(std::int64_t ms) {
    // With no known end there is no whole to measure against, so no bar is shown.
    if (!to_) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Called after every step, but draws at most ten times a second.
    if (elapsed < 1.0 || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double done =
        std::clamp(static_cast<double>(ms - from_) / static_cast<double>(*to_ - from_), 0.0, 1.0);
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(done * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    // Assumes the rest goes at the speed so far: 10 s for a quarter done gives 10 * 0.75 / 0.25 =
    // 30 s left. The 0.5 rounds to the nearest second, and done at 0 would divide by zero.
    const auto left = static_cast<long>(done > 0 ? elapsed * (1 - done) / done + 0.5 : 0);
    std::fprintf(stderr, "\r%s: [%s] %3d%%  %ld:%02ld left ", kProgram, bar.c_str(),
                 static_cast<int>(done * 100), left / 60, left % 60);
    shown_ = true;
  }
  ~Progress() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  std::int64_t from_;
  std::optional<std::int64_t> to_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
  bool shown_ = false;
};

// What the window shows: the host's frame at the scale, the labels over it.
class Picture {
 public:
  explicit Picture(int scale)
      : scale_(scale),
        image_(Frame::kWidth * scale, Frame::kHeight * scale, QImage::Format_RGB32),
        last_(image_.size(), QImage::Format_RGB32) {
    last_.fill(Qt::transparent);  // alpha 0: no picture is the same as it
  }
  // Draws the host's picture; true when it differs from the last one drawn.
  bool draw(Host& host) {
    // The picture drawn last becomes the one to compare with, and the older buffer is reused. Its
    // old content does not matter, since the loop below covers every row.
    std::swap(image_, last_);
    const std::uint8_t* pixels = host.frame().pixels();
    const auto line = static_cast<std::size_t>(Frame::kWidth) * 4;
    for (int y = 0; y < Frame::kHeight; ++y) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(pixels + y * Frame::kBytesPerLine);
      for (int dy = 0; dy < scale_; ++dy) {
        auto* to = reinterpret_cast<std::uint32_t*>(image_.scanLine(y * scale_ + dy));
        if (scale_ == 1) {
          std::memcpy(to, from, line);
        } else {
          // At scale 3, source pixel 5 fills target pixels 15 to 17, and the dy loop repeats the
          // row three times.
          for (int x = 0; x < Frame::kWidth; ++x)
            std::fill_n(to + static_cast<std::ptrdiff_t>(x) * scale_, scale_, from[x]);
        }
      }
    }
    QPainter p(&image_);
    // Labels are placed in playfield units and enlarged by the painter, so their letters are drawn
    // at the final size, not as blown-up pixels.
    p.scale(scale_, scale_);
    paint_labels(p, host.labels(kPlayfieldRect, 1.0), QRegion(0, 0, Frame::kWidth, Frame::kHeight),
                 fonts_);
    p.end();
    return image_ != last_;
  }
  const QImage& image() const { return image_; }

 private:
  int scale_;
  QImage image_, last_;
  LabelFonts fonts_;
};

int run(const Options& o) {
  std::optional<std::int64_t> end = o.to;
  // Only the progress bar needs the end beforehand, so the extra replay is skipped when standard
  // error is not a terminal.
  if (isatty(STDERR_FILENO)) {
    auto first = open(o.recording, false);
    if (!first) return 2;
    if (const auto e = replay_end(*first)) end = end ? std::min(*end, *e) : *e;
  }
  // Opened before the output is created, so a refused recording never touches the output's folder.
  auto opened = open(o.recording, true);
  if (!opened) return 2;

  std::string error;
  auto out = OutputFile::create(o.out, o.force, error);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  const int width = Frame::kWidth * o.scale, height = Frame::kHeight * o.scale;
  // Declared after `out`, so it is destroyed first, while the file it writes to still exists.
  std::unique_ptr<Encoder> encoder;
  if (o.format == Format::Webp) encoder = webp_encoder(width, height, *out, error);
  if (o.format == Format::Webm) encoder = webm_encoder(width, height, o.fps, *out, error);
  if (!encoder) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }

  Host host(opened->recording.seed, {}, kWindowPixelOrder);
  host.play(std::move(opened->recording.script), 0);
  std::int64_t now = 0;
  bool playing = true;
  // Brings the game to exactly `from` without drawing. With --from 1000 and wakes at 990 and 1010,
  // it steps to 990 and then advances to 1000, not 1010.
  while (playing && now < o.from) {
    const auto wake = host.next_wake();
    if (host.replay_state() != ReplayState::Playing || !wake) {
      playing = false;
    } else if (*wake >= o.from) {
      now = o.from;
      host.advance_to(now);
    } else {
      playing = step(host, now);
    }
  }
  const auto failed = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    return 1;
  };
  // Separates a replay that went wrong from one that simply ended. It is checked after the seek
  // and again after the main loop, before anything is committed.
  const auto replay_failed = [&]() -> std::optional<int> {
    const ReplayState s = host.replay_state();
    if (s != ReplayState::Differs && s != ReplayState::FileFailed) return std::nullopt;
    std::fprintf(stderr, "%s: %s: the replay %s: %s\n", kProgram, o.recording.c_str(),
                 s == ReplayState::Differs ? "differs" : "failed", host.replay_failure()->c_str());
    return 2;
  };
  if (auto status = replay_failed()) return *status;
  // A game that ends exactly at `from` is refused as well, as nothing would be left to show.
  if (now < o.from || host.replay_state() != ReplayState::Playing) {
    std::fprintf(stderr, "%s: %s: the game ends at %lld ms, not after --from %lld\n", kProgram,
                 o.recording.c_str(), static_cast<long long>(now), static_cast<long long>(o.from));
    return 2;
  }

  Progress progress(o.from, end);
  Picture picture(o.scale);
  host.take_damage();
  // The result is ignored: the first picture is added at time 0 whatever it holds.
  picture.draw(host);
  if (!encoder->add(picture.image(), 0, error)) return failed(error);
  const std::int64_t to = o.to.value_or(o.from + kMaxExportMs);
  while (true) {
    const auto wake = host.next_wake();
    if (host.replay_state() != ReplayState::Playing || !wake) break;
    // A change due exactly at `to` is left out, as it would last no time; the picture before it
    // lasts until `to`.
    if (*wake >= to) {
      now = to;
      break;
    }
    step(host, now);
    if (host.replay_state() != ReplayState::Playing) break;
    // Damage says something was redrawn, not that it looks different, so draw still compares the
    // pixels. A repeated picture is not added, and the one before it simply lasts longer.
    if (!host.take_damage().empty() && picture.draw(host)) {
      if (!encoder->add(picture.image(), now - o.from, error)) return failed(error);
    }
    progress.at(now);
  }
  if (auto status = replay_failed()) return *status;
  // The last picture's duration and the encoder's closing data must be in the file before commit
  // renames it.
  if (!encoder->finish(now - o.from, error) || !out->commit(error)) return failed(error);
  return 0;
}

}  // namespace

int export_main(int argc, char** argv) {
  Options options;
  if (const auto status = parse(argc, argv, options)) return *status;
  // No display is needed: the pictures are drawn into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt gets only the program's name, so it cannot take any of the exporter's options as its own.
  // QGuiApplication keeps references to both variables, so they must outlive it.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QGuiApplication app(qt_argc, qt_argv);
  return run(options);
}

}  // namespace zorbin
