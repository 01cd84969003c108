// The game's program: a session of the game and its window.
#include "window/program.h"

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "session/session.h"
#include "window/game_window.h"

namespace {

// Milliseconds since the kernel started this process, so the figure covers
// loading the libraries too; -1 when the kernel does not say.
long long ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // Field 22 (start time in clock ticks since boot) counts from the ")" that
  // ends field 2, the command name.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int k = 3; k <= 22 && (rest >> field); ++k) {
    if (k == 22) start_ticks = std::stoull(field);
  }
  timespec now{};
  if (start_ticks == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return -1;
  const long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return now_ms - static_cast<long long>(start_ticks * 1000 / ticks_per_second);
}

std::uint64_t seed_from_system() {
  std::random_device device;
  const std::uint64_t high = device();
  return (high << 32) | device();
}

}  // namespace

namespace zorbin {

int window_main(int argc, char** argv) {
  QElapsedTimer since_start;
  since_start.start();
  QApplication app(argc, argv);

  Session session(seed_from_system());
  GameWindow window(session, [&since_start] { return since_start.elapsed(); });
  if (qEnvironmentVariable("ZORBIN_REPORT_FIRST_FRAME") == QLatin1String("1")) {
    window.setFirstPaintHook([] {
      std::fprintf(stderr, "first-frame-ms %lld\n", ms_since_process_start());
      std::fflush(stderr);
    });
  }
  window.showCentred();
  return app.exec();
}

}  // namespace zorbin
