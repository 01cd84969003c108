/*
 * Buckets refill lazily: take adds the tokens earned since the last refill, then spends or
 * refuses, with one mutex held over the whole map.
 */
#include "scores/rate.h"

#include <algorithm>
#include <cmath>

namespace zorbin::scores {

std::optional<int> RateLimit::take(const std::string& address, double cost, std::int64_t now_ms) {
  if (rate_ <= 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (buckets_.size() > 4096 && now_ms - swept_ms_ > 1000) sweep(now_ms);
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now_ms});
  Bucket& b = it->second;
  if (!fresh && now_ms > b.at_ms) {
    b.tokens = std::min(burst_, b.tokens + rate_ * static_cast<double>(now_ms - b.at_ms) / 1000.0);
    b.at_ms = now_ms;
  }
  if (b.tokens >= cost) {
    b.tokens -= cost;
    return std::nullopt;
  }
  // With rate_ 20, a cost of 10 and 4 tokens left, (10 - 4) / 20 = 0.3 rounds up to 1 second.
  return std::max(1, static_cast<int>(std::ceil((cost - b.tokens) / rate_)));
}

// Runs with mutex_ held by take. Dropping a full bucket loses nothing, as a new one starts at
// burst_.
void RateLimit::sweep(std::int64_t now_ms) {
  swept_ms_ = now_ms;
  std::erase_if(buckets_, [&](const auto& kv) {
    const Bucket& b = kv.second;
    return b.tokens + rate_ * static_cast<double>(now_ms - b.at_ms) / 1000.0 >= burst_;
  });
}

}  // namespace zorbin::scores
