// The motion on SSE2: four puffs at a time, a batch, with the doubles in
// two halves. This file alone is built with the instruction set on; it runs
// only where the processor has it (every x86-64, and the 32-bit Windows
// build's processors).
#include "sim/puff_motion_lanes.h"

#include <emmintrin.h>

namespace {

typedef MotionLanes<4> Lanes;

// Four floats as two pairs of doubles, and back.
struct Halves {
  __m128d low, high;
};

inline Halves widen(__m128 f) { return Halves{_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))}; }

inline __m128 narrow(Halves d) { return _mm_movelh_ps(_mm_cvtpd_ps(d.low), _mm_cvtpd_ps(d.high)); }

inline __m128 select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// v - d * l: the product is of two floats widened, exact in a double.
inline __m128 pulledBy(__m128 v, Halves d, Halves l) {
  Halves w = widen(v);
  return narrow(Halves{_mm_sub_pd(w.low, _mm_mul_pd(d.low, l.low)),
                       _mm_sub_pd(w.high, _mm_mul_pd(d.high, l.high))});
}

struct Pull {
  void operator()(const PullField& field, Lanes::Floats x, Lanes::Floats y, Lanes::Floats z,
                  Lanes::Ints own, Lanes::Floats* vx, Lanes::Floats* vy, Lanes::Floats* vz) const {
    const __m128d strength = _mm_set1_pd(kPullStrength), c = _mm_set1_pd(field.c);
    const __m128 eight = _mm_set1_ps(kOwnEmitterPull), zero = _mm_setzero_ps();
    const __m128i owner = reinterpret_cast<__m128i>(own);
    __m128 ux = *vx, uy = *vy, uz = *vz;
    for (int k = 0; k < field.emitterCount; ++k) {
      Halves dx = widen(_mm_sub_ps(x, _mm_set1_ps(field.x[k])));
      Halves dy = widen(_mm_sub_ps(y, _mm_set1_ps(field.y[k])));
      Halves dz = widen(_mm_sub_ps(z, _mm_set1_ps(field.z[k])));
      Halves sum{_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx.low, dx.low), _mm_mul_pd(dy.low, dy.low)),
                            _mm_mul_pd(dz.low, dz.low)),
                 _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx.high, dx.high), _mm_mul_pd(dy.high, dy.high)),
                            _mm_mul_pd(dz.high, dz.high))};
      __m128 q = narrow(sum);
      __m128 pulled = _mm_cmpneq_ps(q, zero);
      Halves qd = widen(q);
      __m128 m = narrow(Halves{_mm_mul_pd(_mm_div_pd(strength, qd.low), c),
                               _mm_mul_pd(_mm_div_pd(strength, qd.high), c)});
      // At most a few lanes have this emitter as their own.
      __m128 mine = _mm_castsi128_ps(_mm_cmpeq_epi32(owner, _mm_set1_epi32(k)));
      if (_mm_movemask_ps(mine)) m = select(mine, _mm_mul_ps(m, eight), m);
      Halves md = widen(m);
      Halves l = widen(narrow(Halves{_mm_div_pd(md.low, _mm_sqrt_pd(qd.low)),
                                     _mm_div_pd(md.high, _mm_sqrt_pd(qd.high))}));
      __m128 nx = pulledBy(ux, dx, l), ny = pulledBy(uy, dy, l), nz = pulledBy(uz, dz, l);
      // A puff exactly on the emitter is not pulled by it; almost never.
      if (_mm_movemask_ps(pulled) != 0xF) {
        nx = select(pulled, nx, ux);
        ny = select(pulled, ny, uy);
        nz = select(pulled, nz, uz);
      }
      ux = nx;
      uy = ny;
      uz = nz;
    }
    *vx = ux;
    *vy = uy;
    *vz = uz;
  }
};

}  // namespace

void movePuffsSse2(const PullField& field, PuffStore* store) {
  movePuffsInLanes<4>(field, store, Pull{});
}
