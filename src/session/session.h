// The one way in: every front end (the window, the simulator, the web page,
// the benchmarks, the fuzzer) drives the game through a Session. It maps the
// host's clock onto the form's, delivers keys and menu commands only while
// their controls are enabled, lets go of held keys when the host loses the
// focus, says when the host must wake next, tells what changed on screen and
// what to draw there, and reports every handler that runs to one observer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

namespace zorbin {

// The handlers of the form a session runs, named as the form names them.
enum class Handler : std::uint8_t {
  Load,
  mnustart_Click,
  mnustop_Click,
  mnuexit_Click,
  Pic1_KeyDown,
  Pic1_KeyUp,
  Tmr1_Timer,
  Tmr2_Timer,
  Tmr3_Timer,
  Tmr4_Timer,
  Tmr5_Timer,
};

// The handler's name as the form calls it ("Pic1_KeyDown", "Tmr2_Timer", ...).
std::string_view handler_name(Handler h);

// A handler of the form that ran: which one, the key code on key events (-1
// otherwise), the form's clock when it ran, and the form as the handler
// left it (the random source's pending Tmr1 firings taken, unless the
// session was told otherwise: Session::settle_reports). While the
// session reports changes (report_changes), `changes` holds every image and
// label written with a new value since the last handler's report, a control
// possibly more than once; otherwise it is null.
struct HandlerRun {
  Handler event;
  int key;
  std::int64_t t;
  const Frmzorbin& form;
  const ChangeList* changes;
};

enum class MenuCommand { Start, Stop, Exit };

// The menu's Enabled states as the form sets them.
struct MenuState {
  bool file, start, stop, exit;
  friend bool operator==(const MenuState&, const MenuState&) = default;
};

// One visible picture, at its place in playfield pixels.
struct DrawImage {
  Picture picture;
  int x, y;
};

// One visible label: its caption, how it looks and its box in playfield pixels.
struct DrawLabel {
  std::string_view caption;
  const LabelStyle* style;
  PixelRect box;
};

// What to draw, in drawing order: the pictures (scenery first, the player
// last), then the labels over them.
struct DrawList {
  std::vector<DrawImage> images;
  std::vector<DrawLabel> labels;
};

class Session {
 public:
  using Observer = std::function<void(const HandlerRun&)>;

  // After a stall the session drops the backlog beyond this many periods of
  // the fastest running timer instead of fast-forwarding the game.
  static constexpr int kMaxLagPeriods = 5;

  // Creates the form with the random source at `seed` and runs Load at 0 ms
  // (the observer sees it). The host clock reads 0 at that moment.
  explicit Session(std::uint64_t seed = 0, Observer observer = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Puts the random source at `seed`, as if the form had been created with
  // it: only before any handler but Load has run and before the clock moved.
  void reseed(std::uint64_t seed);

  // --- Time ---
  // Runs every timer event due up to the host clock reading host_ms. After a
  // stall only the last kMaxLagPeriods periods of the backlog run; the rest
  // is dropped and the form's clock never jumps.
  void advance_to(std::int64_t host_ms);
  // Runs every timer event due in the next ms milliseconds of the form's
  // clock and moves it on by ms, whatever the backlog: the simulator's wait.
  void run_for(std::int64_t ms);
  // Where the host must wake next (host clock), or nothing while no timer
  // runs or once the program has ended.
  std::optional<std::int64_t> next_wake() const;
  // From now on the form's clock follows the host's from where it stands,
  // whatever the host clock reads: after a replay played at its own pace.
  void follow_host(std::int64_t host_ms) { offset_ = host_ms - now(); }
  // The form's clock, and the host clock minus the form's.
  std::int64_t now() const { return form_->now(); }
  std::int64_t host_offset() const { return offset_; }

  // --- Input, at the form's current time (advance first) ---
  // Every press, auto-repeats included, is one KeyDown; only a real release
  // is a KeyUp. Both reach the form only while Pic1 is enabled. These are
  // the keys of one keyboard: a host with several sources of keys merges
  // them first (host/input.h), so that one source letting go of a key does
  // not release it while another still holds it.
  void key_down(int code);
  void key_up(int code);
  // The host lost the focus: every key still held gets its KeyUp.
  void release_keys();
  // A menu command reaches the form only while its item and mnufile are enabled.
  void menu(MenuCommand command);

  // Whether the observer is handed the form with the random source's
  // pending Tmr1 firings taken (the default, as a trace needs it to show
  // rnd) or as the handler left it: an observer that never reads rnd
  // saves taking them after every handler. Nothing else differs.
  void settle_reports(bool settle) { settle_reports_ = settle; }

  // From now on each handler's report carries the images and labels
  // written with a new value since the report before (HandlerRun::changes),
  // so an observer sees what changed without looking at every control. The
  // damage is kept from the same changes, so neither misses any.
  void report_changes();

  // --- What the host shows ---
  bool ended() const { return form_->ended(); }
  MenuState menu_state() const;
  // The places in playfield pixels where the screen changed since the last
  // call (the first call gives the whole playfield).
  std::vector<PixelRect> take_damage();
  // Every visible control that reaches into `clip`, in drawing order.
  void draw_list(const PixelRect& clip, DrawList& out) const;
  // Only the pictures, or only the labels, of that list.
  void draw_images(const PixelRect& clip, std::vector<DrawImage>& out) const;
  void draw_labels(const PixelRect& clip, std::vector<DrawLabel>& out) const;
  DrawList draw_list() const;

  // The form, with the random source's pending Tmr1 firings up to now taken,
  // so the record reads as it stands now.
  const Frmzorbin& settled();
  // The form itself, for tests and tools that set the record directly.
  Frmzorbin& form() { return *form_; }
  const Frmzorbin& form() const { return *form_; }

 private:
  // Runs every timer event due at or before t (form clock), then sets the clock to t.
  void run_until(std::int64_t t);
  template <class H>
  void handler(Handler event, int key, H&& h);
  // Adds the places of the controls that changed since the last frame to damage_.
  void notice_changes();

  std::unique_ptr<Frmzorbin> form_;
  Observer observer_;
  std::int64_t offset_ = 0;
  std::vector<int> held_;  // key codes pressed and not yet released, in order

  // Every image and label of the form, in drawing order.
  std::vector<const Image*> images_;
  std::vector<const Label*> labels_;
  ChangeList changes_;
  std::vector<PixelRect> damage_;
  bool first_frame_ = true;
  bool settle_reports_ = true;
  // While reporting: the changes taken since the last report.
  bool reporting_ = false;
  ChangeList reported_;
};

}  // namespace zorbin
