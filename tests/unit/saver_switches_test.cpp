// The Windows screen saver switches, as Windows and users pass them.
#include "platform/win32/saver_switches.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of argument strings through parseSaverSwitches and compares the mode and the
// presence of a handle for each, then tries a null pointer by itself. Rows that differ in one
// character show which part of the string decides.
TEST(SaverSwitches, EachModeInEitherCaseAfterAnyRunOfSeparators) {
  const struct {
    const char* arguments;
    SaverSwitch mode;
    bool hasHandle;
    // Handles fill 32 bits: 4294967295 is the largest that fits and is accepted, while 99999999999
    // yields no handle yet leaves the mode at Preview.
    uint32_t handle;
  } cases[] = {
      {"/s", SaverSwitch::FullScreen, false, 0},
      {"-S", SaverSwitch::FullScreen, false, 0},
      {" - /s", SaverSwitch::FullScreen, false, 0},
      {"s", SaverSwitch::FullScreen, false, 0},
      {"/saver", SaverSwitch::FullScreen, false, 0},  // the letter decides
      {"/p 1234", SaverSwitch::Preview, true, 1234},
      {"/P:66052", SaverSwitch::Preview, true, 66052},
      {"-l 7", SaverSwitch::Preview, true, 7},
      {"/p", SaverSwitch::Preview, false, 0},
      {"/p abc", SaverSwitch::Preview, false, 0},
      {"/p 99999999999", SaverSwitch::Preview, false, 0},
      {"/p 4294967295", SaverSwitch::Preview, true, 4294967295u},
      {"", SaverSwitch::Configure, false, 0},
      {"  ", SaverSwitch::Configure, false, 0},
      {"/c", SaverSwitch::Configure, false, 0},
      {"/C:3344", SaverSwitch::Configure, true, 3344},
      {"/c 3344", SaverSwitch::Configure, false, 0},  // the Settings button writes /c:HWND
      {"/a 55", SaverSwitch::ChangePassword, true, 55},
      {"/x", SaverSwitch::Invalid, false, 0},
      {"/?", SaverSwitch::Invalid, false, 0},
      {"1234", SaverSwitch::Invalid, false, 0},
  };
  for (const auto& c : cases) {
    SaverCommand command = parseSaverSwitches(c.arguments);
    EXPECT_EQ(command.mode, c.mode) << "'" << c.arguments << "'";
    EXPECT_EQ(command.hasHandle, c.hasHandle) << "'" << c.arguments << "'";
    // The value is compared only where a handle is expected, so whatever the parser leaves in it
    // otherwise is not fixed by this test.
    if (c.hasHandle) {
      EXPECT_EQ(command.handle, c.handle) << "'" << c.arguments << "'";
    }
  }
  // A null pointer must select the same mode as the empty string.
  EXPECT_EQ(parseSaverSwitches(nullptr).mode, SaverSwitch::Configure);
}

}  // namespace
