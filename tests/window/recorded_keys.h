// Every key that reached the form in a window test, read from the game's
// recording: ('d', code) for KeyDown, ('u', code) for KeyUp.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recording/replay.h"

namespace zorbin {

using Keys = std::vector<std::pair<char, int>>;

// A recording sink that keeps the keys of the recording in `keys`.
inline Recorder::Sink record_keys(Keys& keys) {
  return [&keys](std::string_view line) {
    if (line.starts_with("keydown "))
      keys.emplace_back('d', std::stoi(std::string(line.substr(8))));
    if (line.starts_with("keyup ")) keys.emplace_back('u', std::stoi(std::string(line.substr(6))));
    return true;
  };
}

}  // namespace zorbin
