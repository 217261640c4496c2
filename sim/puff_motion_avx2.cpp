// The motion on AVX2 with FMA: four puffs at a time, a batch. This file
// alone is built with the instruction set on; it runs only where the
// processor has it.
#include "sim/puff_motion_lanes.h"

#include <immintrin.h>

namespace {

typedef MotionLanes<4> Lanes;

// A fused multiply-add only where its product is of two floats widened,
// which a double holds exactly: the same bits as multiplying, then adding.
struct Pull {
  void operator()(const PullField& field, Lanes::Floats x, Lanes::Floats y, Lanes::Floats z,
                  Lanes::Ints own, Lanes::Floats* vx, Lanes::Floats* vy, Lanes::Floats* vz) const {
    const __m256d strength = _mm256_set1_pd(kPullStrength), c = _mm256_set1_pd(field.c);
    const __m128 eight = _mm_set1_ps(kOwnEmitterPull), zero = _mm_setzero_ps();
    const __m128i owner = reinterpret_cast<__m128i>(own);
    __m128 ux = *vx, uy = *vy, uz = *vz;
    for (int k = 0; k < field.emitterCount; ++k) {
      __m256d dx = _mm256_cvtps_pd(_mm_sub_ps(x, _mm_set1_ps(field.x[k])));
      __m256d dy = _mm256_cvtps_pd(_mm_sub_ps(y, _mm_set1_ps(field.y[k])));
      __m256d dz = _mm256_cvtps_pd(_mm_sub_ps(z, _mm_set1_ps(field.z[k])));
      __m256d sum = _mm256_fmadd_pd(dz, dz, _mm256_fmadd_pd(dy, dy, _mm256_mul_pd(dx, dx)));
      __m128 q = _mm256_cvtpd_ps(sum);
      __m128 pulled = _mm_cmpneq_ps(q, zero);
      __m256d qd = _mm256_cvtps_pd(q);
      __m128 m = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_div_pd(strength, qd), c));
      // At most a few lanes have this emitter as their own.
      __m128 mine = _mm_castsi128_ps(_mm_cmpeq_epi32(owner, _mm_set1_epi32(k)));
      if (_mm_movemask_ps(mine)) m = _mm_blendv_ps(m, _mm_mul_ps(m, eight), mine);
      __m256d l = _mm256_cvtps_pd(
          _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(m), _mm256_sqrt_pd(qd))));
      __m128 nx = _mm256_cvtpd_ps(_mm256_fnmadd_pd(dx, l, _mm256_cvtps_pd(ux)));
      __m128 ny = _mm256_cvtpd_ps(_mm256_fnmadd_pd(dy, l, _mm256_cvtps_pd(uy)));
      __m128 nz = _mm256_cvtpd_ps(_mm256_fnmadd_pd(dz, l, _mm256_cvtps_pd(uz)));
      // A puff exactly on the emitter is not pulled by it; almost never.
      if (_mm_movemask_ps(pulled) != 0xF) {
        nx = _mm_blendv_ps(ux, nx, pulled);
        ny = _mm_blendv_ps(uy, ny, pulled);
        nz = _mm_blendv_ps(uz, nz, pulled);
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

void movePuffsAvx2(const PullField& field, PuffStore* store) {
  movePuffsInLanes<4>(field, store, Pull{});
}
