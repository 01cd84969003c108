// The recording of an hour's random play, made by the game's own recorder:
// keys pressed and let go at random, Start again after every game over,
// the size of a real hour's recording. What the verifier's benchmark checks
// and the score server's load benchmark sends.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "session/session.h"

namespace zorbin {

inline std::string hour_recording(std::uint64_t seed) {
  std::string text;
  Recorder recorder(seed, [&](std::string_view line) {
    text += line;
    text += '\n';
    return true;
  });
  Session session(seed, [&](const HandlerRun& run) { recorder.handler(run); });
  std::mt19937 random(static_cast<std::uint32_t>(seed));
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  constexpr std::array<int, 5> kKeys = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
  constexpr std::array<std::int64_t, 9> kWaits = {1, 16, 35, 70, 70, 140, 300, 700, 1500};
  constexpr std::int64_t kHour = std::int64_t{60} * 60 * 1000;
  std::vector<int> held;
  session.menu(MenuCommand::Start);
  while (session.now() < kHour) {
    const std::size_t c = pick(100);
    if (c < 45) {
      session.run_for(std::min(kHour - session.now(), kWaits[pick(kWaits.size())]));
    } else if (c < 75) {
      const int key = kKeys[pick(kKeys.size())];
      session.key_down(key);
      held.push_back(key);
    } else if (c < 97) {
      if (held.empty()) continue;
      const std::size_t k = pick(held.size());
      session.key_up(held[k]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      session.menu(MenuCommand::Start);
    }
  }
  recorder.finish(session.now(), session.settled());
  return text;
}

}  // namespace zorbin
