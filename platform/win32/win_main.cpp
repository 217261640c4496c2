// The process entry of wisps.scr: the screen saver switches pick the mode.
#include "platform/common/motion_choice.h"
#include "platform/os.h"
#include "platform/win32/saver_library.h"
#include "platform/win32/saver_switches.h"

namespace {

const int kConfigureDialog = 2003;

HWND handleWindow(uint32_t handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)); }

// No template 2003 ships, so the dialog call returns at once and shows nothing.
int configure(HINSTANCE instance, const SaverCommand& command) {
  HWND owner = command.hasHandle ? handleWindow(command.handle) : nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  RegisterDialogClasses(instance);
  DialogBoxParamA(instance, MAKEINTRESOURCEA(kConfigureDialog), owner,
                  reinterpret_cast<DLGPROC>(ScreenSaverConfigureDialog), 0);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  chooseMotionPath();
  SaverCommand command = parseSaverSwitches(arguments);
  switch (command.mode) {
    case SaverSwitch::FullScreen:
      return runSaverWindow(instance, LibraryMode::FullScreen, nullptr);
    case SaverSwitch::Preview: {
      HWND parent = handleWindow(command.handle);
      if (!command.hasHandle || !IsWindow(parent)) return -1;
      return runSaverWindow(instance, LibraryMode::Preview, parent);
    }
    case SaverSwitch::Configure:
      return configure(instance, command);
    case SaverSwitch::ChangePassword:
      return 0;  // a Windows 9x hook; NT-family Windows keeps passwords itself
    case SaverSwitch::Invalid:
      return -1;
  }
  return -1;
}
