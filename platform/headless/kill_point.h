// A test's way to kill a run at a chosen step of its final moves: with
// WISPS_TEST_KILL_AT_MOVE=N in the environment, the run sends itself
// SIGKILL as it reaches the Nth step, as the OOM killer or a power button
// might at any moment. Without it, nothing happens.
#pragma once

/// Counts one step of the final moves; the Nth kills the run.
void passKillPoint();
