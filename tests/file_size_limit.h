// A disk that fills up, for a test: writes past a size refused with EFBIG
// (RLIMIT_FSIZE), which also holds for root, as a full disk does.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace zorbin {

// Runs `f` with writes past `bytes` refused, SIGXFSZ ignored meanwhile.
template <class F>
void with_file_size_limit(rlim_t bytes, F&& f) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
  rlimit limited = old;
  limited.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  f();
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(sigaction(SIGXFSZ, &before, nullptr), 0);
}

}  // namespace zorbin
