// Feeds arbitrary scripts to the headless driver: the parser must reject
// what it does not understand with a line error, and the game must survive
// whatever the accepted lines make it do.
//
// With --verify (fuzz_sim --verify CORPUS) each input goes to the checker
// of recordings instead: its verdict must be one of its statuses with a
// message of its own, and a recording it verifies must replay as a plain
// script with no error, a line it refuses as bad or as an expect that does
// not hold must be refused so by the plain run as well.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "recording/reader.h"
#include "sim/sim.h"
#include "sim/verify.h"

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

bool verify_mode = false;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

void fuzz_verify(std::string_view input) {
  std::string text;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t nl = input.find('\n', start);
    const bool last = nl == std::string_view::npos;
    if (last) nl = input.size();
    text += shorten_waits(input.substr(start, nl - start));
    if (!last) text += '\n';
    start = nl + 1;
  }
  const zorbin::Verdict v = zorbin::verify_recording(text);
  check(v.status == 0 || v.status == 2 || v.status == 3 || v.status == 4);
  check(v.message.empty() == (v.status == 0));
  check(v.message.starts_with("line ") || v.status == 0 ||
        v.message == "a recording begins with seed" ||
        v.message.starts_with("incomplete recording: no expect for ") ||
        v.message == "longer than the 16 MiB a recording may have");
  if (v.status == 4) return;
  // The same text as a plain script, its last line ended.
  if (!text.empty() && text.back() != '\n') return;
  zorbin::Sim sim;
  zorbin::TextSource bytes(text);
  zorbin::ScriptReader reader(bytes);
  const zorbin::ScriptEnd end = zorbin::run_script(sim.script(), reader);
  switch (v.status) {
    case 0:
      check(end.how == zorbin::ScriptEnd::How::Done);
      check(zorbin::verdict_json(v).starts_with(R"({"verified":true,"build":)"));
      break;
    case 2:
      check(end.how == zorbin::ScriptEnd::How::BadLine && end.message == v.message);
      break;
    case 3:
      check(end.how == zorbin::ScriptEnd::How::ExpectFailed && end.message == v.message);
      break;
  }
}

}  // namespace

// Takes --verify off the command line before libFuzzer reads it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  int kept = 0;
  for (int k = 0; k < *argc; ++k) {
    if (std::strcmp((*argv)[k], "--verify") == 0) {
      verify_mode = true;
    } else {
      (*argv)[kept++] = (*argv)[k];
    }
  }
  *argc = kept;
  (*argv)[kept] = nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (verify_mode) {
    fuzz_verify({reinterpret_cast<const char*>(data), size});
    return 0;
  }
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
