// The page's host: the saver on the canvas, ticked every 20 ms by a
// setTimeout loop. Normally on the browser's clock, at the page's size in
// device pixels, made again when the page is resized, the loop stopped
// while the page is hidden (a background tab, a minimised window); with
// ?size=WxH&clock=S.MMM&pid=N&tick=MS&frames=N on a virtual clock for N
// ticks, then the digest of what reached WebGL goes into the title.
#include "platform/common/draw_digest.h"
#include "platform/posix/host_timing.h"
#include "platform/posix/saver_rebuild.h"
#include "platform/posix/saver_window.h"
#include "platform/posix/visibility.h"
#include "platform/common/virtual_clock.h"
#include "platform/web/web_identity.h"
#include "platform/web/webgl_backend.h"
#include "shell/frame_period.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Page {
  bool deterministic;
  int width, height;
  uint64_t clockMs;
  long tickMs;
  long frames;
  long ticks;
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

// The size, when the saver was made and how many ticks it has had since:
// the tests compare the live page with a native run of as many ticks.
EM_JS(void, announceSaver, (int width, int height), {
  window.wispsSaverSize = width + 'x' + height;
  window.wispsSaverSince = performance.now();
  window.wispsTicks = 0;
});

// For the tests: how many frames were drawn since the saver was made and in
// all, and when the last was.
EM_JS(void, announceFrame, (), {
  window.wispsTicks += 1;
  window.wispsFrames = (window.wispsFrames || 0) + 1;
  window.wispsFrameAt = performance.now();
});

EM_JS(void, announceDigest, (const char* line), {
  var text = UTF8ToString(line);
  document.title = text;
  window.wispsDigest = text;
});

// The value of `name` in the query, or "".
std::string parameter(const std::string& query, const char* name) {
  std::string key = std::string(name) + "=";
  for (size_t at = 0; at < query.size();) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    if (!pair.empty() && (pair[0] == '?')) pair.erase(0, 1);
    if (pair.compare(0, key.size(), key) == 0) return pair.substr(key.size());
    at = end + 1;
  }
  return "";
}

// The deterministic mode's numbers; false when any is missing or bad.
bool readDeterministic(const std::string& query) {
  std::string size = parameter(query, "size"), clock = parameter(query, "clock");
  std::string pid = parameter(query, "pid"), tick = parameter(query, "tick"), frames = parameter(query, "frames");
  if (size.empty() || clock.empty() || frames.empty()) return false;
  int w = 0, h = 0;
  unsigned long long seconds = 0;
  unsigned ms = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
    return false;
  const char* dot = std::strchr(clock.c_str(), '.');
  seconds = std::strtoull(clock.c_str(), nullptr, 10);
  if (dot) {
    std::string digits = std::string(dot + 1).substr(0, 3);
    while (digits.size() < 3) digits += '0';
    ms = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
  }
  page.deterministic = true;
  page.width = w;
  page.height = h;
  page.clockMs = seconds * 1000ull + ms;
  page.tickMs = tick.empty() ? kFramePeriodMs : std::strtol(tick.c_str(), nullptr, 10);
  page.frames = std::strtol(frames.c_str(), nullptr, 10);
  if (!pid.empty()) setPageIdentity(static_cast<uint32_t>(std::strtoul(pid.c_str(), nullptr, 10)));
  return page.tickMs > 0 && page.frames > 0;
}

void makeSaver(int width, int height) {
  emscripten_set_canvas_element_size("#canvas", width, height);
  page.saver = createSaverWindow(webglBackend(), width, height);
  if (page.saver) announceSaver(width, height);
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
  if (page.saver) announceSaver(width, height);
}

// The last frame stays on the canvas to be looked at; nothing more is drawn.
void finishDeterministic() {
  char line[32];
  std::snprintf(line, sizeof line, "digest %016" PRIx64, drawDigest());
  announceDigest(line);
  emscripten_cancel_main_loop();
}

void tick() {
  if (page.deterministic) {
    page.ticks += 1;
    setVirtualClock(page.clockMs + static_cast<uint64_t>(page.ticks) * page.tickMs);
  } else {
    followResize();
  }
  if (page.saver && !(page.deterministic && page.ticks > page.frames)) {
    deliverTick(page.saver);
    announceFrame();
  }
  if (page.deterministic && page.ticks == page.frames) finishDeterministic();
}

// A hidden page draws nothing; shown again, it draws at once and the loop
// goes on. The virtual clock's runs ignore this: their time is their own.
EM_BOOL pageShown(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  bool wasSeen = saverSeen(page.visibility);
  if (noteHidden(&page.visibility, kHiddenPage, event->hidden)) {
    emscripten_resume_main_loop();
    tick();
  } else if (wasSeen && !saverSeen(page.visibility)) {
    emscripten_pause_main_loop();
  }
  return EM_FALSE;
}

}  // namespace

int main() {
  char* query = queryString();
  std::string text = query;
  std::free(query);
  page = Page{};
  if (parameter(text, "preserve") == "0") keepDrawingBuffer(false);  // for comparing, in tests
  if (readDeterministic(text)) {
    setVirtualClock(page.clockMs);
    enableDrawDigest();
    makeSaver(page.width, page.height);
  } else {
    pageSize(&page.wanted.width, &page.wanted.height);
    makeSaver(page.wanted.width, page.wanted.height);
  }
  emscripten_set_main_loop(tick, 0, 0);
  emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, page.deterministic ? 0 : kFramePeriodMs);
  if (!page.deterministic) {
    EmscriptenVisibilityChangeEvent now;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, pageShown);
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) pageShown(0, &now, nullptr);
  }
  return 0;
}
