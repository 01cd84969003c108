// The game in a web page: the page's script hands the browser's events to
// the host with the host clock (milliseconds of performance.now() since the
// game started) and the source they came from, and reads back what to show:
// the host's frame of the pictures (650 x 505 RGBA, which the page copies
// to its canvas where it changed), the labels to draw over it at the
// screen's own resolution, the menu's state, the title and the next wake.
//
// Every game is recorded as it is played: the page can hand out the
// recording of the game so far, a zorbin-sim script that replays it. A
// recording opened in the page is played at its own pace on a new program
// run, as the window's --replay does; then the game is the player's.
//
// Each game played live (not a watched replay) is handed to the page at its
// end by the host's keeper of games (host/game_keeper.h): the run's
// recording up to that game's end with its closing lines, and the game's
// own score, section and length, for the page to keep in the browser.
//
// A recording can also be replayed apart (zw_apart_*), on a host of its own
// that the page steps a little at a time, reading its frame and labels to
// make an animation of it, while the game in play goes on untouched.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/game_keeper.h"
#include "host/host.h"
#include "host/scale.h"
#include "recording/open_recording.h"
#include "recording/replay.h"
#include "web/page_interface.h"

namespace zorbin {
namespace {

using page::DamageOut;
using page::LabelOut;
using page::PlaceOut;

std::int32_t address(const void* p) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// What the page reads of a host to show it, laid out in the records it
// reads (page_interface.h): where the frame changed, the labels.
class Shown {
 public:
  // The places where the frame changed; returns how many (at damage()).
  int take_damage(Host& host) {
    damage_.clear();
    for (const PixelRect& r : host.take_damage()) {
      damage_.push_back({r.x, r.y, r.width, r.height});
    }
    return static_cast<int>(damage_.size());
  }
  const DamageOut* damage() const { return damage_.data(); }

  // The visible labels in drawing order, their faces for `scale` device
  // pixels a playfield pixel; returns how many (at labels()).
  int list_labels(Host& host, double scale) {
    labels_.clear();
    for (const LabelView& l : host.labels(kPlayfieldRect, scale)) {
      labels_.push_back({l.box.x, l.box.y, l.box.width, l.box.height,
                         (l.colour.r << 16) | (l.colour.g << 8) | l.colour.b,
                         static_cast<float>(l.font_pixels), l.weight, l.italic,
                         address(l.caption.data()), static_cast<std::int32_t>(l.caption.size())});
    }
    return static_cast<int>(labels_.size());
  }
  const LabelOut* labels() const { return labels_.data(); }

 private:
  std::vector<DamageOut> damage_;
  std::vector<LabelOut> labels_;
};

// A program run of the page: the host, and the recording it writes.
class WebGame {
 public:
  explicit WebGame(std::uint64_t seed)
      : keeper_([this](FinishedGame g) { finished_.push_back(std::move(g)); }),
        lines_(keeper_.sink([this](std::string_view line) {
          text_.append(line);
          text_.push_back('\n');
          return true;
        })),
        host_(seed, [this](std::string_view line) {
          // The closing lines of the game so far go aside; every other line
          // through the keeper of games into the recording.
          if (tail_) {
            tail_->append(line);
            tail_->push_back('\n');
            return true;
          }
          return lines_(line);
        }) {
    keeper_.attach(host_);
  }
  WebGame(const WebGame&) = delete;
  WebGame& operator=(const WebGame&) = delete;

  // The games that ended and the page has not taken yet, oldest first.
  std::deque<FinishedGame>& finished() { return finished_; }

  Host& host() { return host_; }

  // The game so far as a script: the lines up to now, then the wait to now,
  // the record as it stands and, after Exit, `menu exit`.
  std::string recording() {
    if (host_.ended()) return text_;
    std::string tail;
    tail_ = &tail;
    host_.write_recording_end();
    tail_ = nullptr;
    return text_ + tail;
  }

  // What the page shows of it.
  int take_damage() { return shown_.take_damage(host_); }
  const DamageOut* damage() const { return shown_.damage(); }
  int list_labels(double scale) { return shown_.list_labels(host_, scale); }
  const LabelOut* labels() const { return shown_.labels(); }

 private:
  std::string text_;             // the recording's lines so far
  std::string* tail_ = nullptr;  // while taking the closing lines: where they go
  std::deque<FinishedGame> finished_;
  GameKeeper keeper_;
  Recorder::Sink lines_;  // the keeper's sink, which passes each line on to text_
  Host host_;
  Shown shown_;
};

std::unique_ptr<WebGame> game;

// A recording replayed apart from the game in play, for an animation of
// it: a host of its own made at the recording's seed, stepped from wake to
// wake as zorbin-export steps it, its frame and labels for the page to draw.
// The game in play is not touched.
class Replayed {
 public:
  explicit Replayed(OpenedRecording opened) : host_(opened.seed) {
    host_.play(std::move(opened.script), 0);
  }
  Replayed(const Replayed&) = delete;
  Replayed& operator=(const Replayed&) = delete;

  // Steps to the next wake; false, the step not taken or its picture not
  // to show, once the replay is over.
  bool step() {
    if (host_.replay_state() != ReplayState::Playing) return false;
    const auto wake = host_.next_wake();
    if (!wake) return false;
    now_ = std::max(now_, *wake);
    host_.advance_to(now_);
    return host_.replay_state() == ReplayState::Playing;
  }
  std::int64_t now() const { return now_; }

  Host& host() { return host_; }
  Shown& shown() { return shown_; }

 private:
  Host host_;
  Shown shown_;
  std::int64_t now_ = 0;
};

std::unique_ptr<Replayed> replayed;
// Text between the page and the game: a recording either way, a message.
std::string text;
// The summary of the finished game the page took last.
GameSummary finished;

// The host clock comes as a double from the page; whole milliseconds here.
std::int64_t ms(double host_ms) { return host_ms > 0 ? static_cast<std::int64_t>(host_ms) : 0; }

// A source of keys as the page names it (ZorbinSources), or nothing.
bool source_of(int k, InputSource& source) {
  if (k < 0 || k >= static_cast<int>(kInputSources.size())) return false;
  source = static_cast<InputSource>(k);
  return true;
}

// Opens the recording in the text buffer and hands it to `use`. Returns 1,
// or 0 with the reason in the text buffer when it is no recording to play.
template <class Use>
int open_text_recording(Use use) {
  try {
    zorbin::RecordingText recording(std::exchange(text, std::string()));
    zorbin::OpenedRecording opened = zorbin::open_recording(recording);
    if (opened.refused) {
      text = *opened.refused;
      return 0;
    }
    use(std::move(opened));
    return 1;
  } catch (const std::bad_alloc&) {
    text = "there is not enough memory to play it";
  } catch (const std::exception& e) {
    text = e.what();
  }
  return 0;
}

}  // namespace
}  // namespace zorbin

using zorbin::game;
using zorbin::ms;
using zorbin::open_text_recording;
using zorbin::replayed;
using zorbin::text;

extern "C" {

// A new program run: the form loads at host clock 0 with the random source
// at the seed (two 32-bit halves).
EMSCRIPTEN_KEEPALIVE void zw_start(std::uint32_t seed_low, std::uint32_t seed_high) {
  game.reset();
  game = std::make_unique<zorbin::WebGame>((std::uint64_t{seed_high} << 32) | seed_low);
}

EMSCRIPTEN_KEEPALIVE void zw_advance(double host_ms) {
  if (game) game->host().advance_to(ms(host_ms));
}

// A key pressed or let go by a source of keys (ZorbinSources).
EMSCRIPTEN_KEEPALIVE void zw_key_down(int source, int code, double host_ms) {
  zorbin::InputSource s;
  if (game && zorbin::source_of(source, s)) game->host().key_down(s, code, ms(host_ms));
}

EMSCRIPTEN_KEEPALIVE void zw_key_up(int source, int code, double host_ms) {
  zorbin::InputSource s;
  if (game && zorbin::source_of(source, s)) game->host().key_up(s, code, ms(host_ms));
}

// The page's gamepads as it read them (any pad's d-pad, bottom face button,
// Start and Back, the left stick leaning furthest; all at rest once none is
// connected): the host makes them keys and the pause. 1 when a key went
// down or up or the pause came or went.
EMSCRIPTEN_KEEPALIVE int zw_pad(int up, int down, int left, int right, int south, int start,
                                int back, double stick_x, double stick_y, double host_ms) {
  if (!game) return 0;
  zorbin::PadState s;
  s.up = up != 0;
  s.down = down != 0;
  s.left = left != 0;
  s.right = right != 0;
  s.south = south != 0;
  s.start = start != 0;
  s.back = back != 0;
  s.stick_x = stick_x;
  s.stick_y = stick_y;
  return game->host().pad(s, ms(host_ms)) ? 1 : 0;
}

// A press of a pause key of a source (ZorbinSources): pauses or goes on.
EMSCRIPTEN_KEEPALIVE void zw_toggle_pause(int source, double host_ms) {
  zorbin::InputSource s;
  if (game && zorbin::source_of(source, s)) game->host().toggle_pause(s, ms(host_ms));
}

// The page went out of sight: the game pauses, as if the source's pause key
// were pressed, and stays paused when it is seen again.
EMSCRIPTEN_KEEPALIVE void zw_pause(int source, double host_ms) {
  zorbin::InputSource s;
  if (game && zorbin::source_of(source, s)) game->host().pause(s, ms(host_ms));
}

// The page lost the focus.
EMSCRIPTEN_KEEPALIVE void zw_focus_lost(double host_ms) {
  if (game) game->host().focus_lost(ms(host_ms));
}

// A command of the menu (page_interface.h's kMenuNames).
EMSCRIPTEN_KEEPALIVE void zw_menu(int command, double host_ms) {
  if (!game || command < 0 || command >= static_cast<int>(std::size(zorbin::page::kMenuNames))) {
    return;
  }
  game->host().menu(static_cast<zorbin::MenuCommand>(command), ms(host_ms));
}

// The program's state as page_interface.h's status bits say: ended, the
// menu's items enabled, the replay's state, paused.
EMSCRIPTEN_KEEPALIVE int zw_status() {
  if (!game) return zorbin::page::kStatusEnded;
  const zorbin::Host& host = game->host();
  return zorbin::page::status_bits(host.ended(), host.menu_state(), host.replay_state(),
                                   host.paused());
}

// When the page must wake next (host clock), or -1 while nothing is due.
EMSCRIPTEN_KEEPALIVE double zw_next_wake() {
  const auto next = game ? game->host().next_wake() : std::nullopt;
  return next ? static_cast<double>(*next) : -1.0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zw_frame() {
  return game ? game->host().frame().pixels() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zw_take_damage() { return game ? game->take_damage() : 0; }
EMSCRIPTEN_KEEPALIVE const void* zw_damage() { return game ? game->damage() : nullptr; }
// The labels with their faces for `scale` device pixels a playfield pixel.
EMSCRIPTEN_KEEPALIVE int zw_list_labels(double scale) {
  return game ? game->list_labels(scale) : 0;
}
EMSCRIPTEN_KEEPALIVE const void* zw_labels() { return game ? game->labels() : nullptr; }

// Where the playfield goes in an area of width x height device pixels, by
// the host's one rule (a PlaceOut).
EMSCRIPTEN_KEEPALIVE const void* zw_place(int width, int height, int whole_only) {
  static zorbin::page::PlaceOut out;
  const zorbin::Placement p = zorbin::place_playfield(width, height, whole_only != 0);
  out = {static_cast<double>(p.x),
         static_cast<double>(p.y),
         static_cast<double>(p.width),
         static_cast<double>(p.height),
         p.whole ? 1.0 : 0.0,
         static_cast<double>(p.upscale),
         p.scale};
  return &out;
}

// The text buffer: the page writes `length` bytes at zw_text(length), or
// reads zw_text_length() bytes at zw_text_at().
EMSCRIPTEN_KEEPALIVE char* zw_text(int length) {
  text.assign(static_cast<std::size_t>(std::max(length, 0)), '\0');
  return text.data();
}
EMSCRIPTEN_KEEPALIVE char* zw_text_at() { return text.data(); }
EMSCRIPTEN_KEEPALIVE int zw_text_length() { return static_cast<int>(text.size()); }

// The recording of the game so far into the text buffer; returns its length.
EMSCRIPTEN_KEEPALIVE int zw_recording(double host_ms) {
  if (!game) return 0;
  game->host().advance_to(ms(host_ms));
  text = game->recording();
  return zw_text_length();
}

// Plays the recording in the text buffer on a new program run. Returns 1,
// or 0 with the reason in the text buffer when it is no recording to play.
EMSCRIPTEN_KEEPALIVE int zw_replay() {
  return open_text_recording([](zorbin::OpenedRecording opened) {
    game.reset();
    game = std::make_unique<zorbin::WebGame>(opened.seed);
    game->host().play(std::move(opened.script), 0);
  });
}

// The page's title (the game's name, and what went wrong in a replay) into
// the text buffer; returns its length.
EMSCRIPTEN_KEEPALIVE int zw_title() {
  text = game ? game->host().title() : std::string("Zorbin Remake");
  return zw_text_length();
}

// Why the replay stopped short ("line N: expected ..."), into the text buffer.
EMSCRIPTEN_KEEPALIVE int zw_replay_failure() {
  const auto* failure = game ? &game->host().replay_failure() : nullptr;
  text = failure && *failure ? **failure : std::string();
  return zw_text_length();
}

// The finished games the page keeps: how many wait, oldest first.
EMSCRIPTEN_KEEPALIVE int zw_finished_count() {
  return game ? static_cast<int>(game->finished().size()) : 0;
}

// The oldest finished game waiting, taken: its recording into the text
// buffer and its summary (zw_finished_*); returns the recording's length,
// or -1 with why it could not be kept in the text buffer.
EMSCRIPTEN_KEEPALIVE int zw_finished_take() {
  if (!game || game->finished().empty()) return -1;
  zorbin::FinishedGame g = std::move(game->finished().front());
  game->finished().pop_front();
  zorbin::finished = g.summary;
  if (g.not_kept) {
    text = std::move(*g.not_kept);
    return -1;
  }
  text = std::move(g.recording);
  return zw_text_length();
}

// The summary of the game zw_finished_take took, from the game itself.
EMSCRIPTEN_KEEPALIVE double zw_finished_ended() {
  return static_cast<double>(zorbin::finished.ended_ms);
}
EMSCRIPTEN_KEEPALIVE int zw_finished_score() { return zorbin::finished.score; }
EMSCRIPTEN_KEEPALIVE int zw_finished_section() { return zorbin::finished.section; }
EMSCRIPTEN_KEEPALIVE double zw_finished_length() {
  return static_cast<double>(zorbin::finished.length_ms);
}

// The page goes (its tab closed, another page loaded): the host closes, so
// a game in play ends and is handed over.
EMSCRIPTEN_KEEPALIVE void zw_close(double host_ms) {
  if (game && !game->host().ended()) game->host().close(ms(host_ms));
}

// --- A recording replayed apart, for an animation of it ---

// Opens the recording in the text buffer to replay apart from the game in
// play, at its host clock 0. Returns 1, or 0 with the reason in the text
// buffer when it is no recording to play.
EMSCRIPTEN_KEEPALIVE int zw_apart_open() {
  replayed.reset();
  return open_text_recording([](zorbin::OpenedRecording opened) {
    replayed = std::make_unique<zorbin::Replayed>(std::move(opened));
  });
}

// Steps the replay to its next wake: 1 when it plays on (its picture then
// to show), 0 once it is over.
EMSCRIPTEN_KEEPALIVE int zw_apart_step() { return replayed && replayed->step() ? 1 : 0; }
// Its host clock, and its replay's state (ZorbinReplay).
EMSCRIPTEN_KEEPALIVE double zw_apart_now() {
  return replayed ? static_cast<double>(replayed->now()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE int zw_apart_state() {
  return replayed ? static_cast<int>(replayed->host().replay_state()) : 0;
}
// Why it stopped short, into the text buffer.
EMSCRIPTEN_KEEPALIVE int zw_apart_failure() {
  const auto* failure = replayed ? &replayed->host().replay_failure() : nullptr;
  text = failure && *failure ? **failure : std::string();
  return zw_text_length();
}
// Its frame, the places where it changed and its labels, as the game's.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zw_apart_frame() {
  return replayed ? replayed->host().frame().pixels() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zw_apart_take_damage() {
  return replayed ? replayed->shown().take_damage(replayed->host()) : 0;
}
EMSCRIPTEN_KEEPALIVE const void* zw_apart_damage() {
  return replayed ? replayed->shown().damage() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zw_apart_list_labels(double scale) {
  return replayed ? replayed->shown().list_labels(replayed->host(), scale) : 0;
}
EMSCRIPTEN_KEEPALIVE const void* zw_apart_labels() {
  return replayed ? replayed->shown().labels() : nullptr;
}
// The replay apart goes, and its memory with it.
EMSCRIPTEN_KEEPALIVE void zw_apart_close() { replayed.reset(); }

}  // extern "C"
