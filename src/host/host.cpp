/*
 * Brings the session, or the replay that drives it, up to the host's time before an event takes
 * effect, then settles what the event led to. Input runs through advance(), the key sources or the
 * session, and after_event(), which notices the end of a replay, of a game and of the program.
 * Keys are dropped while a replay plays, while paused and after the end. For the screen,
 * take_damage() repaints the changed places of the frame and labels() lists the text that goes
 * over them.
 */
#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/pause.h"
#include "playfield/key_codes.h"

namespace zorbin {
namespace {

std::size_t index(InputSource source) { return static_cast<std::size_t>(source); }

}  // namespace

// recorder_ is declared before session_ in the class, so it is already built when the session
// reports its first handler run to this callback.
Host::Host(std::uint64_t seed, Recorder::Sink record, PixelOrder order)
    : recorder_(record ? std::optional<Recorder>(std::in_place, seed, std::move(record))
                       : std::nullopt),
      session_(seed,
               [this](const HandlerRun& run) {
                 if (recorder_) recorder_->handler(run);
               }),
      frame_(order) {}

void Host::play(std::unique_ptr<ScriptReader> script, std::int64_t host_ms,
                std::function<void()> done) {
  replay_.emplace(session_, std::move(script));
  replay_done_ = std::move(done);
  replay_->start(host_ms);
  advance(host_ms);
  after_event();
}

void Host::advance(std::int64_t host_ms) {
  // Because a pause makes this return at once, a caller that wants the game to go on must call
  // resume() first.
  if (ended() || paused()) return;
  if (replaying()) {
    replay_->advance_to(host_ms);
    return;
  }
  // Each repeat at its own moment, between the timer events around it.
  while (const auto repeat = sources_.take_repeat(host_ms)) {
    session_.advance_to(repeat->at);
    session_.key_down(repeat->code);
  }
  session_.advance_to(host_ms);
}

void Host::after_event() {
  // The callback is taken out before it is called, so it runs once however many events follow.
  if (replay_ && replay_->done() && replay_done_) std::exchange(replay_done_, nullptr)();
  const bool in_play = !ended() && session_.menu_state().stop;
  // Fires only on the change from in play to not in play. It comes before finish_recording(),
  // after which write_recording_end() would write nothing for the game that just ended.
  if (std::exchange(in_play_, in_play) && !in_play && game_end_) game_end_();
  if (session_.ended()) finish_recording();
}

void Host::advance_to(std::int64_t host_ms) {
  advance(host_ms);
  after_event();
}

void Host::key_down(InputSource source, int code, std::int64_t host_ms) {
  // Must come before the deaf() test, which would swallow the key while the pause stands.
  if (code == kKeyF2 && paused() && goes_on(MenuCommand::Start)) resume(host_ms);
  if (deaf()) return;
  advance(host_ms);
  if (code == kKeyF2) {
    // Start's key starts once a press, whether Start is enabled or not.
    if (!std::exchange(holds_start_[index(source)], true)) session_.menu(MenuCommand::Start);
  } else if (sources_.press(source, code, host_ms)) {
    session_.key_down(code);
  }
  after_event();
}

void Host::key_up(InputSource source, int code, std::int64_t host_ms) {
  if (deaf()) return;
  advance(host_ms);
  if (code == kKeyF2) {
    holds_start_[index(source)] = false;
  } else if (sources_.release(source, code, host_ms)) {
    session_.key_up(code);
  }
  after_event();
}

bool Host::pad(const PadState& state, std::int64_t host_ms) {
  // The pad's state is followed even while the host is deaf and the changes below are dropped. A
  // button pressed during a pause therefore counts as held and gives no late press on resume.
  const std::vector<PadKeys::Change> changes = pad_keys_.update(state);
  for (const PadKeys::Change& c : changes) {
    if (c.down) {
      key_down(InputSource::Gamepad, c.code, host_ms);
    } else {
      key_up(InputSource::Gamepad, c.code, host_ms);
    }
  }
  const bool back = state.back && !pad_back_;
  pad_back_ = state.back;
  if (back) toggle_pause(InputSource::Gamepad, host_ms);
  return !changes.empty() || back;
}

void Host::focus_lost(std::int64_t host_ms) {
  if (deaf()) return;
  advance(host_ms);
  sources_.release_all();
  pad_keys_ = {};
  holds_start_ = {};
  session_.release_keys();
  after_event();
}

void Host::menu(MenuCommand command, std::int64_t host_ms) {
  if (ended() || (replaying() && command != MenuCommand::Exit)) return;
  if (paused() && goes_on(command)) resume(host_ms);
  advance(host_ms);
  session_.menu(command);
  after_event();
}

void Host::close(std::int64_t host_ms) {
  if (closed_) return;
  advance(host_ms);
  after_event();
  // Makes ended() true, so the second after_event() sees a game in play as over and reports it
  // while the recording is still open.
  closed_ = true;
  after_event();  // a game still in play ends with the program
  finish_recording();
}

void Host::pause(InputSource source, std::int64_t host_ms) {
  if (ended() || paused()) return;
  advance(host_ms);
  if (!replaying()) {
    sources_.release_all();
    holds_start_ = {};
    session_.release_keys();
  }
  after_event();
  // Catching up may have ended the program, and then no pause begins. paused_by_ is set only after
  // that, since advance() does nothing once it is set.
  if (ended()) return;
  paused_by_ = source;
  cover_changed_ = true;
}

void Host::resume(std::int64_t host_ms) {
  if (!paused()) return;
  paused_by_.reset();
  cover_changed_ = true;
  // The form's clock goes on from where it stopped; a replay reads the
  // same offset.
  session_.follow_host(host_ms);
}

void Host::toggle_pause(InputSource source, std::int64_t host_ms) {
  if (paused()) {
    resume(host_ms);
  } else {
    pause(source, host_ms);
  }
}

bool Host::goes_on(MenuCommand command) const {
  if (replaying() || command == MenuCommand::Exit) return false;
  const MenuState m = session_.menu_state();
  // Start asks for its own menu item; any other command that gets here is judged by Stop's.
  return m.file && (command == MenuCommand::Start ? m.start : m.stop);
}

std::optional<std::int64_t> Host::next_wake() const {
  if (ended() || paused()) return std::nullopt;
  if (replaying()) return replay_->next_wake();
  auto wake = session_.next_wake();
  // The earlier of the two wins: with a timer due at 1000 and a repeat at 980, the front end wakes
  // at 980.
  if (const auto repeat = sources_.next_repeat(); repeat && (!wake || *repeat < *wake)) {
    wake = repeat;
  }
  return wake;
}

ReplayState Host::replay_state() const {
  if (!replay_) return ReplayState::None;
  if (!replay_->done()) return ReplayState::Playing;
  // Asked before failure(), which title() also reads for a failed file; the other way round, such
  // a file would show as a replay that differs.
  if (replay_->file_failed()) return ReplayState::FileFailed;
  return replay_->failure() ? ReplayState::Differs : ReplayState::Played;
}

const std::optional<std::string>& Host::replay_failure() const {
  // Static because a reference is returned, which has to outlive the call.
  static const std::optional<std::string> none;
  return replay_ ? replay_->failure() : none;
}

std::string Host::title() const {
  std::string title = "Zorbin Remake";
  if (replay_state() == ReplayState::Differs) title += " - replay differs: " + *replay_failure();
  if (replay_state() == ReplayState::FileFailed) title += " - " + *replay_failure();
  if (recording_error_) title += " - recording failed: " + *recording_error_;
  return title;
}

const std::vector<PixelRect>& Host::take_damage() {
  damage_.clear();
  std::vector<PixelRect> places = session_.take_damage();
  // One flag serves the cover's coming and its going. The frame holds only pictures, so giving the
  // place as damage is what gets the cover drawn or wiped away.
  if (std::exchange(cover_changed_, false)) places.push_back(kPauseCover);
  for (const PixelRect& d : places) {
    const int x0 = std::max(d.x, 0);
    const int y0 = std::max(d.y, 0);
    const int x1 = std::min(d.x + d.width, kPlayfieldWidth);
    const int y1 = std::min(d.y + d.height, kPlayfieldHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    const PixelRect r{x0, y0, x1 - x0, y1 - y0};
    frame_.paint(session_, r);
    damage_.push_back(r);
  }
  return damage_;
}

const std::vector<LabelView>& Host::labels(const PixelRect& clip, double scale) {
  session_.draw_labels(clip, draw_labels_);
  // The pause's cover over the game's labels, all of it wherever the clip
  // reaches it, so its box never hides its own captions.
  if (paused() && clip.intersects(kPauseCover)) {
    for (const DrawLabel& l : pause_labels(*paused_by_)) draw_labels_.push_back(l);
  }
  labels_.clear();
  for (const DrawLabel& l : draw_labels_) {
    const LabelStyle& s = *l.style;
    // Rounded before scaling, so that text keeps its proportions to the playfield: 10 points are
    // 13.33 pixels, rounded to 13, and 26 at scale 2, not 27.
    const double at_1x = std::round(s.points * 96.0 / 72.0);
    labels_.push_back({l.caption, l.box, s.colour, at_1x * scale, s.bold, s.italic,
                       s.bold ? kLabelWeightBold : kLabelWeightNormal});
  }
  return labels_;
}

void Host::finish_recording() {
  if (!recorder_ || recording_finished_) return;
  // Set first, so that the calls from after_event(), close() and a front end together finish the
  // recording once.
  recording_finished_ = true;
  recorder_->finish(session_.now(), session_.settled());
}

void Host::write_recording_end() {
  if (!recorder_ || recording_finished_) return;
  // The closing lines go out through a copy, so the recorder itself keeps its state and the run's
  // recording can continue after them.
  Recorder so_far = *recorder_;
  so_far.finish(session_.now(), session_.settled());
}

}  // namespace zorbin
