// What every front end does around the session, written once: the sources
// of keys, each holding its own, and the keyboard's repeat for those that
// have none; F2 as Start; a recording played at its own pace, deaf to the
// player but for Exit, and then live play; the pause; the recording of the
// game; the frame of the pictures and the labels to draw over it.
//
// A front end is then a key map, a blit and a timer: it hands its events in
// with the host clock (milliseconds since the host was made), draws the
// frame where take_damage() says and the labels over it, shows the menu and
// the title, and arms one timer at next_wake().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame.h"
#include "host/gamepad.h"
#include "host/input.h"
#include "recording/replay.h"
#include "session/session.h"

namespace zorbin {

enum class ReplayState : std::uint8_t {
  None,     // no recording was played
  Playing,  // a recording plays: only Exit reaches the game
  Played,   // it went as recorded; the game is the player's
  Differs,  // an expect line of it did not hold (replay_failure() says which)
  // Its file changed or could not be read while it played (replay_failure()
  // says at which line); a recording in memory, as the page's, never does.
  FileFailed,
};

// The labels' typeface, the same for every front end: the first of these
// families that is installed (Arial Black has one face, its black, which
// it gives at any weight asked for).
inline constexpr std::string_view kLabelFamilies[] = {"Arial Black", "DejaVu Sans"};
// The face's weight, on the scale of CSS and of Qt's QFont::Weight.
inline constexpr int kLabelWeightNormal = 400;
inline constexpr int kLabelWeightBold = 700;

// A label to draw: an opaque black box, the caption at its top left in the
// label's colour, clipped to the box.
struct LabelView {
  std::string_view caption;
  PixelRect box;  // playfield pixels
  Rgb colour;
  // The face's size in device pixels on a screen that shows the playfield
  // at the scale asked for: the label's points at 96 dots per inch (the
  // density of 15 twips to a pixel), whole pixels at 1x, times the scale.
  double font_pixels;
  bool bold, italic;
  int weight;  // kLabelWeightBold for a bold label, else kLabelWeightNormal
};

class Host {
 public:
  // A new program run: Load runs with the random source at `seed`, and the
  // host clock reads 0. With a `record` sink every line of the game's
  // recording goes there as it happens (the seed line at once).
  // The frame's pixels are in `order`, the front end's screen's own.
  explicit Host(std::uint64_t seed, Recorder::Sink record = {},
                PixelOrder order = PixelOrder::Rgba);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Plays a recording, opened beforehand (open_recording) and with the
  // host made at its seed, from host_ms on. `done` runs once it has played
  // to its end or an expect line of it did not hold.
  void play(std::unique_ptr<ScriptReader> script, std::int64_t host_ms,
            std::function<void()> done = {});

  // --- Events in; each first brings the game up to host_ms ---
  void advance_to(std::int64_t host_ms);
  // A press or a release of the form's key `code` by a source. A press of
  // a key the source already holds is its repeat: one more KeyDown. F2 is
  // Start, never a key of the game.
  void key_down(InputSource source, int code, std::int64_t host_ms);
  void key_up(InputSource source, int code, std::int64_t host_ms);
  // The front end's pads as it read them now (a PadState at rest once none
  // is connected): the gamepad source presses and lets go of their keys by
  // the one rule of gamepad.h, and each press of Back is toggle_pause from
  // the gamepad. True when a key went down or up or the pause came or went.
  bool pad(const PadState& state, std::int64_t host_ms);
  // The front end lost the focus: every source lets go of every key, and
  // a pad's button still held presses again at the next reading.
  void focus_lost(std::int64_t host_ms);
  void menu(MenuCommand command, std::int64_t host_ms);
  // The front end goes (its window was closed, it was told to end): no
  // handler of the form runs for it, the recording is finished, and
  // nothing reaches the game any more.
  void close(std::int64_t host_ms);

  // --- Pause, the same for every front end ---
  // The front end maps each press of its pause keys (not their repeats)
  // to toggle_pause, from the source of keys they belong to: P and the
  // Pause key on the keyboard, Back/Select on a gamepad, the touch pad's
  // Pause control (InputSource::Touch), and its menu's Pause command (from
  // the source the player plays with). Their presses and releases never go
  // to key_down or key_up. It calls pause by itself when it is hidden or
  // minimised, and does not resume when shown again: the player goes on.
  // After each of these calls it takes the damage, as after every event.
  //
  // pause: every key of every source is let go first (the game gets its
  // KeyUps, as on focus loss; a replay keeps its own), then the game stops:
  // no timer of the form fires, no key repeats, next_wake() gives nothing,
  // and no key, touch or pad press reaches the game, a replay being watched
  // included. The host clock runs on, the form's does not: on resume the
  // game goes on from the moment it stopped, so the recording is the same
  // game, wait for wait, and the time paused is in none of its waits.
  // A key held across the pause is the game's again when pressed again
  // (the keyboard's own repeat does that).
  //
  // Only the pause keys go on (resume); other keys are swallowed, so a
  // key knocked by mistake starts nothing. Start (the menu's or F2) and
  // Stop go on where their item is enabled and run at once, on the game as
  // it stood: Stop while paused shows the title, not paused. Exit still
  // ends, and so does close.
  //
  // While paused the playfield shows, over its middle, a black box with
  // "Paused" and the key that goes on for `source` (pause_labels in
  // host/pause.h): labels() gives it as three labels after the game's, and
  // take_damage() its place when it comes and when it goes, so a front end
  // draws it as it draws every label, with nothing of its own.
  void pause(InputSource source, std::int64_t host_ms);
  void resume(std::int64_t host_ms);
  void toggle_pause(InputSource source, std::int64_t host_ms);
  bool paused() const { return paused_by_ && !ended(); }

  // --- What the front end shows ---
  // When the front end must wake next (host clock); nothing while no timer
  // runs and no key repeats, while paused, and once the program has ended.
  std::optional<std::int64_t> next_wake() const;
  // Exit ran or the host was closed: the front end ends.
  bool ended() const { return closed_ || session_.ended(); }
  MenuState menu_state() const { return session_.menu_state(); }
  ReplayState replay_state() const;
  // What went wrong in the replay: "line N: expected ...", or nothing.
  const std::optional<std::string>& replay_failure() const;
  // The window's title: the game's name, and what went wrong in a replay
  // or in writing the recording.
  std::string title() const;
  // A line of the recording could not be written, for the reason `why`:
  // the recorder writes nothing more, and the title says so.
  void recording_failed(std::string why) { recording_error_ = std::move(why); }

  // Brings the frame up to date where the screen changed since the last
  // call (the first call: the whole playfield) and gives those places,
  // clipped to the playfield.
  const std::vector<PixelRect>& take_damage();
  const Frame& frame() const { return frame_; }
  // The visible labels that reach into `clip`, in drawing order, with their
  // face's size for `scale` device pixels a playfield pixel.
  const std::vector<LabelView>& labels(const PixelRect& clip, double scale);

  // --- The recording ---
  // The wait to now, the record as it stands and, after Exit, `menu exit`:
  // the recording is complete and nothing more is written. It is finished
  // by itself when the game ends or the host closes.
  void finish_recording();
  // Writes those closing lines as they would be now, without finishing:
  // the recording of the game so far is what the sink got, then these.
  void write_recording_end();

  // --- The end of each game ---
  // `ended` runs at the end of every game (game over, Stop, and Exit or
  // close while a game is in play, a replay's games too), once the event
  // that ended it has run and before the recording is finished: the lines
  // the sink got so far, then write_recording_end(), are the recording of
  // the program run up to that game's end.
  void on_game_end(std::function<void()> ended) { game_end_ = std::move(ended); }

  Session& session() { return session_; }
  const Session& session() const { return session_; }

 private:
  bool replaying() const { return replay_ && !replay_->done(); }
  // Brings the game, or the replay, up to host_ms, the keys' repeats on the way.
  void advance(std::int64_t host_ms);
  // What follows every event: the end of the replay, the end of the game.
  void after_event();
  bool deaf() const { return ended() || replaying() || paused(); }
  // Whether Start or Stop, asked while paused, would reach the game.
  bool goes_on(MenuCommand command) const;

  std::optional<Recorder> recorder_;
  bool recording_finished_ = false;
  std::optional<std::string> recording_error_;
  std::function<void()> game_end_;
  bool in_play_ = false;  // a game was in play after the last event
  Session session_;
  std::optional<Replay> replay_;
  std::function<void()> replay_done_;
  KeySources sources_;
  PadKeys pad_keys_;
  // Whether the pads' Back was held at the last reading: only its press
  // pauses. Kept apart from pad_keys_, which focus loss clears, so a Back
  // held across it does not press again.
  bool pad_back_ = false;
  // Which sources hold F2, so that its repeats start nothing.
  std::array<bool, kInputSources.size()> holds_start_{};
  bool closed_ = false;
  std::optional<InputSource> paused_by_;  // while paused: the source that paused
  bool cover_changed_ = false;            // the pause came or went since take_damage()

  Frame frame_;
  std::vector<PixelRect> damage_;
  std::vector<DrawLabel> draw_labels_;
  std::vector<LabelView> labels_;
};

}  // namespace zorbin
