// The platform's threads: how many processors a run counts on, and the count
// by which two threads take turns.

#include "platform/threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace polymill::test {
namespace {

#ifdef __linux__
// Under `taskset -c 0`, or a container's cpuset of one, a second thread would
// only take turns with the first: the processors counted are those allowed.
TEST(Processors, AreThoseTheAffinityAllows) {
  unsigned seen = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
      seen = platform::processorsAvailable();
    }
  }).join();
  if (seen == 0) {
    GTEST_SKIP() << "this system does not let a thread change its affinity";
  }
  EXPECT_EQ(seen, 1u);
  EXPECT_GE(platform::processorsAvailable(), 1u);
}
#endif

// Each raise wakes the thread that waits past the count it saw, and what the
// raising thread wrote before it is there to read.
TEST(TurnCount, EachRaiseWakesTheWaiterWithWhatWasWritten) {
  platform::TurnCount handed;
  platform::TurnCount taken;
  constexpr std::uint32_t kTurns = 1000;
  std::uint32_t shared = 0;
  std::uint32_t sum = 0;
  std::thread taker([&] {
    for (std::uint32_t seen = 0; seen < kTurns;) {
      seen = handed.waitPast(seen);
      sum += shared;
      taken.raise();
    }
  });
  for (std::uint32_t turn = 1; turn <= kTurns; ++turn) {
    shared = turn;
    handed.raise();
    taken.waitPast(turn - 1);
  }
  taker.join();
  EXPECT_EQ(sum, kTurns * (kTurns + 1) / 2);
}

}  // namespace
}  // namespace polymill::test
