// The page's one record and its loop: the saver on the canvas, ticked by a
// setTimeout loop, made again at a new size, paused while the page is
// hidden or its WebGL context lost; or a virtual run of N ticks.
#pragma once

#include "platform/non_windows/run_settings.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/non_windows/visibility.h"
#include "platform/web/page_settings.h"
#include "platform/win32_names.h"

struct Page {
  bool deterministic;
  RunSettings run;  // the virtual clock's run
  long ticks;
  bool finished;    // the virtual run has published its digest
  bool lost;        // the WebGL context is lost: nothing is drawn, nor the canvas resized
  HWND saver;
  SettlingSize wanted;  // the page's size as last seen
  SaverVisibility visibility;
  unsigned periodMs;  // the live loop's frame period (fps=N)
};

/// Starts the page's record afresh for these settings; its context's loss
/// and return reach it from here on.
void beginPage(Page* page, const PageSettings& settings);
/// The first saver: on the virtual clock at the run's size, or at the
/// page's. False, said on the page, when there is none.
bool makeFirstSaver(Page* page);
/// Ticks the saver on the browser's loop from here on, following the
/// page's visibility on the live clock.
void runPageLoop(Page* page);
