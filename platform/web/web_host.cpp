// The page's host: the saver on the canvas, ticked every 20 ms by a
// setTimeout loop. Normally on the browser's clock, at the page's size in
// device pixels, made again when the page is resized, the loop stopped
// while the page is hidden (a background tab, a minimised window) or its
// WebGL context is lost; with ?size=WxH&clock=S.MMM&pid=N&tick=MS&frames=N
// on a virtual clock for N ticks, then the digest of what reached WebGL
// goes into the title. A bad setting is said on the page, and nothing runs.
#include "platform/common/draw_digest.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/visibility.h"
#include "platform/web/page_settings.h"
#include "platform/web/page_identity.h"
#include "platform/web/webgl_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Page {
  bool deterministic;
  RunSettings run;  // the virtual clock's run
  long ticks;
  bool finished;    // the virtual run has published its digest
  bool lost;        // the WebGL context is lost: nothing is drawn, nor the canvas resized
  HWND saver;
  SettlingSize wanted;  // the page's size as last seen
  SaverVisibility visibility;
};

Page page;

EM_JS(char*, queryString, (), {
  var text = window.location.search;
  var bytes = lengthBytesUTF8(text) + 1;
  var out = _malloc(bytes);
  stringToUTF8(text, out, bytes);
  return out;
});

EM_JS(void, pageSize, (int* width, int* height), {
  var ratio = window.devicePixelRatio || 1;
  HEAP32[width >> 2] = Math.max(1, Math.round(window.innerWidth * ratio));
  HEAP32[height >> 2] = Math.max(1, Math.round(window.innerHeight * ratio));
});

// The canvas is laid out at the virtual run's size, not the window's.
EM_JS(void, fixLayout, (), { document.getElementById('canvas').className = 'fixed'; });

// One line on the page, in the title and in the console (index.html shows it).
EM_JS(void, say, (const char* line), {
  var text = UTF8ToString(line);
  if (typeof wispsSay === 'function') wispsSay(text);
  else document.title = 'Wisps: ' + text;
});

// The browser takes a context away (a GPU reset, a driver update, too many
// contexts) and gives it back only to a page that prevents the loss's
// default. The handlers are the page's own, not the emscripten ones, which
// go with the context each time a resize makes the saver again.
EM_JS(void, watchContext, (), {
  var canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault();
    _pageContextLost();
  });
  canvas.addEventListener('webglcontextrestored', function () { _pageContextRestored(); });
});

// Chromium paints a lost canvas white, with its sad face, once the canvas
// is laid out again (a window resized): hidden, it leaves the black page.
// Told after a second of loss, unless the context is back by then.
EM_JS(void, announceLost, (bool lost), {
  window.wispsLost = lost;
  document.getElementById('canvas').style.visibility = lost ? 'hidden' : 'visible';
  clearTimeout(window.wispsLostTimer);
  if (lost) {
    window.wispsLostTimer = setTimeout(function () {
      if (window.wispsLost && typeof wispsSay === 'function')
        wispsSay('the browser took the WebGL context away and has not given it back; reload the page');
    }, 1000);
  } else if (typeof wispsUnsay === 'function') {
    wispsUnsay();
  }
});

// The size, when the saver was made and how many ticks it has had since:
// the tests compare the live page with a native run of as many ticks.
EM_JS(void, announceSaver, (int width, int height), {
  window.wispsSaverSize = width + 'x' + height;
  window.wispsSaverSince = performance.now();
  window.wispsTicks = 0;
});

// For the tests: how many frames were drawn since the saver was made and in
// all, and when the last was. The poster goes with the first frame.
EM_JS(void, announceFrame, (), {
  window.wispsTicks += 1;
  if (!window.wispsFrames) document.getElementById('canvas').style.background = '#000';
  window.wispsFrames = (window.wispsFrames || 0) + 1;
  window.wispsFrameAt = performance.now();
});

EM_JS(void, reloadPage, (), { location.reload(); });

EM_JS(void, announceDigest, (const char* line), {
  var text = UTF8ToString(line);
  document.title = text;
  window.wispsDigest = text;
});

// Says why, when there is no saver.
bool announceMade(int width, int height) {
  if (!page.saver) {
    const char* why = webglBackend()->lastError();
    say(why ? why : "WebGL: the saver could not start on the canvas");
    return false;
  }
  announceSaver(width, height);
  return true;
}

bool makeSaver(int width, int height) {
  emscripten_set_canvas_element_size("#canvas", width, height);
  page.saver = createSaverWindow(webglBackend(), width, height);
  return announceMade(width, height);
}

// The saver takes its size at creation only: a new size is a new saver.
void followResize() {
  int width = 0, height = 0;
  pageSize(&width, &height);
  noteWantedSize(&page.wanted, width, height);
  if (!sizeChangeSettled(&page.wanted, page.saver)) return;
  // The canvas takes the new size first, so the context is made at it.
  emscripten_set_canvas_element_size("#canvas", width, height);
  page.saver = remakeSaverAt(page.saver, webglBackend(), nullptr, page.wanted);
  if (!announceMade(width, height)) emscripten_pause_main_loop();
}

// The last frame stays on the canvas to be looked at; nothing more is drawn.
void finishDeterministic() {
  char line[32];
  std::snprintf(line, sizeof line, "digest %016" PRIx64, drawDigest());
  announceDigest(line);
  page.finished = true;
  emscripten_cancel_main_loop();
}

void tick() {
  if (page.lost) return;
  if (page.deterministic) {
    page.ticks += 1;
    setVirtualClock(page.run.clockMs + static_cast<uint64_t>(page.ticks) * page.run.tickMs);
  } else {
    followResize();
  }
  if (page.saver && !(page.deterministic && page.ticks > page.run.frames)) {
    deliverTick(page.saver);
    announceFrame();
  }
  if (page.deterministic && page.ticks == page.run.frames) finishDeterministic();
}

// Whether the loop should be running: a saver on a live context, and for
// the live page a page the browser shows.
bool drawing() {
  return page.saver && !page.lost && !page.finished &&
         (page.deterministic || saverSeen(page.visibility));
}

// A hidden page draws nothing; shown again, it draws at once and the loop
// goes on. The virtual clock's runs ignore this: their time is their own.
EM_BOOL pageShown(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  bool wasDrawing = drawing();
  bool shownAgain = noteHidden(&page.visibility, kHiddenPage, event->hidden);
  if (shownAgain && drawing()) {
    emscripten_resume_main_loop();
    tick();
  } else if (wasDrawing && !drawing()) {
    emscripten_pause_main_loop();
  }
  return EM_FALSE;
}

}  // namespace

// The context and every GL object in it are gone: the saver goes with
// them (its GL calls do nothing on a lost context), and no tick comes, so
// the canvas keeps its size until the context is back.
extern "C" EMSCRIPTEN_KEEPALIVE void pageContextLost() {
  if (page.lost) return;
  bool wasDrawing = drawing();
  page.lost = true;
  if (wasDrawing) emscripten_pause_main_loop();
  if (page.saver) destroySaverWindow(page.saver);
  page.saver = nullptr;
  announceLost(true);
}

// A new saver in the context given back makes the program, the buffers and
// the texture with its mip levels again, at the page's size now. A virtual
// run starts again in a fresh page: the saver's frame clock, kept by the
// process across savers, would otherwise carry the lost run's last tick.
extern "C" EMSCRIPTEN_KEEPALIVE void pageContextRestored() {
  if (!page.lost) return;
  page.lost = false;
  announceLost(false);
  if (page.deterministic) {
    if (!page.finished) reloadPage();  // a finished run's digest is out
    return;
  }
  pageSize(&page.wanted.width, &page.wanted.height);
  page.wanted.dueMs = 0;
  if (makeSaver(page.wanted.width, page.wanted.height) && drawing()) {
    emscripten_resume_main_loop();
    tick();
  }
}

int main() {
  char* query = queryString();
  std::string text = query;
  std::free(query);
  page = Page{};
  PageSettings settings;
  std::string error;
  if (!readPageSettings(text, &settings, &error)) {
    say(error.c_str());
    return 0;
  }
  keepDrawingBuffer(settings.keepBuffer);
  watchContext();
  page.deterministic = settings.virtualRun;
  page.run = settings.run;
  bool made;
  if (page.deterministic) {
    if (!page.run.clockGiven) page.run.clockMs = realClockMilliseconds();
    if (page.run.pidGiven) setPageIdentity(page.run.pid);
    fixLayout();
    setVirtualClock(page.run.clockMs);
    enableDrawDigest();
    made = makeSaver(page.run.width, page.run.height);
  } else {
    pageSize(&page.wanted.width, &page.wanted.height);
    made = makeSaver(page.wanted.width, page.wanted.height);
  }
  if (!made) return 0;
  emscripten_set_main_loop(tick, 0, 0);
  emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, page.deterministic ? 0 : kFramePeriodMs);
  if (!page.deterministic) {
    EmscriptenVisibilityChangeEvent now;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, pageShown);
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) pageShown(0, &now, nullptr);
  }
  return 0;
}
