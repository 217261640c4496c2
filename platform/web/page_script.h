// What the page's script is asked and told: its address and size, the
// lines it shows, the context's loss and return, and what the tests read
// off the window (the saver's size, its ticks, the frames, the digest).
#pragma once

// EM_JS gives them C names.
extern "C" {

/// The address's query ("?size=..."), malloc'd: the caller frees it.
char* queryString();
/// The page's size in device pixels, at least 1x1.
void pageSize(int* width, int* height);
/// Lays the canvas out at the virtual run's size, not the window's.
void fixLayout();
/// One line on the page, in the title and in the console.
void say(const char* line);
/// Sends the canvas's context loss and return to pageContextLost and
/// pageContextRestored, preventing the loss's default so it can come back.
void watchContext();
/// Hides the lost canvas, and says so after a second unless it is back.
void announceLost(bool lost);
/// A saver made at this size: its ticks count from here.
void announceSaver(int width, int height);
/// One frame drawn.
void announceFrame();
/// Loads the page again.
void reloadPage();
/// The virtual run's digest line, into the title.
void announceDigest(const char* line);
}
