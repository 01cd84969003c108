// Feeds arbitrary scripts to the headless driver: the parser must reject
// what it does not understand with a line error, and the game must survive
// whatever the accepted lines make it do.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "sim/sim.h"

namespace {

// Long waits are legal but only burn time: keep each run short.
constexpr long long kMaxWaitPerLine = 20000;

std::string shorten_waits(std::string_view line) {
  std::string_view rest = line;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.substr(0, 5) != "wait ") return std::string(line);
  long long ms = 0;
  for (char c : rest.substr(5)) {
    if (c < '0' || c > '9') return std::string(line);
    ms = ms * 10 + (c - '0');
    if (ms > kMaxWaitPerLine) return "wait " + std::to_string(kMaxWaitPerLine);
  }
  return std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t seed = 0;
  for (int k = 0; k < 8; ++k) seed = (seed << 8) | data[k];
  const std::string_view script(reinterpret_cast<const char*>(data) + 8, size - 8);

  std::ostringstream trace;
  zorbin::Sim sim(seed, &trace);
  std::size_t start = 0;
  try {
    while (start <= script.size() && !sim.exited()) {
      std::size_t nl = script.find('\n', start);
      if (nl == std::string_view::npos) nl = script.size();
      sim.line(shorten_waits(script.substr(start, nl - start)));
      start = nl + 1;
    }
  } catch (const zorbin::ScriptError& e) {
    if (std::string_view(e.what()).substr(0, 5) != "line ") __builtin_trap();
  }
  return 0;
}
