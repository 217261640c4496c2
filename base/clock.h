// The saver's clock: the wall clock in seconds and the time since the first
// window creation of the process, on which every swirl's clock rests.
#pragma once

/// The wall clock: whole seconds since 1970 plus milliseconds / 1000.
double nowSeconds();
/// nowSeconds() - startTime, the clock origin the saver recorded.
double elapsedSeconds(double startTime);
