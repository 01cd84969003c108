// The window as plain data: images, labels, timers, the key target and the
// menu, plus the clock that fires the timers and the random source. No Qt,
// no threads, no I/O: everything observable about the game is in here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "playfield/pictures.h"
#include "playfield/random.h"

namespace zorbin {

struct Image;
struct Label;

// What changed on the form since the last frame: each image and label that
// was written with a new value, with how it looked before, once each.
struct ChangeList {
  struct ImageWas {
    Image* image;
    std::int32_t left, top;
    bool visible;
  };
  struct LabelWas {
    Label* label;
    std::string caption;
    bool visible;
  };
  std::vector<ImageWas> images;
  std::vector<LabelWas> labels;
};

// A property of a control: it reads as its value, and a write that really
// changes it first puts the control on the form's change list (while the
// form tracks changes and the control is not on the list yet). Slot is the
// one-member struct that holds it, so the control is found from it.
template <class Control, class Slot, class T>
class Property {
 public:
  Property() = default;
  Property(const T& v) : v_(v) {}  // NOLINT(google-explicit-constructor)
  Property(const Property&) = default;
  Property& operator=(const Property& o) { return *this = o.v_; }
  Property& operator=(const T& v) {
    // The slot and its only member share their address.
    Control& c = Control::of(*reinterpret_cast<Slot*>(this));
    if (!c.noted.done && !(v_ == v)) c.note_change();
    v_ = v;
    return *this;
  }
  Property& operator+=(const T& d) { return *this = v_ + d; }
  Property& operator-=(const T& d) { return *this = v_ - d; }

  operator const T&() const { return v_; }  // NOLINT(google-explicit-constructor)
  const T& get() const { return v_; }

  template <class U>
  friend bool operator==(const Property& a, const U& b) {
    return a.v_ == b;
  }
  friend std::ostream& operator<<(std::ostream& os, const Property& p) { return os << p.v_; }

 private:
  friend Control;
  void store(const T& v) { v_ = v; }

  T v_{};
};

// Whether a control has nothing (more) to note on its form's change list
// until the next frame, and the list: copies of a control are not tracked.
struct Noted {
  Noted() = default;
  Noted(const Noted&) {}
  Noted& operator=(const Noted&) { return *this; }
  bool done = true;
};
struct ChangeListRef {
  ChangeListRef() = default;
  ChangeListRef(const ChangeListRef&) {}
  // An assigned control keeps its own list (or none): nothing to copy.
  ChangeListRef& operator=(const ChangeListRef&) {  // NOLINT(bugprone-unhandled-self-assignment)
    return *this;
  }
  ChangeList* list = nullptr;
};

struct ImageLeft {
  Property<Image, ImageLeft, std::int32_t> Left;
};
struct ImageTop {
  Property<Image, ImageTop, std::int32_t> Top;
};
struct ImageVisible {
  Property<Image, ImageVisible, bool> Visible;
};

struct Image : ImageLeft, ImageTop, ImageVisible {
  Picture picture = Picture::None;  // fixed for the whole run
  Noted noted;
  ChangeListRef changes;

  static Image& of(ImageLeft& s) { return static_cast<Image&>(s); }
  static Image& of(ImageTop& s) { return static_cast<Image&>(s); }
  static Image& of(ImageVisible& s) { return static_cast<Image&>(s); }
  // Puts the image on the change list with its look before the change.
  void note_change();

  // Whether its form tracks its changes: only while a screen takes them.
  bool tracked() const { return changes.list != nullptr; }
  // Left and Top of an image nobody tracks: plain stores.
  void place_untracked(std::int32_t left, std::int32_t top) {
    Left.store(left);
    Top.store(top);
  }
};

struct Rgb {
  std::uint8_t r, g, b;
};

// How a label looks; fixed for the whole run.
struct LabelStyle {
  std::int32_t left, top, width, height;  // twips
  Rgb colour;
  double points;
  bool bold;
  bool italic;
};

struct LabelCaption {
  Property<Label, LabelCaption, std::string> Caption;
};
struct LabelVisible {
  Property<Label, LabelVisible, bool> Visible;
};

struct Label : LabelCaption, LabelVisible {
  LabelStyle style{};
  Noted noted;
  ChangeListRef changes;

  static Label& of(LabelCaption& s) { return static_cast<Label&>(s); }
  static Label& of(LabelVisible& s) { return static_cast<Label&>(s); }
  // Puts the label on the change list with its look before the change.
  void note_change();
};

// The caption form of a number: one space and the decimal digits (" 5").
std::string number_caption(std::int64_t n);

// An interval timer on the form's clock. A timer's period is its Interval,
// or the 16 ms resolution of the platform when the Interval is shorter.
class Timer {
 public:
  static constexpr std::int32_t kResolution = 16;

  bool Enabled() const { return enabled_; }
  std::int32_t Interval() const { return interval_; }

  // Enabling a disabled timer starts its period now; disabling guarantees
  // no further tick.
  void setEnabled(bool on);
  // Setting the Interval of an enabled timer starts its period anew.
  void setInterval(std::int32_t ms);

  std::int32_t period() const { return interval_ < kResolution ? kResolution : interval_; }
  bool fires() const { return enabled_ && interval_ > 0; }
  std::int64_t due() const { return due_; }

 private:
  friend class FormModel;
  const std::int64_t* now_ = nullptr;
  bool enabled_ = false;
  std::int32_t interval_ = 0;
  std::int64_t due_ = 0;
};

// Pic1 and the menu items: only their Enabled matters.
struct Switch {
  bool Enabled = false;
};

// Every control of the form, in drawing order (scenery first, labels last).
struct Controls {
  std::array<Image, 136> Imgtaso;
  std::array<Image, 12> Imgptaso;
  std::array<Image, 30> Imgvtikas;
  std::array<Image, 30> Imgotikas;
  std::array<Image, 24> Imgltikas;
  Image Imgputki1, Imgputki2, Imgputki3, Imgputki4;
  std::array<Image, 10> Imgvihrea;
  Image Imgpuolikas1, Imgpuolikas2;
  std::array<Image, 21> Imgtalo1, Imgtalo2, Imgtalo3, Imgtalo4;
  std::array<Image, 14> Imgmiina1, Imgmiina2;
  Image Imghissi1, Imghissi2, Imghissi3;
  std::array<Image, 4> Imgvih1, Imgvih2, Imgvih3, Imgvih4;
  std::array<Image, 4> Imgpvih1, Imgpvih2, Imgpvih3, Imgpvih4;
  std::array<Image, 4> Imgovih1, Imgovih2, Imgovih3, Imgovih4;
  // Imgoma1 to Imgoma20 by their number; element 0 is no control.
  std::array<Image, 21> Imgoma;

  Label Lblotsikko, Lblver, Lblcopy, Lblwritten;
  Label Lblscore1, Lblscore2, Lbllives1, Lbllives2, Lblhigh1, Lblhigh2;
  Label Lblsection1, Lblsection2;

  Timer Tmr1, Tmr2, Tmr3, Tmr4, Tmr5;

  Switch Pic1;
  Switch mnufile, mnustart, mnustop, mnuexit;
};

// Visits every control with its form name: f(name, index, control), where
// index is the element of a control array or -1 for a single control
// (Imgoma is visited as the single controls Imgoma1 to Imgoma20).
template <class C, class F>
void for_each_image(C& c, F&& f) {
  auto arr = [&](std::string_view name, auto& a) {
    for (int k = 0; k < static_cast<int>(a.size()); ++k) f(name, k, a[static_cast<std::size_t>(k)]);
  };
  arr("Imgtaso", c.Imgtaso);
  arr("Imgptaso", c.Imgptaso);
  arr("Imgvtikas", c.Imgvtikas);
  arr("Imgotikas", c.Imgotikas);
  arr("Imgltikas", c.Imgltikas);
  f("Imgputki1", -1, c.Imgputki1);
  f("Imgputki2", -1, c.Imgputki2);
  f("Imgputki3", -1, c.Imgputki3);
  f("Imgputki4", -1, c.Imgputki4);
  arr("Imgvihrea", c.Imgvihrea);
  f("Imgpuolikas1", -1, c.Imgpuolikas1);
  f("Imgpuolikas2", -1, c.Imgpuolikas2);
  arr("Imgtalo1", c.Imgtalo1);
  arr("Imgtalo2", c.Imgtalo2);
  arr("Imgtalo3", c.Imgtalo3);
  arr("Imgtalo4", c.Imgtalo4);
  arr("Imgmiina1", c.Imgmiina1);
  arr("Imgmiina2", c.Imgmiina2);
  f("Imghissi1", -1, c.Imghissi1);
  f("Imghissi2", -1, c.Imghissi2);
  f("Imghissi3", -1, c.Imghissi3);
  arr("Imgvih1", c.Imgvih1);
  arr("Imgvih2", c.Imgvih2);
  arr("Imgvih3", c.Imgvih3);
  arr("Imgvih4", c.Imgvih4);
  arr("Imgpvih1", c.Imgpvih1);
  arr("Imgpvih2", c.Imgpvih2);
  arr("Imgpvih3", c.Imgpvih3);
  arr("Imgpvih4", c.Imgpvih4);
  arr("Imgovih1", c.Imgovih1);
  arr("Imgovih2", c.Imgovih2);
  arr("Imgovih3", c.Imgovih3);
  arr("Imgovih4", c.Imgovih4);
  static constexpr std::array<std::string_view, 21> kOma = {
      "",         "Imgoma1",  "Imgoma2",  "Imgoma3",  "Imgoma4",  "Imgoma5",  "Imgoma6",
      "Imgoma7",  "Imgoma8",  "Imgoma9",  "Imgoma10", "Imgoma11", "Imgoma12", "Imgoma13",
      "Imgoma14", "Imgoma15", "Imgoma16", "Imgoma17", "Imgoma18", "Imgoma19", "Imgoma20"};
  for (std::size_t n = 1; n <= 20; ++n) f(kOma[n], -1, c.Imgoma[n]);
}

template <class C, class F>
void for_each_label(C& c, F&& f) {
  f("Lblotsikko", c.Lblotsikko);
  f("Lblver", c.Lblver);
  f("Lblcopy", c.Lblcopy);
  f("Lblwritten", c.Lblwritten);
  f("Lblscore1", c.Lblscore1);
  f("Lblscore2", c.Lblscore2);
  f("Lbllives1", c.Lbllives1);
  f("Lbllives2", c.Lbllives2);
  f("Lblhigh1", c.Lblhigh1);
  f("Lblhigh2", c.Lblhigh2);
  f("Lblsection1", c.Lblsection1);
  f("Lblsection2", c.Lblsection2);
}

template <class C, class F>
void for_each_timer(C& c, F&& f) {
  f("Tmr1", c.Tmr1);
  f("Tmr2", c.Tmr2);
  f("Tmr3", c.Tmr3);
  f("Tmr4", c.Tmr4);
  f("Tmr5", c.Tmr5);
}

template <class C, class F>
void for_each_switch(C& c, F&& f) {
  f("Pic1", c.Pic1);
  f("mnufile", c.mnufile);
  f("mnustart", c.mnustart);
  f("mnustop", c.mnustop);
  f("mnuexit", c.mnuexit);
}

// Puts every control where the playfield layout says, in its state at start.
void apply_layout(Controls& c);

// The form: its controls, its clock and its random source.
//
// The clock counts whole milliseconds from 0. Due timers fire in order of
// due time, Tmr1 to Tmr5 at the same millisecond. Tmr1 only advances the
// random source, so it never needs to wake anyone: its due firings are
// counted and taken in one jump before any draw and before the record is
// read (catch_up), and tmr1_fired then sees the last firing's value.
class FormModel : public Controls {
 public:
  explicit FormModel(std::uint64_t seed = 0);
  virtual ~FormModel() = default;
  FormModel(const FormModel&) = delete;
  FormModel& operator=(const FormModel&) = delete;

  std::int64_t now() const { return now_; }

  // Puts the random source at `seed`, as if the form had been created with
  // it; only before the first draw and before the clock moved.
  void reseed(std::uint64_t seed) { random_ = SplitMix64(seed); }

  // The earliest due timer other than Tmr1 at or before `until`: its number
  // (2 to 5), or nothing. Inline, so that the session's loop over the due
  // timers keeps the answer in registers.
  std::optional<int> next_due(std::int64_t until) const;
  // When the next timer other than Tmr1 falls due, if any is enabled.
  std::optional<std::int64_t> next_wake() const;

  // Moves the clock to the due time of timer n, schedules its next period
  // and returns; the caller then runs its Timer event.
  void begin_tick(int n);
  // Moves the clock forward to t (no earlier than now; nothing may be due
  // before t: fire those first).
  void set_now(std::int64_t t);

  // Takes the values of the Tmr1 firings due by now.
  void catch_up();
  // draw n: floor(R x n) for one fresh value, after the due Tmr1 firings.
  int draw(int n);

  Timer& timer(int n);

  // Hands over the images and labels written with new values since the
  // last call, with how they looked before; they are tracked afresh from
  // here. Changes are tracked from the first call on: a form nobody draws
  // (the simulator's) pays nothing for them.
  void take_changes(ChangeList& out);

  // Ending the program: no further event runs.
  void End() { ended_ = true; }
  bool ended() const { return ended_; }

 protected:
  // Tmr1's Timer event for a batch of firings: u is the last value taken.
  virtual void tmr1_fired(std::uint32_t u) { (void)u; }

 private:
  std::int64_t now_ = 0;
  SplitMix64 random_;
  ChangeList changes_;
  bool tracking_ = false;
  bool ended_ = false;
};

inline std::optional<int> FormModel::next_due(std::int64_t until) const {
  // A plain number while looking (0: none yet), so that the loop of the
  // caller keeps it in a register.
  int best = 0;
  std::int64_t best_due = until;
  const std::array<const Timer*, 4> ts = {&Tmr2, &Tmr3, &Tmr4, &Tmr5};
  for (int k = 0; k < 4; ++k) {
    const Timer& t = *ts[static_cast<std::size_t>(k)];
    if (t.fires() && t.due_ <= best_due && (best == 0 || t.due_ < best_due)) {
      best = k + 2;
      best_due = t.due_;
    }
  }
  if (best == 0) return std::nullopt;
  return best;
}

}  // namespace zorbin
