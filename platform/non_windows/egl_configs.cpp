// Lower distance is closer to the descriptor.
#include "platform/non_windows/egl_configs.h"

#include <EGL/eglext.h>

#include <initializer_list>

namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
  // A query that fails leaves the 0 in place, so an attribute EGL cannot report counts as zero
  // bits.
  EGLint value = 0;
  eglGetConfigAttrib(display, config, name, &value);
  return value;
}

long configDistance(EGLDisplay display, EGLConfig config, const PIXELFORMATDESCRIPTOR* descriptor) {
  // 24 colour bits ask for 8 a channel, so a configuration with 10 bits in each costs 3 * 2 * 1000
  // = 6000.
  int channel = descriptor->cColorBits / 3;
  long distance = 0;
  for (EGLint name : {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE}) {
    long off = attribute(display, config, name) - channel;
    distance += (off < 0 ? -off : off) * 1000;
  }
  // Missing depth costs as much a bit as colour does, spare depth next to nothing: with 24 bits
  // asked, 16 cost 8000 and 32 cost 8.
  long depthShort = descriptor->cDepthBits - attribute(display, config, EGL_DEPTH_SIZE);
  distance += depthShort > 0 ? depthShort * 1000 : -depthShort;
  long alphaOff = attribute(display, config, EGL_ALPHA_SIZE) - descriptor->cAlphaBits;
  distance += (alphaOff < 0 ? -alphaOff : alphaOff) * 10;
  distance += attribute(display, config, EGL_STENCIL_SIZE);
  return distance;
}

}  // namespace

EGLDisplay openEglDisplay(EGLenum platform, void* native, EGLint surfaceType, EGLConfig* configs,
                          EGLint capacity, EGLint* count, const char** why) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    *why = "EGL: eglGetPlatformDisplayEXT is not available";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = getPlatformDisplay(platform, native, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    *why = "EGL: the platform display could not be initialised";
    return EGL_NO_DISPLAY;
  }
  const EGLint wanted[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER, EGL_NONE};
  // EGL reports success even when nothing matches, so the count is tested as well. The display is
  // initialised by now and the caller gets no handle to it on failure, so it is terminated here.
  if (!eglChooseConfig(display, wanted, configs, capacity, count) || *count == 0) {
    *why = "EGL: no configuration for desktop OpenGL";
    eglTerminate(display);
    return EGL_NO_DISPLAY;
  }
  return display;
}

int closestEglConfig(EGLDisplay display, const EGLConfig* configs, EGLint count,
                     const PIXELFORMATDESCRIPTOR* descriptor) {
  int best = 0;
  long bestDistance = 0;
  for (EGLint i = 0; i < count; ++i) {
    long distance = configDistance(display, configs[i], descriptor);
    // With best still 0 the first configuration is taken at any distance. The strict comparison
    // then keeps the earlier of two equals, so EGL's own order breaks ties.
    if (best == 0 || distance < bestDistance) {
      best = i + 1;
      bestDistance = distance;
    }
  }
  return best;
}
