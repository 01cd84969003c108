// The recording of random play, as the recorder writes it: Start, then keys
// held and let go at random, Start again now and then.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "session/session.h"

namespace zorbin {

struct RandomPlay {
  std::string text;         // the recording
  std::int64_t end_ms = 0;  // its game time
};

// `ms` of play at `seed`; each line goes to `line` as it is written.
template <typename Line>
std::int64_t random_play(std::int64_t ms, std::uint64_t seed, Line line) {
  Recorder recorder(seed, line);
  Session session(seed, [&](const HandlerRun& run) { recorder.handler(run); });
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  const auto pick = [&](unsigned n) { return random() % n; };
  constexpr std::array<int, 5> kKeys = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
  constexpr std::array<std::int64_t, 9> kWaits = {1, 16, 35, 70, 70, 140, 300, 700, 1500};
  std::vector<int> held;
  session.menu(MenuCommand::Start);
  while (session.now() < ms) {
    const unsigned c = pick(100);
    if (c < 45) {
      session.run_for(std::min(ms - session.now(), kWaits[pick(kWaits.size())]));
    } else if (c < 75) {
      const int key = kKeys[pick(kKeys.size())];
      session.key_down(key);
      held.push_back(key);
    } else if (c < 97) {
      if (held.empty()) continue;
      const std::size_t k = pick(static_cast<unsigned>(held.size()));
      session.key_up(held[k]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      session.menu(MenuCommand::Start);
    }
  }
  recorder.finish(session.now(), session.settled());
  return session.now();
}

inline RandomPlay random_play(std::int64_t ms, std::uint64_t seed) {
  RandomPlay play;
  play.end_ms = random_play(ms, seed, [&](std::string_view l) {
    play.text += l;
    play.text += '\n';
    return true;
  });
  return play;
}

}  // namespace zorbin
