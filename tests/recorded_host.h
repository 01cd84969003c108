// A front end in a test: a host of seed 5 whose recording is kept, woken
// whenever it asks to, with what reached the game read back from that
// recording.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/frmzorbin.h"
#include "host/host.h"
#include "playfield/key_codes.h"

namespace zorbin {

using Lines = std::vector<std::string>;

struct RecordedHost {
  Lines recording;
  Host host{5, [this](std::string_view line) {
              recording.emplace_back(line);
              return true;
            }};
  Frmzorbin& form = host.session().form();

  // Wakes the host whenever it asks to, as a front end does, up to host_ms.
  void run_to(std::int64_t host_ms) {
    while (const auto wake = host.next_wake()) {
      if (*wake > host_ms) break;
      host.advance_to(*wake);
    }
    host.advance_to(host_ms);
  }
  void down(InputSource source, int code, std::int64_t host_ms) {
    run_to(host_ms);
    host.key_down(source, code, host_ms);
  }
  void up(InputSource source, int code, std::int64_t host_ms) {
    run_to(host_ms);
    host.key_up(source, code, host_ms);
  }

  // What reached the game from the form's time `from` on: each key and
  // menu line with the form's time it came at ("1340 keydown 32").
  Lines inputs(std::int64_t from = 0) const {
    Lines out;
    std::int64_t t = 0;
    for (const std::string& line : recording) {
      if (line.starts_with("wait ")) {
        t += std::stoll(line.substr(5));
      } else if ((line.starts_with("key") || line.starts_with("menu")) && t >= from) {
        out.push_back(std::to_string(t) + " " + line);
      }
    }
    return out;
  }

  // Start at host_ms, and A at the banner 100 ms later: the game tick runs.
  void start_playing(std::int64_t host_ms) {
    run_to(host_ms);
    host.menu(MenuCommand::Start, host_ms);
    down(InputSource::Keyboard, kKeyA, host_ms + 100);
    up(InputSource::Keyboard, kKeyA, host_ms + 100);
    ASSERT_TRUE(form.Tmr2.Enabled());
  }
};

}  // namespace zorbin
