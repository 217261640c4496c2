// The saver's size where nothing else sets it: a window of its own before
// the window manager or compositor says otherwise, and a virtual run's
// picture when no size is given.
#pragma once

const int kDefaultSaverWidth = 1280;
const int kDefaultSaverHeight = 720;
