// The page's script side of the host: small JavaScript functions the host
// calls, over the window, the document and the canvas.
#include "platform/web/page_script.h"

#include <emscripten.h>

// The runtime's string functions and malloc that the functions below call.
// Newer emscripten links only what is asked for (else "ReferenceError:
// lengthBytesUTF8 is not defined" at start); older ones, without this
// macro, link them always.
#ifdef EM_JS_DEPS
EM_JS_DEPS(wisps_page_script, "$lengthBytesUTF8,$stringToUTF8,$UTF8ToString,malloc");
#endif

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
// default. NOTE: the handlers are the page's own, not the emscripten ones,
// which go with the context each time a resize makes the saver again.
EM_JS(void, watchContext, (), {
  var canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault();
    _pageContextLost();
  });
  canvas.addEventListener('webglcontextrestored', function () { _pageContextRestored(); });
});

// NOTE: Chromium paints a lost canvas white, with its sad face, once the
// canvas is laid out again (a window resized): hidden, it leaves the black
// page.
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
