// The drawing rule over the causes a host has heard of.
#include "platform/non_windows/visibility.h"

// Keeps the hiding and the slowing causes as separate bit sets, so a cause reported twice counts
// once and each clears on its own.
bool saverSeen(const SaverVisibility& visibility) { return visibility.hiddenBy == 0; }

bool frameWanted(const SaverVisibility& visibility, bool drawnOnce) {
  // An equality, not a bit test: power with covered, 16 + 2 = 18, still holds back the first
  // frame.
  return saverSeen(visibility) || (!drawnOnce && visibility.hiddenBy == kHiddenPower);
}

bool noteHidden(SaverVisibility* visibility, HiddenBy cause, bool hidden) {
  bool wasSeen = saverSeen(*visibility);
  if (hidden)
    visibility->hiddenBy |= cause;
  else
    visibility->hiddenBy &= ~static_cast<unsigned>(cause);
  return !wasSeen && saverSeen(*visibility);
}

void noteSlowed(SaverVisibility* visibility, HiddenBy cause, bool slowed) {
  if (slowed)
    visibility->slowedBy |= cause;
  else
    visibility->slowedBy &= ~static_cast<unsigned>(cause);
}

unsigned framePeriodMs(const SaverVisibility& visibility, unsigned periodMs) {
  return visibility.slowedBy ? 2 * periodMs : periodMs;
}
