// The close rules of each way of hosting the saver.
#include "platform/common/close_rules.h"

#include <gtest/gtest.h>

#include <cstdint>

// Where X's keysyms are at hand, the named values are checked against them;
// the Windows build checks the same table without.
#if __has_include(<X11/keysym.h>)
#include <X11/keysym.h>
// Set only where the header was found, so the XK_ comparisons in the key test drop out elsewhere.
#define WISPS_HAS_X_KEYSYMS 1
#endif

namespace {

// A key event carries no keysym, only the verdict that isClosingKey would have given; its position
// is left at zero.
InputEvent key(bool closingKey) { return InputEvent{InputKind::KeyDown, 0, 0, closingKey}; }
InputEvent moveTo(int x, int y) { return InputEvent{InputKind::PointerMoved, x, y, false}; }
// For kinds that carry neither a position nor a key.
InputEvent of(InputKind kind) { return InputEvent{kind, 0, 0, false}; }

// Both key values appear because full screen ignores the closing flag that window mode depends on.
// Each event gets a new watch, so no earlier one can influence the answer.
TEST(CloseRules, FullScreenClosesOnAnyKeyButtonOrClose) {
  for (InputEvent event : {key(false), key(true), of(InputKind::ButtonDown), of(InputKind::CloseRequest)}) {
    CloseWatch watch = watchInput(SaverMode::FullScreen, 10, 10);
    EXPECT_TRUE(inputCloses(&watch, event)) << static_cast<int>(event.kind);
  }
}

// The distance is the sum of both axes, not the straight line: (103, 102) is 3 + 2 = 5 away and
// closes, though the direct distance is about 3.6, while (102, 102) is 2 + 2 = 4 and does not.
TEST(CloseRules, FullScreenClosesOnlyOnMotionOfMoreThanFourPixels) {
  const struct {
    int x, y;
    bool closes;
  } moves[] = {
      {100, 100, false}, {104, 100, false}, {100, 96, false}, {102, 102, false}, {98, 102, false},
      {105, 100, true},  {100, 95, true},   {103, 102, true}, {97, 98, true},
  };
  for (const auto& move : moves) {
    CloseWatch watch = watchInput(SaverMode::FullScreen, 100, 100);
    EXPECT_EQ(inputCloses(&watch, moveTo(move.x, move.y)), move.closes) << move.x << "," << move.y;
  }
  // Distance is from where the pointer was at creation, not from the last move.
  CloseWatch watch = watchInput(SaverMode::FullScreen, 100, 100);
  // One watch takes all three moves. The steps are 2, 2 and 1 pixels, none enough alone, but the
  // last point is 4 + 1 = 5 from the start.
  EXPECT_FALSE(inputCloses(&watch, moveTo(102, 100)));
  EXPECT_FALSE(inputCloses(&watch, moveTo(104, 100)));
  EXPECT_TRUE(inputCloses(&watch, moveTo(104, 101)));
}

// The watch remembers whether focus was gained, so these three events must go to the same watch in
// this order.
TEST(CloseRules, FullScreenClosesOnLosingFocusItHad) {
  CloseWatch watch = watchInput(SaverMode::FullScreen, 0, 0);
  EXPECT_FALSE(inputCloses(&watch, of(InputKind::FocusLost)));  // never had it
  EXPECT_FALSE(inputCloses(&watch, of(InputKind::FocusGained)));
  EXPECT_TRUE(inputCloses(&watch, of(InputKind::FocusLost)));
}

// One watch sees everything, so this also shows that the ignored events, a gain and loss of focus
// among them, leave nothing behind that closes the window or stops a later request from closing
// it.
TEST(CloseRules, WindowClosesOnlyWhenAsked) {
  CloseWatch watch = watchInput(SaverMode::Window, 0, 0);
  EXPECT_FALSE(inputCloses(&watch, key(false)));
  EXPECT_FALSE(inputCloses(&watch, of(InputKind::ButtonDown)));
  EXPECT_FALSE(inputCloses(&watch, moveTo(500, 500)));
  EXPECT_FALSE(inputCloses(&watch, of(InputKind::FocusGained)));
  EXPECT_FALSE(inputCloses(&watch, of(InputKind::FocusLost)));
  EXPECT_TRUE(inputCloses(&watch, key(true)));
  EXPECT_TRUE(inputCloses(&watch, of(InputKind::CloseRequest)));
}

TEST(CloseRules, EscapeAndQCloseAndNoOtherKeyDoes) {
  // The closing keys stand both as named constants and as literals, so a wrong constant is caught
  // even without X's header. The last two rows show that the whole value is compared: masking to
  // the low byte would turn 0x0171 into 0x71, which is q.
  const struct {
    uint32_t keysym;
    bool closes;
  } keys[] = {
      {kKeysymEscape, true}, {kKeysymLowerQ, true}, {kKeysymUpperQ, true},
      {0xff1b, true},        {0x71, true},          {0x51, true},
      {0, false},            // no symbol
      {0x20, false},         // space
      {0x77, false},         // w, beside q
      {0x70, false},         // p
      {0x72, false},         // r
      {0xff0d, false},       // Return
      {0xff1a, false},       // beside Escape
      {0xff1c, false},
      {0x1000071, false},    // q's value in the Unicode keysym range is not q
      {0x0171, false},       // q's value with a high byte set
  };
  for (const auto& k : keys) EXPECT_EQ(isClosingKey(k.keysym), k.closes) << std::hex << k.keysym;
#ifdef WISPS_HAS_X_KEYSYMS
  EXPECT_EQ(kKeysymEscape, static_cast<uint32_t>(XK_Escape));
  EXPECT_EQ(kKeysymLowerQ, static_cast<uint32_t>(XK_q));
  EXPECT_EQ(kKeysymUpperQ, static_cast<uint32_t>(XK_Q));
#endif
}

TEST(CloseRules, PreviewAndForeignWindowsIgnoreInput) {
  // The events include those that close both other modes, even an explicit close request. Focus is
  // gained before it is lost, since a loss alone would be ignored in full screen too.
  for (SaverMode mode : {SaverMode::Preview, SaverMode::ForeignWindow}) {
    CloseWatch watch = watchInput(mode, 0, 0);
    for (InputEvent event : {key(true), of(InputKind::ButtonDown), moveTo(900, 900),
                             of(InputKind::FocusGained), of(InputKind::FocusLost), of(InputKind::CloseRequest)})
      EXPECT_FALSE(inputCloses(&watch, event)) << static_cast<int>(mode);
  }
}

TEST(CloseRules, PowerBroadcastsCloseExceptFailedResumesAndUnchangedPower) {
  // The failure flag holds back the suspend, standby and automatic resumes, but not the critical
  // one. A status change closes only if the two power values differ, so 255 to 1 counts as a
  // change just as 1 to 0 does. The other events close whatever the power values, which are equal
  // in those rows.
  const struct {
    unsigned event;
    long flags;
    int acBefore, acNow;
    bool closes;
  } cases[] = {
      {kPowerResumeCritical, 0, 1, 1, true},
      {kPowerResumeCritical, kPowerResumeFromFailure, 1, 1, true},
      {kPowerResumeSuspend, 0, 1, 1, true},
      {kPowerResumeSuspend, kPowerResumeFromFailure, 1, 1, false},
      {kPowerResumeStandby, kPowerResumeFromFailure, 1, 1, false},
      {kPowerResumeAutomatic, 0, 1, 1, true},
      {kPowerResumeAutomatic, kPowerResumeFromFailure, 0, 0, false},
      {kPowerStatusChange, 0, 1, 1, false},
      {kPowerStatusChange, 0, 1, 0, true},
      {kPowerStatusChange, 0, 255, 1, true},
      {0x0, 0, 1, 1, true},  // query suspend
      {0x4, 0, 1, 1, true},  // suspend
      {0x9, 0, 1, 1, true},  // battery low
      {0xB, 0, 1, 1, true},  // OEM event
  };
  for (const auto& c : cases)
    EXPECT_EQ(powerBroadcastCloses(c.event, c.flags, c.acBefore, c.acNow), c.closes)
        << "event " << c.event << " flags " << c.flags;
}

}  // namespace
