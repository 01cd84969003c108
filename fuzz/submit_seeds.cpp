// The seed inputs of fuzz_submit: a script played through the host and its
// recorder, as the window records a game, then submitted as it is, forged,
// under a bad name and for the live table.
#include "submit_seeds.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "recording/open_recording.h"

namespace {

std::string record_script(const std::string& script_file) {
  std::ifstream in(script_file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_submit: cannot read %s\n", script_file.c_str());
    std::exit(1);
  }
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zorbin::RecordingText text("seed 0\n" + script);
  zorbin::OpenedRecording opened = zorbin::open_recording(text);
  if (opened.refused) {
    std::fprintf(stderr, "fuzz_submit: %s: %s\n", script_file.c_str(), opened.refused->c_str());
    std::exit(1);
  }
  std::string recording;
  zorbin::Host host(opened.seed, [&recording](std::string_view line) {
    recording.append(line);
    recording += '\n';
    return true;
  });
  bool done = false;
  host.play(std::move(opened.script), 0, [&done] { done = true; });
  std::int64_t t = 0;
  while (!done && !host.ended()) {
    const auto wake = host.next_wake();
    if (!wake) break;
    t = *wake;
    host.advance_to(t);
  }
  host.close(t + 500);
  return recording;
}

}  // namespace

void write_submit_seeds(const std::filesystem::path& dir, const std::string& script_file) {
  const std::string recording = record_script(script_file);
  const std::string head =
      "Authorization: Bearer fuzz-key-0123456789abcdef\nContent-Type: text/plain\n\n";
  std::string forged;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    if (line == "expect score 0") {
      forged += "set score 99990\nexpect score 99990\n";
    } else {
      forged += line + '\n';
    }
  }
  std::string padding;
  while (padding.size() < (17 << 10)) padding += "# a comment line, as a recording may have\n";
  const std::pair<const char*, std::string> seeds[] = {
      {"recorded", "POST /api/games?name=Ann+Walker\n" + head + recording},
      {"forged-score", "POST /api/games?name=Ann+Walker&table=open\n" + head + forged},
      {"bad-name", "POST /api/games?name=Ann%0a%1b[31m\n" + head + recording},
      {"live-table", "POST /api/games?name=ann.walker&table=live\n" + head + recording},
      // Past the fuzzer's body limit of 16 KiB, with comment lines.
      {"too-large", "POST /api/games?name=Ann\n" + head + recording + padding},
  };
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : seeds) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "fuzz_submit: cannot write %s\n", (dir / name).c_str());
      std::exit(1);
    }
  }
}
