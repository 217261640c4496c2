// nowSeconds and elapsedSeconds over the platform's time-of-day clock.
#include "base/clock.h"

#include "base/wall_clock.h"

double nowSeconds() {
  WallClockReading reading = readWallClock();
  return static_cast<double>(reading.seconds) + reading.milliseconds / 1000.0;
}

// The current saver's origin (its record holds it while another saver is
// current): every swirl reads it, with no saver at hand.
double startTime = 0.0;

double elapsedSeconds() { return nowSeconds() - startTime; }
