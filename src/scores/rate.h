// A token bucket for each client address: `rate` tokens a second up to
// `burst`; a request takes its cost or is refused with the seconds until
// the bucket holds enough again.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zorbin::scores {

class RateLimit {
 public:
  // A rate of 0 lets every request through.
  RateLimit(double rate, double burst) : rate_(rate), burst_(burst) {}

  // Takes `cost` tokens of `address`'s bucket at `now_ms`; when there are
  // too few, takes nothing and gives the whole seconds to wait.
  std::optional<int> take(const std::string& address, double cost, std::int64_t now_ms);

 private:
  struct Bucket {
    double tokens;
    std::int64_t at_ms;
  };
  // Forgets the buckets that have filled up again, so a flood of addresses
  // costs memory only while they keep coming.
  void sweep(std::int64_t now_ms);

  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::int64_t swept_ms_ = 0;
};

}  // namespace zorbin::scores
