// What keeps the saver from being seen, as each host hears of it, and the
// one rule on drawing: only while nothing hides it, and at once when the
// last cause goes (the saver clock counts the pause as one frame).
#pragma once

/// The causes, one bit each; a host sets those it can hear of.
enum HiddenBy : unsigned {
  kHiddenNothing = 0u,    // a wait descriptor that only wakes the host
  kHiddenUnmapped = 1u,   // the window is not on the screen (unmapped, minimised)
  kHiddenCovered = 2u,    // other windows cover all of it
  kHiddenScreenOff = 4u,  // the monitors are powered off
  kHiddenPage = 8u,       // the browser does not show the page (a background tab)
  kHiddenPower = 16u,     // the power rules: on battery, or a low charge
};

struct SaverVisibility {
  unsigned hiddenBy;  // HiddenBy bits; 0 while the saver can be seen
  unsigned slowedBy;  // HiddenBy bits of the causes that halve the frame rate
};

/// Whether to draw: nothing hides the saver.
bool saverSeen(const SaverVisibility& visibility);
/// Whether to draw the next frame, `drawnOnce` or not yet: the power rules
/// pause on the last frame, so the first is drawn whatever they say (a
/// saver started on battery shows its picture, and takes input).
bool frameWanted(const SaverVisibility& visibility, bool drawnOnce);
/// Sets or clears one cause. True when that makes the saver seen again, so
/// the host draws a frame at once rather than at the next tick.
bool noteHidden(SaverVisibility* visibility, HiddenBy cause, bool hidden);
/// Sets or clears one cause of drawing at half rate.
void noteSlowed(SaverVisibility* visibility, HiddenBy cause, bool slowed);
/// The frame period in force: `periodMs`, doubled while a cause slows it.
unsigned framePeriodMs(const SaverVisibility& visibility, unsigned periodMs);
