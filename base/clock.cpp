// nowSeconds and elapsedSeconds over the platform's time-of-day clock.
#include "base/clock.h"

#include "base/wall_clock.h"

double nowSeconds() {
  WallClockReading reading = readWallClock();
  return static_cast<double>(reading.seconds) + reading.milliseconds / 1000.0;
}

double startTime = 0.0;

double elapsedSeconds() { return nowSeconds() - startTime; }
