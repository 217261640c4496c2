// rand15: a 32-bit linear congruential generator returning 15 bits a draw.
#include "base/random.h"

// The current saver's state (its record holds it while another saver is
// current): every draw of the core is made with no saver at hand.
static uint32_t generatorState = 1;

void seedRand15(uint32_t seed) { generatorState = seed; }

int rand15() {
  generatorState = generatorState * 214013u + 2531011u;
  return static_cast<int>((generatorState >> 16) & 0x7fffu);
}

uint32_t rand15State() { return generatorState; }

double uniformRandom(double lo, double hi) {
  double r = rand15();
  return r * (hi - lo) / 32767.0 + lo;
}

double centredRandom(double scale) {
  // Drawn one at a time: the order of the three draws is fixed.
  double r1 = rand15();
  double r2 = rand15();
  double r3 = rand15();
  return scale * (1.0 - (r1 + r2 + r3) / 49150.5);
}
