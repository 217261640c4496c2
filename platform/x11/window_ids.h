// Window ids as users, xwininfo and xscreensaver write them: decimal or 0x
// hexadecimal, 32 bits, never 0.
#pragma once

#include <string>

/// Reads a window id written in decimal or 0x hexadecimal (as xwininfo
/// prints it); 0 and anything past 32 bits are not ids.
bool parseWindowId(const char* text, unsigned long* id);

/// Reads xscreensaver's XSCREENSAVER_WINDOW value; false with a reason.
bool parseXscreensaverWindow(const char* value, unsigned long* id, std::string* why);
