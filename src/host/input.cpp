/*
 * Merges the keys held by several sources into single presses and releases, and schedules repeats
 * for sources that have none. Each press or release that changes a source's list also re-evaluates
 * that code's schedule. The owner then polls for due repeats, taking them one at a time until none
 * is left.
 */
#include "host/input.h"

#include <algorithm>

namespace zorbin {
namespace {

std::size_t index(InputSource source) { return static_cast<std::size_t>(source); }

bool contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool KeySources::holds(InputSource source, int code) const {
  return contains(held_[index(source)], code);
}

bool KeySources::held(int code) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const std::vector<int>& codes) { return contains(codes, code); });
}

bool KeySources::press(InputSource source, int code, std::int64_t host_ms) {
  std::vector<int>& own = held_[index(source)];
  if (contains(own, code)) return true;  // the source's own repeat
  // Asked before the code is added, or the source would find its own press and never be first.
  const bool first = !held(code);
  own.push_back(code);
  update_repeat(code, host_ms);
  return first;
}

bool KeySources::release(InputSource source, int code, std::int64_t host_ms) {
  std::vector<int>& own = held_[index(source)];
  const auto at = std::find(own.begin(), own.end(), code);
  // A release without a matching press, as can follow release_all, gives no KeyUp.
  if (at == own.end()) return false;
  own.erase(at);
  // A key still held by a source without repeats keeps its schedule, or
  // starts one from now when the keyboard that repeated it let go.
  update_repeat(code, host_ms);
  return !held(code);
}

void KeySources::release_all() {
  for (std::vector<int>& codes : held_) codes.clear();
  repeating_.clear();
}

// One holder that repeats by itself rules out a schedule, whatever the others hold. A schedule
// already running keeps its due time, so a second touch or gamepad press does not restart the
// delay.
void KeySources::update_repeat(int code, std::int64_t host_ms) {
  bool wanted = false;
  for (std::size_t s = 0; s < kSources; ++s) {
    if (!contains(held_[s], code)) continue;
    if (kInputSources[s].repeats_itself) {
      wanted = false;
      break;
    }
    wanted = true;
  }
  const auto at = std::find_if(repeating_.begin(), repeating_.end(),
                               [&](const Repeating& r) { return r.code == code; });
  if (!wanted) {
    if (at != repeating_.end()) repeating_.erase(at);
  } else if (at == repeating_.end()) {
    repeating_.push_back({code, host_ms + kRepeatDelayMs});
  }
}

std::optional<std::int64_t> KeySources::next_repeat() const {
  std::optional<std::int64_t> next;
  for (const Repeating& r : repeating_) {
    if (!next || r.due < *next) next = r.due;
  }
  return next;
}

std::optional<KeySources::Repeat> KeySources::take_repeat(std::int64_t host_ms) {
  Repeating* first = nullptr;
  for (Repeating& r : repeating_) {
    if (r.due <= host_ms && (!first || r.due < first->due)) first = &r;
  }
  if (!first) return std::nullopt;
  const std::int64_t late = (host_ms - first->due) / kRepeatIntervalMs;
  // Due at 1000 and asked at 1400, a key is 10 intervals late; due moves on by 6 intervals to
  // 1240, leaving 1240, 1280, 1320, 1360 and 1400.
  if (late >= kMaxRepeatBacklog) first->due += (late - kMaxRepeatBacklog + 1) * kRepeatIntervalMs;
  const Repeat repeat{first->code, first->due};
  first->due += kRepeatIntervalMs;
  return repeat;
}

}  // namespace zorbin
