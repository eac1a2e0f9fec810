// Running a check in a child process: for limits (address space, time) that must not touch
// the test program itself.
#pragma once
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace vorbel::testing {

// Runs body in a child process and expects the code it returns to be 0, within a few seconds:
// a body that hangs dies of the alarm and fails.
template <class F>
void ExpectChildSucceeds(F body) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        ::_exit(body());
      },
      ::testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the process has mapped now.
inline rlim_t MappedBytes() {
  std::ifstream f("/proc/self/statm");
  rlim_t pages = 0;
  f >> pages;
  return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Caps the address space at what is mapped now plus extra bytes.
inline void LimitAddressSpace(rlim_t extra) {
  struct rlimit lim {
    MappedBytes() + extra, RLIM_INFINITY
  };
  ::setrlimit(RLIMIT_AS, &lim);
}

}  // namespace vorbel::testing
