// Lower distance is closer to the descriptor.
#include "platform/linux/egl_configs.h"

#include <initializer_list>

namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
  // Stays 0 if the query fails, so an unreadable attribute counts as zero bits.
  EGLint value = 0;
  eglGetConfigAttrib(display, config, name, &value);
  return value;
}

long configDistance(EGLDisplay display, EGLConfig config, const PIXELFORMATDESCRIPTOR* descriptor) {
  // The asked colour bits are split evenly: 24 gives 8 per channel, so a 10-bit RGB configuration
  // costs 3 * 2 * 1000 = 6000.
  int channel = descriptor->cColorBits / 3;
  long distance = 0;
  for (EGLint name : {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE}) {
    long off = attribute(display, config, name) - channel;
    distance += (off < 0 ? -off : off) * 1000;
  }
  // Positive when the configuration has too little depth. With 24 asked, 16 bits cost 8000, while
  // 32 bits cost only 8.
  long depthShort = descriptor->cDepthBits - attribute(display, config, EGL_DEPTH_SIZE);
  distance += depthShort > 0 ? depthShort * 1000 : -depthShort;
  distance += attribute(display, config, EGL_ALPHA_SIZE) * 10 +
              attribute(display, config, EGL_STENCIL_SIZE);
  return distance;
}

}  // namespace

int closestEglConfig(EGLDisplay display, const EGLConfig* configs, EGLint count,
                     const PIXELFORMATDESCRIPTOR* descriptor) {
  int best = 0;
  long bestDistance = 0;
  for (EGLint i = 0; i < count; ++i) {
    long distance = configDistance(display, configs[i], descriptor);
    // Zero means nothing is chosen yet; on a tie the earlier configuration stays.
    if (best == 0 || distance < bestDistance) {
      best = i + 1;
      bestDistance = distance;
    }
  }
  return best;
}
