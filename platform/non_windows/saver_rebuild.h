// A window's new size reaches the saver only at creation: once the size has
// held (tick_schedule's settling wait), the saver is made again at it. Every
// host without Windows reports sizes here and rebuilds the same way.
#pragma once

#include "platform/non_windows/tick_schedule.h"
#include "platform/win32_names.h"

struct SurfaceBackend;

/// True once, when the size noted in `wanted` has held and is not the size
/// `saver` has (or there is no saver).
bool sizeChangeSettled(SettlingSize* wanted, HWND saver);
/// Destroys `saver` (if any) and makes it again on the same backend and
/// surface at `size`; null when the new one cannot be had.
HWND remakeSaverAt(HWND saver, const SurfaceBackend* backend, void* surface, const SettlingSize& size);
