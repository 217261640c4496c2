// What lies behind the Win32/WGL names on systems without Windows: the saver
// window, its own device context, and the table a drawing backend fills.
#pragma once

#include "platform/win32_names.h"

#include <cstdint>

struct SaverState;
struct SurfaceBackend;

struct PlatformDeviceContext {
  PlatformWindow* window;
};

struct PlatformWindow {
  const SurfaceBackend* backend;
  void* surface;  // the backend's own state for this window
  int width;      // client area in pixels
  int height;
  PlatformDeviceContext deviceContext;  // one per window, held for its life
  int pixelFormat;                      // 0 until SetPixelFormat succeeds
  int contextsCreated;
  HGLRC currentContext;  // the context last made current on it
  SaverState* saver;     // the saver it shows, made current for its messages
  bool timerRunning;
  UINT_PTR timerId;
  UINT timerPeriodMs;
};

struct PlatformRenderContext {
  const SurfaceBackend* backend;
  void* native;
};

/// A drawing backend. Pixel formats are numbered from 1.
struct SurfaceBackend {
  const char* name;
  int (*choosePixelFormat)(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* descriptor);
  bool (*setPixelFormat)(PlatformWindow* window, int format);
  void* (*createContext)(PlatformWindow* window);
  /// With a null window and context, makes no context current.
  bool (*makeCurrent)(PlatformWindow* window, void* context);
  void (*deleteContext)(void* context);
  bool (*swapBuffers)(PlatformWindow* window);
  /// The picture last presented, RGBA, bottom row first; context current.
  bool (*readPixels)(PlatformWindow* window, uint8_t* rgba);
  void (*destroySurface)(PlatformWindow* window);
  /// Why the backend could not start, or null.
  const char* (*lastError)();
};

