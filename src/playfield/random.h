// The game's uniform random source: SplitMix64, never reseeded by the game.
#pragma once

#include <cstdint>

namespace zorbin {

class SplitMix64 {
 public:
  static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;

  explicit SplitMix64(std::uint64_t seed = 0) : s_(seed) {}

  // The next 64-bit output.
  std::uint64_t next64() {
    s_ += kGamma;
    return mix(s_);
  }

  // The next value as a whole number 0 to 2^24 - 1; R = u / 2^24.
  std::uint32_t next24() { return static_cast<std::uint32_t>(next64() >> 40); }

  // Skips n outputs in O(1) and returns the 24-bit form of the last one
  // (n must be at least 1).
  std::uint32_t skip(std::uint64_t n) {
    s_ += kGamma * n;
    return static_cast<std::uint32_t>(mix(s_) >> 40);
  }

  // draw n: floor(R * n) for a value u, which is (u * n) >> 24.
  static int scale(std::uint32_t u, int n) {
    return static_cast<int>((static_cast<std::uint64_t>(u) * static_cast<std::uint64_t>(n)) >> 24);
  }

  std::uint64_t state() const { return s_; }

 private:
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  std::uint64_t s_;
};

}  // namespace zorbin
