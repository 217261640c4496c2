// The saver's clock: the wall clock in seconds and the time since the first
// window creation of the process, on which every swirl's clock rests.
#pragma once

/// The wall clock: whole seconds since 1970 plus milliseconds / 1000.
double nowSeconds();
/// The clock origin: recorded by the saver's first window creation; 0.0
/// until then. The current saver's, so that every swirl can read it.
extern double startTime;

/// nowSeconds() - startTime.
double elapsedSeconds();
