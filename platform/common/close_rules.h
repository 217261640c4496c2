// When input ends the saver, by how it is hosted. Full screen follows the
// screen saver rules (any key or button, a real mouse move, losing focus);
// an ordinary window closes only when asked; a preview or a window someone
// else owns never closes on input.
#pragma once

#include <cstdint>

enum class SaverMode { Window, FullScreen, Preview, ForeignWindow };

enum class InputKind { KeyDown, ButtonDown, PointerMoved, FocusGained, FocusLost, CloseRequest };

struct InputEvent {
  InputKind kind;
  int x;             // pointer position on the screen, for motion
  int y;
  bool closingKey;   // Escape or q, for a key press
};

struct CloseWatch {
  SaverMode mode;
  int startX;  // pointer position recorded when the saver window was made
  int startY;
  bool focused;
};

// The keys that close an ordinary window, as keysyms: X11's and xkb's
// share these values, so both hosts ask the same question.
const uint32_t kKeysymEscape = 0xff1b;
const uint32_t kKeysymLowerQ = 0x71;
const uint32_t kKeysymUpperQ = 0x51;

/// Whether a key, by its keysym, is one that closes the saver (Escape or q).
bool isClosingKey(uint32_t keysym);

/// The largest pointer move (|dx| + |dy|, in pixels) that does not close.
const int kMotionAllowance = 4;

CloseWatch watchInput(SaverMode mode, int pointerX, int pointerY);
/// Whether this input closes the saver; notes focus as it comes.
bool inputCloses(CloseWatch* watch, const InputEvent& event);

// Windows power broadcasts (the event in wParam, its flags in lParam).
const unsigned kPowerResumeCritical = 0x6;
const unsigned kPowerResumeSuspend = 0x7;
const unsigned kPowerResumeStandby = 0x8;
const unsigned kPowerStatusChange = 0xA;
const unsigned kPowerResumeAutomatic = 0x12;
const long kPowerResumeFromFailure = 0x1;

/// Whether a power broadcast ends a full-screen saver: a critical resume
/// does, and so does every other broadcast except a resume flagged as
/// recovering from a failure and a status change that leaves the AC line
/// status as it was.
bool powerBroadcastCloses(unsigned event, long flags, int acLineBefore, int acLineNow);
