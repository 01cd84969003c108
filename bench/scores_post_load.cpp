// The submission load of the score server's benchmark (bench/scores_load.sh):
// COUNT recordings POSTed from CLIENTS concurrent clients on loopback, each
// the same hour of play with a comment line of its own, so each is a new
// entry verified in full. Prints submissions a second and the latency's
// p50 and p99, and writes "ID SCORE" of every 201 answer to IDS_FILE as it
// comes (so a SIGKILL in the middle leaves the list of what was answered).
//
//   scores_post_load PORT RECORDING COUNT CLIENTS IDS_FILE [TAG]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scores/loopback_http.h"

namespace {

using zorbin::scores::testing::Answer;
using zorbin::scores::testing::post_as;

long long field(const std::string& json, const char* name) {
  const auto p = json.find(std::string("\"") + name + "\":");
  return p == std::string::npos ? -1 : std::atoll(json.c_str() + p + std::strlen(name) + 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: scores_post_load PORT RECORDING COUNT CLIENTS IDS_FILE [TAG]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  std::ifstream in(argv[2], std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string base = all.str();
  const int count = std::atoi(argv[3]);
  const int clients = std::atoi(argv[4]);
  std::FILE* ids = std::fopen(argv[5], "w");
  const std::string tag = argc > 6 ? argv[6] : "1";
  if (base.empty() || count <= 0 || clients <= 0 || ids == nullptr) {
    std::fprintf(stderr, "scores_post_load: bad arguments\n");
    return 2;
  }
  std::atomic<int> next{0}, created{0}, existing{0}, refused{0}, lost{0};
  std::mutex mutex;
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(count));
  const auto began = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      const std::string name = "Load" + std::to_string(c % 10);
      const std::string key = "load-key-" + std::to_string(c % 10) + "-0123456789abcdef";
      for (int k; (k = next++) < count;) {
        std::string body = "# load " + tag + "." + std::to_string(k) + "\n";
        body += base;
        const auto t0 = std::chrono::steady_clock::now();
        const Answer r = post_as(port, "/api/games?name=" + name, key, body);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::lock_guard lock(mutex);
        if (r.status == 0) {
          ++lost;
          return;  // the server is gone: this client stops
        }
        latencies.push_back(ms);
        if (r.status == 201) {
          ++created;
          std::fprintf(ids, "%lld %lld\n", field(r.body, "id"), field(r.body, "score"));
          std::fflush(ids);
        } else if (r.status == 200) {
          ++existing;
        } else {
          ++refused;
          if (refused == 1) std::fprintf(stderr, "refused (%d): %s", r.status, r.body.c_str());
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::fclose(ids);
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    if (latencies.empty()) return 0.0;
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(p * static_cast<double>(latencies.size())))];
  };
  const int answered = static_cast<int>(latencies.size());
  std::printf(
      "%d submissions of %zu bytes from %d clients in %.2f s: %.0f a second, p50 %.1f ms, "
      "p99 %.1f ms; %d created, %d existing, %d refused, %d without an answer\n",
      answered, base.size(), clients, secs, answered / secs, pct(0.50), pct(0.99), created.load(),
      existing.load(), refused.load(), lost.load());
  return refused == 0 ? 0 : 1;
}
