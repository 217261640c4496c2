// The child-process module: how a child's end is read, what a forked child
// keeps of its parent's descriptors, and the give-up rule for one that
// keeps dying.
#include "platform/non_windows/child_processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The int behind state becomes the child's exit status, so each test picks how its child ends.
int returnsGiven(void* state) { return *static_cast<int*>(state); }

// SIGKILL cannot be caught, so the return is never reached and the child ends by signal, with no
// exit status.
int killsItself(void*) {
  raise(SIGKILL);
  return 0;
}

// 0 when none of the descriptors given is open in the child.
int closedInChild(void* state) {
  // The loop reads exactly two ints, so a caller with one descriptor to check must repeat it.
  // F_GETFD gives -1 on a closed descriptor.
  const int* fds = static_cast<int*>(state);
  for (int i = 0; i < 2; ++i)
    if (fcntl(fds[i], F_GETFD) != -1) return 1;
  return 0;
}

// Polls once a millisecond, 2000 times at most, so a child that hangs fails the test after about
// two seconds instead of blocking it. childEnded sets the local pid to 0 once the child has ended.
int waitFor(pid_t pid) {
  int status = 0;
  for (int tries = 0; tries < 2000 && !childEnded(&pid, &status); ++tries) usleep(1000);
  EXPECT_EQ(pid, 0) << "the child did not end";
  return status;
}

TEST(ChildProcesses, AnEndIsReadAsInputOutputGoneFailedOrKilled) {
  const struct {
    int code;
    ChildEnd end;
    const char* said;
  } cases[] = {{0, ChildEnd::Input, "exit status 0"},
               {kChildOutputGoneStatus, ChildEnd::OutputGone, "exit status 3"},
               {1, ChildEnd::Failed, "exit status 1"},
               {127, ChildEnd::Failed, "exit status 127"}};
  for (const auto& c : cases) {
    // The row is const and startForked takes a plain void*, hence the copy.
    int code = c.code;
    int status = waitFor(startForked(returnsGiven, &code, nullptr, 0));
    EXPECT_EQ(childEndOf(status), c.end) << c.code;
    EXPECT_EQ(howChildEnded(status), c.said);
  }
  int status = waitFor(startForked(killsItself, nullptr, nullptr, 0));
  EXPECT_EQ(childEndOf(status), ChildEnd::Killed);
  // rfind from position 0 can match only at the start, so this is a prefix test; the text after
  // the number is left free.
  EXPECT_EQ(howChildEnded(status).rfind("signal 9", 0), 0u) << howChildEnded(status);
}

// The fds it is given and those kept from every child are closed there,
// and stay open here.
TEST(ChildProcesses, AForkedChildKeepsNoneOfWhatItIsToldToClose) {
  int given[2], held[2];
  ASSERT_EQ(pipe(given), 0);
  ASSERT_EQ(pipe(held), 0);
  keepFromChildren(held[0]);
  int both[2] = {given[0], held[0]};
  EXPECT_EQ(childEndOf(waitFor(startForked(closedInChild, both, &given[0], 1))), ChildEnd::Input);
  // The counterpart of the check above: given[0] is not listed this time, so the child finds it
  // open and returns 1. Without it, a child that closed everything would pass too.
  int onlyGiven[2] = {given[0], given[0]};
  EXPECT_EQ(childEndOf(waitFor(startForked(closedInChild, onlyGiven, nullptr, 0))), ChildEnd::Failed)
      << "closed though not asked";
  for (int fd : {given[0], given[1], held[0], held[1]}) EXPECT_NE(fcntl(fd, F_GETFD), -1);
}

TEST(ChildProcesses, EndChildrenStopsAndReapsEveryOne) {
  pid_t pids[3] = {0, 0, 0};
  // pause() blocks until a signal comes, so these children end only if endChildren stops them.
  for (pid_t& pid : pids) pid = startForked([](void*) { return pause(), 0; }, nullptr, nullptr, 0);
  endChildren(pids, 3);
  for (pid_t pid : pids) EXPECT_EQ(pid, 0);
  int status = 0;
  // With no child left waitpid gives -1; a running one would give 0 and an unreaped one its pid.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left unreaped";
}

TEST(ChildProcesses, TheFifthDeathWithinAMinuteGivesUp) {
  DeathRecord quick{};
  for (uint64_t at : {1000u, 2000u, 3000u, 4000u}) EXPECT_FALSE(noteDeath(&quick, at));
  EXPECT_TRUE(noteDeath(&quick, 1000 + kDeathWindowMs - 1));
  DeathRecord spread{};
  for (uint64_t at : {1000u, 2000u, 3000u, 4000u}) EXPECT_FALSE(noteDeath(&spread, at));
  // Exactly one window after the first death is already too late. One millisecond on, the last
  // five run from 2000 to 1001 + kDeathWindowMs, which is within it.
  EXPECT_FALSE(noteDeath(&spread, 1000 + kDeathWindowMs)) << "five deaths over more than a minute";
  EXPECT_TRUE(noteDeath(&spread, 1000 + kDeathWindowMs + 1)) << "the last five within a minute";
}

}  // namespace
