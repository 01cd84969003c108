// What a list of games shows of one game: when it ended, its score, the
// section it reached and how long it lasted. It is taken from the game as
// it stood when it ended, never read back out of its recording.
#pragma once

#include <cstdint>

namespace zorbin {

struct GameSummary {
  std::int64_t ended_ms = 0;  // when it ended: milliseconds since 1970-01-01 00:00 UTC
  std::int32_t score = 0;
  std::int32_t section = 0;
  // From its Start to its end on the game's own clock (a pause is not in it).
  std::int64_t length_ms = 0;
  friend bool operator==(const GameSummary&, const GameSummary&) = default;
};

}  // namespace zorbin
