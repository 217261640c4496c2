// readBackBuffer.
#include "platform/non_windows/gl_readback.h"

#include <GL/gl.h>

bool readBackBuffer(int width, int height, uint8_t* rgba) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, so `rgba` must hold width * height * 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return glGetError() == GL_NO_ERROR;
}
