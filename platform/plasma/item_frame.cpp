// drawItemFrame and endItemSaver: the saver window procedure driven through
// the shared saver window, one tick per frame Qt asks for.
#include "platform/plasma/item_frame.h"

#include "platform/non_windows/backend.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/plasma/frame_state.h"
#include "platform/plasma/qt_backend.h"

#include <GL/gl.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// NOTE: Qt Quick gives every window (each screen's desktop) a render thread
// of its own, while the savers share the layers' state and one current
// saver: one item's saver works at a time, whichever thread it is on.
std::mutex saverTurns;
// When the last saver was made: the seed is the clock's millisecond, and
// two screens' savers made in one millisecond would draw the same smoke.
uint64_t lastMadeMs = 0;
// Current between turns, so that no item's record is current when its
// renderer and the record with it go.
SaverState betweenTurns;

void drawBlack() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

PlatformWindow* makeSaver(ItemSaver* saver, int width, int height) {
  while (monotonicMs() == lastMadeMs) std::this_thread::sleep_for(std::chrono::microseconds(200));
  lastMadeMs = monotonicMs();
  enterSaverState(width, height, saver->record.puffTexture.textureName);
  makeSaverCurrent(&saver->record);
  return createSaverWindowOn(qtContextBackend(), nullptr, width, height);
}

}  // namespace

void drawItemFrame(ItemSaver* saver, int width, int height) {
  std::lock_guard<std::mutex> turn(saverTurns);
  PlatformWindow*& window = saver->window;
  // The saver learns its size only when made; a new size makes it again.
  if (window && (window->width != width || window->height != height)) {
    destroySaverWindow(window);
    window = nullptr;
  }
  if (!window && width > 0 && height > 0) window = makeSaver(saver, width, height);
  if (!window) {
    leaveSaverState();
    makeSaverCurrent(&betweenTurns);
    drawBlack();
    return;
  }
  // Creation may have uploaded the texture anew, in this context.
  enterSaverState(width, height, saver->record.puffTexture.textureName);
  deliverTick(window);
  leaveSaverState();
  makeSaverCurrent(&betweenTurns);
}

void endItemSaver(ItemSaver* saver) {
  std::lock_guard<std::mutex> turn(saverTurns);
  if (!saver->window) return;
  destroySaverWindow(saver->window);
  saver->window = nullptr;
  GLuint name = saver->record.puffTexture.textureName;
  if (name) glDeleteTextures(1, &name);
  saver->record.puffTexture.textureName = 0;
  makeSaverCurrent(&betweenTurns);
}
