// The native hosts' frame timer and wait: how long to sleep and when a tick
// is due, late ticks delivered once, and the wait on descriptors that a
// readable one, a hang-up or a stop signal ends.
#include "platform/non_windows/backend.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

TEST(TickLoop, WaitsUntilTheTickOrAsLongAsIdleAllows) {
  const FrameTimer timer = startFrameTimer(1000, 20);
  EXPECT_EQ(timer.nextTickMs, 1020u);
  const struct {
    bool ticking;
    int idle;
    uint64_t now;
    int wait;
    bool due;
  } cases[] = {
      {true, 0, 1000, 20, false},              // a period ahead
      {true, 0, 1019, 1, false},
      {true, 0, 1020, 0, true},                // due on the dot
      {true, 0, 5000, 0, true},                // long late: due at once, not a huge wait
      {false, kNoWaitLimit, 1000, kNoWaitLimit, false},  // hidden: until an event
      {false, kNoWaitLimit, 5000, kNoWaitLimit, false},  // however late, nothing ticks
      {false, kStoppedTimerWaitMs, 1000, kStoppedTimerWaitMs, false},
      {false, 7, 1019, 7, false},              // the host's next deadline, not the tick's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameWaitMs(timer, c.ticking, c.idle, c.now), c.wait) << c.ticking << " at " << c.now;
    EXPECT_EQ(frameDue(timer, c.ticking, c.now), c.due) << c.ticking << " at " << c.now;
  }
}

TEST(TickLoop, ALateTickIsDeliveredOnceAndTheNextKeepsThePeriod) {
  PlatformWindow saver{};  // its timer stopped: the tick goes nowhere, the schedule still moves
  saver.timerPeriodMs = 20;
  FrameTimer timer = startFrameTimer(0, 20);
  const struct {
    uint64_t now, next;
  } steps[] = {
      {20, 40},   // on time
      {45, 60},   // a little late: the next stays on the period
      {60, 80},
      {175, 180}, // five periods late: one tick, then the next whole period
      {181, 200},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(frameDue(timer, true, step.now)) << step.now;
    deliverFrame(&timer, &saver, step.now);
    EXPECT_EQ(timer.nextTickMs, step.next) << "delivered at " << step.now;
  }
}

TEST(TickLoop, AWaitEndsOnAReadableOrClosedDescriptorAndSkipsNegativeOnes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int fds[3] = {-1, ends[0], -1};
  WaitResult quiet = waitForFds(fds, 3, 10);  // nothing to read: the limit ends it
  EXPECT_EQ(quiet.events[1], 0);
  EXPECT_FALSE(quiet.stopSignal);
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  WaitResult readable = waitForFds(fds, 3, 5000);
  EXPECT_TRUE(readable.events[1] & POLLIN);
  EXPECT_EQ(readable.events[0], 0);
  EXPECT_EQ(readable.events[2], 0);
  char byte = 0;
  ASSERT_EQ(read(ends[0], &byte, 1), 1);
  close(ends[1]);
  WaitResult hungUp = waitForFds(fds, 3, 5000);
  EXPECT_TRUE(hungUp.events[1] & POLLHUP);
  close(ends[0]);
}

// A wait with no limit ends the same way; a long limit here makes a wait
// that missed the pipe fail rather than hang.
TEST(TickLoop, AStopSignalEndsTheWait) {
  catchStopSignals();
  ASSERT_GE(stopSignalFd(), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  raise(SIGTERM);  // before the wait: only the pipe can end it
  WaitResult woken = waitForFds(&ends[0], 1, 5000);
  EXPECT_TRUE(woken.stopSignal);
  EXPECT_EQ(woken.events[0], 0);
  EXPECT_TRUE(stopRequested());
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
