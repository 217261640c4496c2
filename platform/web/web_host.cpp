// The page's host: the address read into settings, the WebGL backend told
// whether to keep its drawing buffer, the first saver made on the canvas,
// and the browser's loop ticking it (page_loop). A bad setting is said on
// the page, and nothing runs.
#include "platform/web/page_loop.h"
#include "platform/web/page_script.h"
#include "platform/web/page_settings.h"
#include "platform/web/webgl_backend.h"

#include <cstdlib>
#include <string>

namespace {

std::string pageQuery() {
  char* query = queryString();
  std::string text = query;
  std::free(query);
  return text;
}

}  // namespace

int main() {
  // The browser's loop keeps calling into the page after main returns.
  static Page page;
  PageSettings settings;
  std::string error;
  if (!readPageSettings(pageQuery(), &settings, &error)) {
    say(error.c_str());
    return 0;
  }
  keepDrawingBuffer(settings.keepBuffer);
  beginPage(&page, settings);
  if (makeFirstSaver(&page)) runPageLoop(&page);
  return 0;
}
