// The page's loop: ticks on the live or the virtual clock, the saver made
// again when the page is resized, the loop paused while the page is hidden
// or its WebGL context is lost, and the virtual run's digest at its end.
#include "platform/web/page_loop.h"

#include "platform/common/draw_digest.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/web/page_identity.h"
#include "platform/web/page_script.h"
#include "platform/web/webgl_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cinttypes>
#include <cstdio>

namespace {

// The page's context loss and return come through exported functions the
// script calls, which carry no data pointer: this is the one pointer to
// the page's record they go by.
Page* lossPage = nullptr;

// Says why, when there is no saver.
bool announceMade(Page* page, int width, int height) {
  if (!page->saver) {
    const char* why = webglBackend()->lastError();
    say(why ? why : "WebGL: the saver could not start on the canvas");
    return false;
  }
  announceSaver(width, height);
  return true;
}

// NOTE: past the browser's largest drawing buffer, the canvas gets a smaller
// one than it asks for (the whole picture scaled down, not cut), and a saver
// made at the canvas's size would draw past its edges, cropped and off
// centre. The saver is made again at the buffer's size, and the canvas asks
// for that size, which the page's style scales to fill the window. Chromium
// may give a smaller buffer again for the size it gave (16000x16000 gives
// 8192x8192, which gives 5760x5760), so this goes on until they agree.
HWND fitDrawingBuffer(HWND saver, int* width, int* height) {
  for (int tries = 0; saver && tries < 4; ++tries) {
    int bufferWidth = 0, bufferHeight = 0;
    if (!drawingBufferSize(&bufferWidth, &bufferHeight) || bufferWidth <= 0 || bufferHeight <= 0 ||
        (bufferWidth == *width && bufferHeight == *height))
      break;
    destroySaverWindow(saver);
    *width = bufferWidth;
    *height = bufferHeight;
    emscripten_set_canvas_element_size("#canvas", bufferWidth, bufferHeight);
    saver = createSaverWindow(webglBackend(), bufferWidth, bufferHeight);
  }
  return saver;
}

bool makeSaver(Page* page, int width, int height) {
  emscripten_set_canvas_element_size("#canvas", width, height);
  page->saver = fitDrawingBuffer(createSaverWindow(webglBackend(), width, height), &width, &height);
  return announceMade(page, width, height);
}

// The saver takes its size at creation only: a new size is a new saver.
void followResize(Page* page) {
  int width = 0, height = 0;
  pageSize(&width, &height);
  noteWantedSize(&page->wanted, width, height);
  if (!sizeChangeSettled(&page->wanted, page->saver)) return;
  // The canvas takes the new size first, so the context is made at it.
  emscripten_set_canvas_element_size("#canvas", width, height);
  page->saver = fitDrawingBuffer(remakeSaverAt(page->saver, webglBackend(), nullptr, page->wanted), &width, &height);
  if (!announceMade(page, width, height)) emscripten_pause_main_loop();
}

// The last frame stays on the canvas to be looked at; nothing more is drawn.
void finishDeterministic(Page* page) {
  char line[32];
  std::snprintf(line, sizeof line, "digest %016" PRIx64, drawDigest());
  announceDigest(line);
  page->finished = true;
  emscripten_cancel_main_loop();
}

void tick(Page* page) {
  if (page->lost) return;
  if (page->deterministic) {
    page->ticks += 1;
    setVirtualClock(page->run.clockMs + static_cast<uint64_t>(page->ticks) * page->run.tickMs);
  } else {
    followResize(page);
  }
  if (page->saver && !(page->deterministic && page->ticks > page->run.frames)) {
    deliverTick(page->saver);
    announceFrame();
  }
  if (page->deterministic && page->ticks == page->run.frames) finishDeterministic(page);
}

// Whether the loop should be running: a saver on a live context, and for
// the live page a page the browser shows.
bool drawing(const Page* page) {
  return page->saver && !page->lost && !page->finished &&
         (page->deterministic || saverSeen(page->visibility));
}

// A hidden page draws nothing; shown again, it draws at once and the loop
// goes on. The virtual clock's runs ignore this: their time is their own.
EM_BOOL pageShown(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
  Page* page = static_cast<Page*>(data);
  bool wasDrawing = drawing(page);
  bool shownAgain = noteHidden(&page->visibility, kHiddenPage, event->hidden);
  if (shownAgain && drawing(page)) {
    emscripten_resume_main_loop();
    tick(page);
  } else if (wasDrawing && !drawing(page)) {
    emscripten_pause_main_loop();
  }
  return EM_FALSE;
}

void tickPage(void* data) { tick(static_cast<Page*>(data)); }

}  // namespace

// The context and every GL object in it are gone: the saver goes with
// them (its GL calls do nothing on a lost context), and no tick comes, so
// the canvas keeps its size until the context is back.
extern "C" EMSCRIPTEN_KEEPALIVE void pageContextLost() {
  Page* page = lossPage;
  if (!page) return;
  if (page->lost) return;
  bool wasDrawing = drawing(page);
  page->lost = true;
  if (wasDrawing) emscripten_pause_main_loop();
  if (page->saver) destroySaverWindow(page->saver);
  page->saver = nullptr;
  announceLost(true);
}

// A new saver in the context given back makes the program, the buffers and
// the texture with its mip levels again, at the page's size now. NOTE: a
// virtual run starts again in a fresh page: the saver's frame clock, kept by
// the process across savers, would otherwise carry the lost run's last tick.
extern "C" EMSCRIPTEN_KEEPALIVE void pageContextRestored() {
  Page* page = lossPage;
  if (!page) return;
  if (!page->lost) return;
  page->lost = false;
  announceLost(false);
  if (page->deterministic) {
    if (!page->finished) reloadPage();  // a finished run's digest is out
    return;
  }
  pageSize(&page->wanted.width, &page->wanted.height);
  page->wanted.dueMs = 0;
  if (makeSaver(page, page->wanted.width, page->wanted.height) && drawing(page)) {
    emscripten_resume_main_loop();
    tick(page);
  }
}

void beginPage(Page* page, const PageSettings& settings) {
  *page = Page{};
  page->deterministic = settings.virtualRun;
  page->run = settings.run;
  page->periodMs = pacePeriodMs(settings.pace);
  lossPage = page;
  watchContext();
}

bool makeFirstSaver(Page* page) {
  if (page->deterministic) {
    if (!page->run.clockGiven) page->run.clockMs = realClockMilliseconds();
    if (page->run.pidGiven) setPageIdentity(page->run.pid);
    fixLayout();
    setVirtualClock(page->run.clockMs);
    enableDrawDigest();
    return makeSaver(page, page->run.width, page->run.height);
  }
  pageSize(&page->wanted.width, &page->wanted.height);
  return makeSaver(page, page->wanted.width, page->wanted.height);
}

void runPageLoop(Page* page) {
  emscripten_set_main_loop_arg(tickPage, page, 0, 0);
  emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, page->deterministic ? 0 : page->periodMs);
  if (!page->deterministic) {
    EmscriptenVisibilityChangeEvent now;
    emscripten_set_visibilitychange_callback(page, EM_FALSE, pageShown);
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) pageShown(0, &now, page);
  }
}
