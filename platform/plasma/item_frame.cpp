// drawItemFrame and endItemSaver: the saver window procedure driven through
// the shared saver window, one tick per frame Qt asks for.
#include "platform/plasma/item_frame.h"

#include "platform/non_windows/backend.h"
#include "platform/non_windows/saver_window.h"
#include "platform/plasma/frame_state.h"
#include "platform/plasma/qt_backend.h"
#include "platform/plasma/saver_claim.h"
#include "shell/saver_state.h"

#include <GL/gl.h>

namespace {

void drawBlack() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void drawItemFrame(ItemSaver* saver, const void* item, int width, int height) {
  if (!claimSaver(item) || width <= 0 || height <= 0) {
    drawBlack();
    return;
  }
  PlatformWindow*& window = saver->window;
  // The saver learns its size only when made; a new size makes it again.
  if (window && (window->width != width || window->height != height)) {
    destroySaverWindow(window);
    window = nullptr;
  }
  if (!window) {
    enterSaverState(width, height, saverState.puffTexture.textureName);
    window = createSaverWindowOn(qtContextBackend(), nullptr, width, height);
  }
  if (!window) {
    leaveSaverState();
    drawBlack();
    return;
  }
  // Creation may have uploaded the texture anew, in this context.
  enterSaverState(width, height, saverState.puffTexture.textureName);
  deliverTick(window);
  leaveSaverState();
}

void endItemSaver(ItemSaver* saver, const void* item) {
  if (saver->window) {
    destroySaverWindow(saver->window);
    saver->window = nullptr;
    // The next saver, in whichever context, uploads the texture again.
    GLuint name = saverState.puffTexture.textureName;
    if (name) glDeleteTextures(1, &name);
    saverState.puffTexture.textureName = 0;
  }
  releaseSaver(item);
}
