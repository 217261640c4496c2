// The copy of the picture, the GL state it is moved with, and the swap
// that keeps it.
#include "platform/non_windows/kept_picture.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

// Puts every piece of state that drawing pixels touches in a plain state,
// and back afterwards, so the saver's cycle never sees the copy.
void beginPixelCopy(int width, int height) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  glRasterPos2f(-1.0f, -1.0f);
}

void endPixelCopy() {
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopClientAttrib();
  glPopAttrib();
}

}  // namespace

bool snapshotPicture(KeptPicture* picture, int width, int height) {
  if (picture->pixels && (picture->width != width || picture->height != height))
    releasePicture(picture);
  if (!picture->pixels) {
    picture->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    if (!picture->pixels) return false;
    picture->width = width;
    picture->height = height;
  }
  beginPixelCopy(width, height);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture->pixels);
  endPixelCopy();
  return true;
}

void restorePicture(const KeptPicture* picture) {
  beginPixelCopy(picture->width, picture->height);
  glDrawPixels(picture->width, picture->height, GL_RGBA, GL_UNSIGNED_BYTE, picture->pixels);
  endPixelCopy();
}

void releasePicture(KeptPicture* picture) {
  std::free(picture->pixels);
  picture->pixels = nullptr;
  picture->width = 0;
  picture->height = 0;
}

bool swapKeepingPicture(KeptPicture* picture, bool always, int width, int height,
                        const PictureSwap& swap) {
  bool copying = (always || picture->restoring) && snapshotPicture(picture, width, height);
  bool swapped = swap.swap(swap.surface);
  if (!picture->restoring && !always && !swap.bufferKept(swap.surface)) picture->restoring = true;
  if (copying) restorePicture(picture);
  return swapped;
}
