// inputCloses: the close rules of each way of hosting the saver, and the
// keys that close an ordinary window.
#include "platform/common/close_rules.h"

#include <cstdlib>

namespace {

// Decides whether an input event or a power broadcast ends the saver. inputCloses picks the rules
// by the mode that watchInput stored in the CloseWatch; the full-screen rules also read the start
// position and record focus there, so one watch must serve all events of a window.
// powerBroadcastCloses keeps no state and works from its arguments alone.
bool fullScreenCloses(CloseWatch* watch, const InputEvent& event) {
  switch (event.kind) {
    case InputKind::KeyDown:
    case InputKind::ButtonDown:
      return true;
    case InputKind::PointerMoved: {
      // Distance is taken from the recorded start, not from the previous event, so a slow drift
      // closes too: 3 across and 1 down gives 4 and stays, 3 and 2 gives 5 and closes.
      long moved = std::labs(static_cast<long>(event.x) - watch->startX) +
                   std::labs(static_cast<long>(event.y) - watch->startY);
      return moved > kMotionAllowance;
    }
    case InputKind::FocusGained:
      watch->focused = true;
      return false;
    case InputKind::FocusLost:
      // Only focus the saver has had can be lost: the window starts without.
      return watch->focused;
    case InputKind::CloseRequest:
      return true;
  }
  return false;
}

bool windowCloses(const InputEvent& event) {
  return event.kind == InputKind::CloseRequest ||
         (event.kind == InputKind::KeyDown && event.closingKey);
}

}  // namespace

bool isClosingKey(uint32_t keysym) {
  return keysym == kKeysymEscape || keysym == kKeysymLowerQ || keysym == kKeysymUpperQ;
}

CloseWatch watchInput(SaverMode mode, int pointerX, int pointerY) {
  return CloseWatch{mode, pointerX, pointerY, false};
}

bool inputCloses(CloseWatch* watch, const InputEvent& event) {
  switch (watch->mode) {
    case SaverMode::FullScreen:
      return fullScreenCloses(watch, event);
    case SaverMode::Window:
      return windowCloses(event);
    case SaverMode::Preview:
    case SaverMode::ForeignWindow:
      return false;
  }
  return false;
}

bool powerBroadcastCloses(unsigned event, long flags, int acLineBefore, int acLineNow) {
  switch (event) {
    case kPowerResumeCritical:
      return true;
    case kPowerResumeSuspend:
    case kPowerResumeStandby:
    case kPowerResumeAutomatic:
      // Flags of 0 close the saver; flags of 1 keep it running.
      return (flags & kPowerResumeFromFailure) == 0;
    case kPowerStatusChange:
      return acLineBefore != acLineNow;
    default:
      return true;
  }
}
