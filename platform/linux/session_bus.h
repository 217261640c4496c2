// The session bus as the idle mode asks it: connected, authenticated and
// greeted within a deadline of its own, since sd-bus waits 90 seconds for
// a bus that accepts and never answers, and every call after with a
// deadline of a second.
#pragma once

#include <systemd/sd-bus.h>

/// How long the idle mode waits for the bus at all, and for each answer.
const int kBusDeadlineMs = 1000;

/// The session bus, ready for calls; null when there is none, or (with one
/// line said) when it did not answer within kBusDeadlineMs.
sd_bus* openSessionBus();
