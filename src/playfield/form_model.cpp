/*
 * Keeps the form's clock, timers, random draws and change list. Control writes queue their old
 * look until take_changes swaps the list out, while the caller steps the clock through begin_tick
 * and set_now. Tmr1 firings wait for catch_up, which draw runs first so that they take their
 * random values before it.
 */
#include "playfield/form_model.h"

#include <utility>

namespace zorbin {

void Image::note_change() {
  noted.done = true;
  // The property calls this before storing, so these are still the old values.
  changes.list->images.push_back({this, Left, Top, Visible});
}

void Label::note_change() {
  noted.done = true;
  changes.list->labels.push_back({this, Caption, Visible});
}

std::string number_caption(std::int64_t n) {
  std::string caption(1, ' ');
  caption += std::to_string(n);
  return caption;
}

void Timer::setEnabled(bool on) {
  // Enabling an already enabled timer leaves its due time alone.
  if (on && !enabled_) due_ = *now_ + period();
  enabled_ = on;
}

void Timer::setInterval(std::int32_t ms) {
  interval_ = ms;
  if (enabled_) due_ = *now_ + period();
}

FormModel::FormModel(std::uint64_t seed) : random_(seed) {
  // Goes before the layout, since enabling a timer reads the clock through this pointer.
  for (int n = 1; n <= 5; ++n) timer(n).now_ = &now_;
  apply_layout(*this);
}

void FormModel::take_changes(ChangeList& out) {
  if (!tracking_) {
    tracking_ = true;
    for_each_image(*this, [&](std::string_view, int, Image& im) {
      im.changes.list = &changes_;
      im.noted.done = false;
    });
    for_each_label(*this, [&](std::string_view, Label& l) {
      l.changes.list = &changes_;
      l.noted.done = false;
    });
  }
  for (const auto& was : changes_.images) was.image->noted.done = false;
  for (const auto& was : changes_.labels) was.label->noted.done = false;
  out.images.clear();
  out.labels.clear();
  // The caller's emptied vectors become the next list.
  std::swap(out, changes_);
}

Timer& FormModel::timer(int n) {
  switch (n) {
    case 1:
      return Tmr1;
    case 2:
      return Tmr2;
    case 3:
      return Tmr3;
    case 4:
      return Tmr4;
    default:
      return Tmr5;
  }
}

std::optional<std::int64_t> FormModel::next_wake() const {
  std::optional<std::int64_t> best;
  for (const Timer* t : {&Tmr2, &Tmr3, &Tmr4, &Tmr5}) {
    if (t->fires() && (!best || t->due_ < *best)) best = t->due_;
  }
  return best;
}

void FormModel::begin_tick(int n) {
  Timer& t = timer(n);
  now_ = t.due_;
  t.due_ += t.period();
}

void FormModel::set_now(std::int64_t t) {
  if (t > now_) now_ = t;
}

void FormModel::catch_up() {
  Timer& t = Tmr1;
  if (!t.fires() || t.due_ > now_) return;
  const std::int64_t p = t.period();
  // Due 100, now 150, period 16: 50 / 16 + 1 = 4 firings (100, 116, 132, 148), next due 164.
  const auto n = static_cast<std::uint64_t>((now_ - t.due_) / p + 1);
  t.due_ += static_cast<std::int64_t>(n) * p;
  tmr1_fired(random_.skip(n));
}

int FormModel::draw(int n) {
  catch_up();
  return SplitMix64::scale(random_.next24(), n);
}

}  // namespace zorbin
