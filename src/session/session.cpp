/*
 * Runs the form's handlers one at a time, each through the template handler, which gathers the
 * changed controls and then calls the observer. Time enters through advance_to or run_for and ends
 * in run_until, which fires the due timers; keys and menu commands run at whatever time the form's
 * clock then shows. Changes pass from the form through notice_changes into damage_, and into
 * reported_ while reporting, until take_damage hands the places over. Once the form has ended,
 * time, keys and menu commands do nothing.
 */
#include "session/session.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace zorbin {
namespace {

// The handler of timer k, Tmr1 to Tmr5.
Handler timer_handler(int k) {
  // Relies on the five timer values standing side by side in Handler: k = 3 gives Tmr1_Timer + 2,
  // which is Tmr3_Timer.
  return static_cast<Handler>(static_cast<int>(Handler::Tmr1_Timer) + k - 1);
}

PixelRect label_box(const LabelStyle& s) { return twips_box(s.left, s.top, s.width, s.height); }

}  // namespace

std::string_view handler_name(Handler h) {
  switch (h) {
    case Handler::Load:
      return "Load";
    case Handler::mnustart_Click:
      return "mnustart_Click";
    case Handler::mnustop_Click:
      return "mnustop_Click";
    case Handler::mnuexit_Click:
      return "mnuexit_Click";
    case Handler::Pic1_KeyDown:
      return "Pic1_KeyDown";
    case Handler::Pic1_KeyUp:
      return "Pic1_KeyUp";
    case Handler::Tmr1_Timer:
      return "Tmr1_Timer";
    case Handler::Tmr2_Timer:
      return "Tmr2_Timer";
    case Handler::Tmr3_Timer:
      return "Tmr3_Timer";
    case Handler::Tmr4_Timer:
      return "Tmr4_Timer";
    case Handler::Tmr5_Timer:
      return "Tmr5_Timer";
  }
  return "";
}

Session::Session(std::uint64_t seed, Observer observer)
    : form_(std::make_unique<Frmzorbin>(seed)), observer_(std::move(observer)) {
  // The observer already runs here, inside the constructor, while images_ and labels_ are still
  // empty.
  handler(Handler::Load, -1, [&] { form_->Form_Load(); });
  for_each_image(std::as_const(*form_),
                 [&](std::string_view, int, const Image& im) { images_.push_back(&im); });
  for_each_label(std::as_const(*form_),
                 [&](std::string_view, const Label& l) { labels_.push_back(&l); });
}

Session::~Session() = default;

void Session::reseed(std::uint64_t seed) { form_->reseed(seed); }

template <class H>
void Session::handler(Handler event, int key, H&& h) {
  h();
  // Comes before the observer, so the report includes what this very handler changed.
  if (reporting_) notice_changes();
  if (observer_) {
    if (settle_reports_) form_->catch_up();
    observer_({event, key, form_->now(), *form_, reporting_ ? &reported_ : nullptr});
  }
  // Emptied after the report, so changes that take_damage collects between two handlers wait here
  // for the next one.
  if (reporting_) {
    reported_.images.clear();
    reported_.labels.clear();
  }
}

void Session::report_changes() {
  if (reporting_) return;
  notice_changes();  // tracks the form's changes from here, if nothing did yet
  // Set after the changes so far were taken, which keeps them out of the first report.
  reporting_ = true;
}

void Session::run_until(std::int64_t t) {
  // Asked afresh after every handler, because a handler may start, stop or retime a timer.
  while (const auto n = form_->next_due(t)) {
    form_->begin_tick(*n);
    handler(timer_handler(*n), -1, [&] { form_->fire_timer(*n); });
    // Leaves the clock where the last handler ran instead of moving it on to t.
    if (form_->ended()) return;
  }
  form_->set_now(t);
}

void Session::run_for(std::int64_t ms) {
  if (ended()) return;
  run_until(form_->now() + ms);
}

void Session::advance_to(std::int64_t host_ms) {
  if (ended()) return;
  // A host clock that reads earlier than before cannot turn the form's clock back.
  std::int64_t t = std::max(host_ms - offset_, form_->now());
  if (const auto next = form_->next_wake()) {
    std::int32_t period = INT32_MAX;
    // Tmr1 is left out of the search for the fastest timer; if no other one fires, the period
    // stays at INT32_MAX.
    for (int k = 2; k <= 5; ++k) {
      const Timer& tm = form_->timer(k);
      if (tm.fires()) period = std::min(period, tm.period());
    }
    // Widened before multiplying, since five times INT32_MAX does not fit in 32 bits.
    const std::int64_t limit = static_cast<std::int64_t>(kMaxLagPeriods) * period;
    if (t - *next > limit) {
      // With offset_ 0, a fastest period of 50, the next event at 1000 and the host at 1600, the
      // limit is 250 and the lag 600: offset_ grows by 350 and t becomes 1250, which is what host
      // time 1600 maps to from now on.
      offset_ += t - *next - limit;
      t = *next + limit;
    }
  }
  run_until(t);
}

std::optional<std::int64_t> Session::next_wake() const {
  if (ended()) return std::nullopt;
  const auto next = form_->next_wake();
  if (!next) return std::nullopt;
  return *next + offset_;
}

void Session::key_down(int code) {
  if (ended()) return;
  if (const auto at = std::lower_bound(held_.begin(), held_.end(), code);
      at == held_.end() || *at != code) {
    // held_ stays sorted and free of duplicates, so an auto-repeat adds nothing here though it
    // still runs KeyDown below. The key is noted even while Pic1 is disabled.
    held_.insert(at, code);
  }
  if (form_->Pic1.Enabled) handler(Handler::Pic1_KeyDown, code, [&] { form_->Pic1_KeyDown(code); });
}

void Session::key_up(int code) {
  if (ended()) return;
  if (const auto at = std::lower_bound(held_.begin(), held_.end(), code);
      at != held_.end() && *at == code) {
    held_.erase(at);
  }
  if (form_->Pic1.Enabled) handler(Handler::Pic1_KeyUp, code, [&] { form_->Pic1_KeyUp(code); });
}

void Session::release_keys() {
  // Emptied before any handler runs, so a key counts as released even if the loop stops early.
  const std::vector<int> held = std::exchange(held_, {});
  for (int code : held) {
    // Checked again for every key, as the KeyUp before it may have ended the program or disabled
    // Pic1.
    if (ended() || !form_->Pic1.Enabled) break;
    handler(Handler::Pic1_KeyUp, code, [&] { form_->Pic1_KeyUp(code); });
  }
}

void Session::menu(MenuCommand command) {
  if (ended() || !form_->mnufile.Enabled) return;
  switch (command) {
    case MenuCommand::Start:
      if (form_->mnustart.Enabled)
        handler(Handler::mnustart_Click, -1, [&] { form_->mnustart_Click(); });
      break;
    case MenuCommand::Stop:
      if (form_->mnustop.Enabled)
        handler(Handler::mnustop_Click, -1, [&] { form_->mnustop_Click(); });
      break;
    case MenuCommand::Exit:
      if (form_->mnuexit.Enabled)
        handler(Handler::mnuexit_Click, -1, [&] { form_->mnuexit_Click(); });
      break;
  }
}

MenuState Session::menu_state() const {
  return {form_->mnufile.Enabled, form_->mnustart.Enabled, form_->mnustop.Enabled,
          form_->mnuexit.Enabled};
}

const Frmzorbin& Session::settled() {
  form_->catch_up();
  return *form_;
}

void Session::notice_changes() {
  form_->take_changes(changes_);
  if (reporting_) {
    reported_.images.insert(reported_.images.end(), changes_.images.begin(), changes_.images.end());
    reported_.labels.insert(reported_.labels.end(), changes_.labels.begin(), changes_.labels.end());
  }
  // Before the first frame the whole playfield is damaged anyway.
  if (first_frame_) return;
  for (const auto& was : changes_.images) {
    const Image& im = *was.image;
    // A control moved away and back between two calls equals its old state and damages nothing.
    if (was.left == im.Left && was.top == im.Top && was.visible == im.Visible) continue;
    // A moved picture damages two places, the one it left and the one it now covers; a hidden or
    // newly shown one damages a single place.
    if (was.visible) damage_.push_back(picture_rect(was.left, was.top));
    if (im.Visible) damage_.push_back(picture_rect(im.Left, im.Top));
  }
  for (const auto& was : changes_.labels) {
    const Label& l = *was.label;
    if (was.caption == l.Caption.get() && was.visible == l.Visible) continue;
    // The box comes from the style and not from the caption, so one rectangle covers the old text
    // and the new.
    if (was.visible || l.Visible) damage_.push_back(label_box(l.style));
  }
}

namespace {

PixelRect bounding(const PixelRect& a, const PixelRect& b) {
  const int x = std::min(a.x, b.x);
  const int y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
          std::max(a.y + a.height, b.y + b.height) - y};
}

long area(const PixelRect& r) { return static_cast<long>(r.width) * r.height; }

// Joins places that overlap or touch where their bounding box covers little
// more than the two (a figure's four quarters, its old and new place), so a
// frame has a few places to draw, not dozens.
void join_neighbours(std::vector<PixelRect>& places) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a = 0; a < places.size(); ++a) {
      for (std::size_t b = a + 1; b < places.size(); ++b) {
        const PixelRect box = bounding(places[a], places[b]);
        // Two 10 by 10 squares side by side have a box of 200, equal to their sum, and are joined;
        // with a gap of one pixel the box is 210 and they stay apart. Overlap counts twice in the
        // sum, which favours joining.
        if (area(box) > area(places[a]) + area(places[b])) continue;
        places[a] = box;
        // The last place fills the gap, and stepping b back makes the loop test it as well. The
        // outer loop runs again after any join, because a grown box may now take in a place it
        // missed.
        places[b] = places.back();
        places.pop_back();
        joined = true;
        --b;
      }
    }
  }
}

}  // namespace

std::vector<PixelRect> Session::take_damage() {
  // Called even for the first frame, so changes made before it are taken from the form and not
  // drawn again with the second.
  notice_changes();
  if (first_frame_) {
    first_frame_ = false;
    damage_.assign(1, kPlayfieldRect);
  }
  join_neighbours(damage_);
  return std::exchange(damage_, {});
}

void Session::draw_images(const PixelRect& clip, std::vector<DrawImage>& out) const {
  // Clearing keeps the capacity, so a host that passes the same vector for every frame seldom
  // allocates.
  out.clear();
  for (const Image* im : images_) {
    if (!im->Visible) continue;
    const PixelRect place = picture_rect(im->Left, im->Top);
    if (clip.intersects(place)) out.push_back({im->picture, place.x, place.y});
  }
}

void Session::draw_labels(const PixelRect& clip, std::vector<DrawLabel>& out) const {
  out.clear();
  for (const Label* l : labels_) {
    if (!l->Visible) continue;
    const PixelRect box = label_box(l->style);
    // The style is pointed to, not copied, so the list must not outlive the form.
    if (clip.intersects(box)) out.push_back({l->Caption.get(), &l->style, box});
  }
}

void Session::draw_list(const PixelRect& clip, DrawList& out) const {
  draw_images(clip, out.images);
  draw_labels(clip, out.labels);
}

DrawList Session::draw_list() const {
  DrawList out;
  draw_list(kPlayfieldRect, out);
  return out;
}

}  // namespace zorbin
