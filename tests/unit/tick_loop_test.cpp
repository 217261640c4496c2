// The native hosts' frame timer and wait: how long to sleep and when a tick
// is due, late ticks delivered once, and the one wait over the display and
// the pause sources that a readable descriptor or a stop signal ends.
#include "platform/non_windows/backend.h"
#include "platform/non_windows/pause_sources.h"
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
    deliverFrame(&timer, &saver, step.now, 20);
    EXPECT_EQ(timer.nextTickMs, step.next) << "delivered at " << step.now;
  }
}

// A pause source on a pipe: each readable byte is one report, 'h' hidden,
// 's' slowed, anything else seen at full rate.
struct PipeSource {
  int fd;
  int followed;
};

int pipeFd(const void* data) { return static_cast<const PipeSource*>(data)->fd; }

PauseReport followPipe(void* data) {
  PipeSource* source = static_cast<PipeSource*>(data);
  ++source->followed;
  char byte = 0;
  if (source->followed > 1 && read(source->fd, &byte, 1) != 1) byte = 0;
  return PauseReport{byte == 'h', byte == 's'};
}

TEST(TickLoop, EachSourceWokenIsFollowedUnderItsOwnCause) {
  int display[2], first[2], second[2];
  ASSERT_EQ(pipe(display), 0);
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  PipeSource a{first[0], 0}, b{second[0], 0}, none{-1, 0};
  PauseSources sources;
  SaverVisibility visibility{};
  addPauseSource(&sources, PauseSource{&a, pipeFd, followPipe, kHiddenCovered}, &visibility);
  addPauseSource(&sources, PauseSource{&none, pipeFd, followPipe, kHiddenPage}, &visibility);
  addPauseSource(&sources, PauseSource{&b, pipeFd, followPipe, kHiddenPower}, &visibility);
  EXPECT_EQ(a.followed + b.followed + none.followed, 3);  // each once, at registration
  WaitResult quiet = waitForEvents(display[0], &sources, &visibility, 10);
  EXPECT_EQ(quiet.displayEvents, 0);
  EXPECT_EQ(a.followed + b.followed, 2);  // nothing came: nobody followed
  ASSERT_EQ(write(second[1], "h", 1), 1);
  ASSERT_EQ(write(display[1], "x", 1), 1);
  WaitResult hidden = waitForEvents(display[0], &sources, &visibility, 5000);
  EXPECT_TRUE(hidden.displayEvents & POLLIN);
  EXPECT_EQ(b.followed, 2);
  EXPECT_EQ(a.followed, 1);
  EXPECT_EQ(visibility.hiddenBy, unsigned(kHiddenPower));
  EXPECT_FALSE(hidden.seenAgain);
  ASSERT_EQ(write(first[1], "s", 1), 1);
  waitForEvents(-1, &sources, &visibility, 5000);
  EXPECT_EQ(visibility.slowedBy, unsigned(kHiddenCovered));
  EXPECT_EQ(framePeriodMs(visibility, 20), 40u);
  ASSERT_EQ(write(second[1], "-", 1), 1);  // the power source lets go: seen again
  WaitResult seen = waitForEvents(-1, &sources, &visibility, 5000);
  EXPECT_TRUE(seen.seenAgain);
  EXPECT_EQ(visibility.hiddenBy, 0u);
  EXPECT_EQ(none.followed, 1);
  for (int fd : {display[0], display[1], first[0], first[1], second[0], second[1]}) close(fd);
}

// A wait with no limit ends the same way; a long limit here makes a wait
// that missed the pipe fail rather than hang.
TEST(TickLoop, AStopSignalEndsTheWait) {
  catchStopSignals();
  ASSERT_GE(stopSignalFd(), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  PauseSources sources;
  SaverVisibility visibility{};
  raise(SIGTERM);  // before the wait: only the pipe can end it
  WaitResult woken = waitForEvents(ends[0], &sources, &visibility, 5000);
  EXPECT_TRUE(woken.stopSignal);
  EXPECT_EQ(woken.displayEvents, 0);
  EXPECT_TRUE(stopRequested());
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
