// The EGL part both EGL backends (Mesa's surfaceless one and Wayland's)
// share: one display of a platform with its configurations, the pixel
// format chosen among them, a desktop OpenGL context, making it current.
// What is a window's own (its EGL surface) each backend keeps on the window.
#pragma once

#include "platform/win32_names.h"

#include <EGL/egl.h>

constexpr int kMostEglConfigs = 256;

struct EglDisplayState {
  bool opened;
  EGLDisplay display;  // EGL_NO_DISPLAY until opened, and when it could not be
  EGLConfig configs[kMostEglConfigs];
  EGLint configCount;
  const char* error;   // why the last thing asked of it failed, or null
};

/// The display of `platform` on `native` with the configurations of
/// `surfaceType`, opened on the first call; whether it is there.
bool openEglDisplayOnce(EglDisplayState* egl, EGLenum platform, void* native, EGLint surfaceType);
/// The configuration closest to the descriptor (pixel formats count from 1),
/// or 0 when there is none.
int chooseEglFormat(const EglDisplayState* egl, const PIXELFORMATDESCRIPTOR* descriptor);
/// The configuration of a pixel format the display has, or null.
EGLConfig eglConfigOf(const EglDisplayState* egl, int format);
/// A desktop OpenGL (compatibility) context for the configuration, or null.
void* createEglContext(EglDisplayState* egl, EGLConfig config);
/// Makes the context current on the surface (draw and read); with a null
/// context, makes none current.
bool makeEglCurrent(const EglDisplayState* egl, EGLSurface surface, void* context);
void deleteEglContext(const EglDisplayState* egl, void* context);
