// The focus handover between two output processes' toplevels, as two
// records on one shared count: focus that moves between them is not lost,
// whichever hears first; focus that goes elsewhere is, once the handover
// time is over.
#include "platform/wayland/focus_handover.h"

#include <gtest/gtest.h>

namespace {

struct TwoOutputs {
  FocusHandover first;
  FocusHandover second;
};

// Two processes' records over one count, as fork leaves them.
void share(TwoOutputs* outputs) {
  openFocusHandover(&outputs->first);
  outputs->second = outputs->first;
}

TEST(FocusHandover, FocusMovingToTheOtherOutputIsNotLostWhicheverHearsFirst) {
  for (bool lossFirst : {true, false}) {
    TwoOutputs outputs{};
    share(&outputs);
    EXPECT_TRUE(noteActivated(&outputs.first, true, 1000));
    EXPECT_FALSE(noteActivated(&outputs.first, true, 1010));  // told again: not gained again
    if (lossFirst) {
      EXPECT_FALSE(noteActivated(&outputs.first, false, 2000));
    }
    EXPECT_TRUE(noteActivated(&outputs.second, true, 2050));
    if (!lossFirst) {
      EXPECT_FALSE(noteActivated(&outputs.first, false, 2100));
    }
    EXPECT_NE(handoverDueMs(outputs.first), 0u);
    EXPECT_FALSE(focusLostForGood(&outputs.first, 5000)) << lossFirst;
    EXPECT_EQ(handoverDueMs(outputs.first), 0u);  // judged once
    EXPECT_FALSE(focusLostForGood(&outputs.second, 5000));
    closeFocusHandover(&outputs.first);
  }
}

TEST(FocusHandover, FocusGoneElsewhereIsLostOnceTheHandoverIsOver) {
  TwoOutputs outputs{};
  share(&outputs);
  noteActivated(&outputs.first, true, 1000);
  noteActivated(&outputs.first, false, 2000);
  EXPECT_EQ(handoverDueMs(outputs.first), 2000 + kFocusHandoverMs);
  EXPECT_FALSE(focusLostForGood(&outputs.first, 2000 + kFocusHandoverMs - 1));
  EXPECT_TRUE(focusLostForGood(&outputs.first, 2000 + kFocusHandoverMs));
  EXPECT_FALSE(focusLostForGood(&outputs.first, 9000));  // true once only
  // Regained within the handover: no loss is pending.
  noteActivated(&outputs.first, true, 9000);
  noteActivated(&outputs.first, false, 9100);
  noteActivated(&outputs.first, true, 9150);
  EXPECT_EQ(handoverDueMs(outputs.first), 0u);
  EXPECT_FALSE(focusLostForGood(&outputs.first, 20000));
  closeFocusHandover(&outputs.first);
}

TEST(FocusHandover, AToplevelThatGoesTakesItsActivationWithIt) {
  TwoOutputs outputs{};
  share(&outputs);
  noteActivated(&outputs.first, true, 1000);
  noteActivated(&outputs.second, true, 1000);
  dropActivation(&outputs.second);  // that output's saver ended, activated
  dropActivation(&outputs.second);  // and a second time counts nothing
  noteActivated(&outputs.first, false, 2000);
  EXPECT_TRUE(focusLostForGood(&outputs.first, 3000));
  closeFocusHandover(&outputs.first);
}

}  // namespace
