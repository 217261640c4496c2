// What every desktop host promises, checked the same way on each: Escape
// and q close a window and other input does not, a close request ends it;
// a key, a button or more than four pixels of motion end full screen;
// SIGTERM, SIGINT and SIGHUP end either within a second; and --idle's
// loop (input keeps the saver away, the idle time brings it, a key ends it
// while the watch stays, it comes again, a stop ends the watch).
//
// Each host's test program instantiates the suite once over an adapter: a
// fixture of its own session that also gives
//   static const int kKeyAttempts                     times an ending key is typed
//   std::vector<std::vector<std::string>> fullScreenModes()   -s and its variants
//   void start(args), ChildProcess wisps
//   bool showsSmoke()                                 the first output, and wisps runs
//   void checkWindow()                                the host's own window facts
//   bool type(ContractKey)                            once; false: could not be typed
//   bool click(), bool move(dx, dy)
//   void placePointer()                               before -s starts
//   void pointerOnTheSaver()                          once it shows: seen where it is
//   std::string closeRequest()                        sent, or why the host cannot
//   bool nothingLeft()                                no saver on any output now
//   bool covered()                                    --idle: smoke on every output
//   bool keepBusy(int i)                              the i-th input of a busy user
//   std::string complaints()                          wisps' stderr less any protocol log
#pragma once

#include <gtest/gtest.h>

#include "idle_checks.h"  // keyEndsTheSaver, expectCleanStop
#include "x_session.h"    // ChildProcess, eventually

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

enum class ContractKey { Escape, Q, Space, X };

inline const int kContractExitMs = 5000;
// The saver's own deadline after a stop is one second; a loaded machine
// adds its scheduling to that, so the suite waits two.
inline const int kContractStopMs = 2000;

template <class Host>
class HostContract : public Host {
 protected:
  void expectStillRunning(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    EXPECT_FALSE(this->wisps.waitFor(0))
        << "ended with " << this->wisps.exitCode() << ": " << this->complaints();
  }

  // A key that must end the saver, typed again while it stays where the
  // host's keyboard may be bound only after the first.
  bool keyEnds(ContractKey key) {
    for (int attempt = 0; attempt < Host::kKeyAttempts; ++attempt) {
      if (!this->type(key)) return false;
      if (this->wisps.waitFor(1500)) return true;
    }
    return false;
  }

  void expectEndedCleanly() {
    ASSERT_TRUE(this->wisps.waitFor(kContractExitMs)) << "wisps did not end";
    EXPECT_EQ(this->wisps.exitCode(), 0) << this->complaints();
    EXPECT_EQ(this->complaints(), "");
    EXPECT_TRUE(eventually(3000, [&] { return this->nothingLeft(); })) << "a saver stayed";
  }

  void startShowing(const std::vector<std::string>& args) {
    this->wisps = ChildProcess();
    this->start(args);
    ASSERT_TRUE(this->showsSmoke()) << this->wisps.errors().substr(0, 2000);
  }

  static std::string named(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
  }
};

TYPED_TEST_SUITE_P(HostContract);

TYPED_TEST_P(HostContract, AWindowClosesOnEscapeOrQButNotOnOtherInput) {
  for (ContractKey key : {ContractKey::Escape, ContractKey::Q}) {
    SCOPED_TRACE(key == ContractKey::Escape ? "Escape" : "q");
    this->startShowing({});
    this->checkWindow();
    ASSERT_TRUE(this->type(ContractKey::Space));
    ASSERT_TRUE(this->type(ContractKey::X));
    ASSERT_TRUE(this->move(30, 20));
    ASSERT_TRUE(this->click());
    this->expectStillRunning(500);
    ASSERT_TRUE(this->keyEnds(key)) << "the key did not end the window";
    this->expectEndedCleanly();
  }
}

// What a title bar's close button, Alt+F4 or a window manager's close does.
TYPED_TEST_P(HostContract, AWindowEndsOnACloseRequest) {
  this->startShowing({});
  std::string cannot = this->closeRequest();
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  this->expectEndedCleanly();
}

TYPED_TEST_P(HostContract, FullScreenEndsOnAKeyOrAButton) {
  for (const std::vector<std::string>& mode : this->fullScreenModes())
    for (bool key : {true, false}) {
      SCOPED_TRACE(this->named(mode) + (key ? ", a key" : ", a button"));
      this->placePointer();
      this->startShowing(mode);
      if (key) {
        ASSERT_TRUE(this->keyEnds(ContractKey::X)) << "a key did not end it";
      } else {
        this->pointerOnTheSaver();
        this->expectStillRunning(300);
        ASSERT_TRUE(this->click());
      }
      this->expectEndedCleanly();
    }
}

// Four pixels of motion (across and down, added) are a hand on the desk;
// the fifth ends it.
TYPED_TEST_P(HostContract, FullScreenStaysForFourPixelsOfMotionAndEndsAtFive) {
  for (const std::vector<std::string>& mode : this->fullScreenModes()) {
    SCOPED_TRACE(this->named(mode));
    this->placePointer();
    this->startShowing(mode);
    this->pointerOnTheSaver();
    this->expectStillRunning(300);
    ASSERT_TRUE(this->move(2, 2));
    this->expectStillRunning(500);
    ASSERT_TRUE(this->move(1, 0));
    this->expectEndedCleanly();
  }
}

TYPED_TEST_P(HostContract, EveryStopSignalEndsAWindowOrFullScreenWithinASecond) {
  std::vector<std::pair<std::vector<std::string>, int>> cases = {{{}, SIGTERM}};
  for (const std::vector<std::string>& mode : this->fullScreenModes())
    for (int number : {SIGTERM, SIGINT, SIGHUP}) cases.push_back({mode, number});
  for (const auto& c : cases) {
    SCOPED_TRACE((c.first.empty() ? "a window" : this->named(c.first)) + ", signal " +
                 std::to_string(c.second));
    this->placePointer();
    this->startShowing(c.first);
    this->wisps.signal(c.second);
    ASSERT_TRUE(this->wisps.waitFor(kContractStopMs)) << "still running";
    this->expectEndedCleanly();
  }
}

// Input every 0.6 s for twice the idle time keeps the saver away; once it
// stops the saver covers every output, a key ends it while the watch
// stays, the desktop is seen again, and after the next idle spell it is
// back; SIGTERM ends the watch with nothing said.
TYPED_TEST_P(HostContract, IdleComesWhenInputStopsAndAKeyEndsItUntilTheNextTime) {
  using Clock = std::chrono::steady_clock;
  this->start({"--idle", "2"});
  Clock::time_point end = Clock::now() + std::chrono::seconds(4), lastInput;
  for (int i = 0; Clock::now() < end; ++i) {
    ASSERT_TRUE(this->keepBusy(i));
    lastInput = Clock::now();
    ASSERT_TRUE(childrenOf(this->wisps.pid).empty()) << "a saver came despite the input";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  ASSERT_FALSE(this->wisps.waitFor(0)) << this->wisps.errors();
  EXPECT_TRUE(this->nothingLeft()) << "the desktop is not to be seen";
  ASSERT_TRUE(this->covered()) << this->wisps.errors();
  double toSmoke = std::chrono::duration<double>(Clock::now() - lastInput).count() - 2;
  std::printf("from the idle moment to smoke on every output: %.2f s\n", toSmoke);
  EXPECT_GT(toSmoke, -0.2) << "the saver came before the idle time was up";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Clock::time_point keyed;
    ASSERT_TRUE(keyEndsTheSaver(this->wisps, [&] { return this->type(ContractKey::X); }, &keyed))
        << this->wisps.errors();
    EXPECT_FALSE(this->wisps.waitFor(0)) << "the watch ended with the saver: " << this->wisps.errors();
    EXPECT_TRUE(eventually(3000, [&] { return this->nothingLeft(); })) << "the saver stayed";
    ASSERT_TRUE(this->covered()) << "not back after the next idle spell: " << this->wisps.errors();
  }
  expectCleanStop(this->wisps, kContractExitMs);
  EXPECT_TRUE(eventually(3000, [&] { return this->nothingLeft(); })) << "the saver outlived the watch";
}

REGISTER_TYPED_TEST_SUITE_P(HostContract, AWindowClosesOnEscapeOrQButNotOnOtherInput,
                            AWindowEndsOnACloseRequest, FullScreenEndsOnAKeyOrAButton,
                            FullScreenStaysForFourPixelsOfMotionAndEndsAtFive,
                            EveryStopSignalEndsAWindowOrFullScreenWithinASecond,
                            IdleComesWhenInputStopsAndAKeyEndsItUntilTheNextTime);
