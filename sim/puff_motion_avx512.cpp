// The motion on AVX-512 (F, VL, DQ): eight puffs at a time, two batches.
// This file alone is built with the instruction set on; it runs only where
// the processor has it.
#include "sim/puff_motion_lanes.h"

// GCC 12's own AVX-512 square root reads an undefined vector it never uses.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace {

typedef MotionLanes<8> Lanes;

// A fused multiply-add only where its product is of two floats widened,
// which a double holds exactly: the same bits as multiplying, then adding.
struct Pull {
  void operator()(const PullField& field, Lanes::Floats x, Lanes::Floats y, Lanes::Floats z,
                  Lanes::Ints own, Lanes::Floats* vx, Lanes::Floats* vy, Lanes::Floats* vz) const {
    const __m512d strength = _mm512_set1_pd(kPullStrength), c = _mm512_set1_pd(field.c);
    const __m256 eight = _mm256_set1_ps(kOwnEmitterPull), zero = _mm256_setzero_ps();
    __m256 ux = *vx, uy = *vy, uz = *vz;
    for (int k = 0; k < field.emitterCount; ++k) {
      __m512d dx = _mm512_cvtps_pd(_mm256_sub_ps(x, _mm256_set1_ps(field.x[k])));
      __m512d dy = _mm512_cvtps_pd(_mm256_sub_ps(y, _mm256_set1_ps(field.y[k])));
      __m512d dz = _mm512_cvtps_pd(_mm256_sub_ps(z, _mm256_set1_ps(field.z[k])));
      __m512d sum = _mm512_fmadd_pd(dz, dz, _mm512_fmadd_pd(dy, dy, _mm512_mul_pd(dx, dx)));
      __m256 q = _mm512_cvtpd_ps(sum);
      __mmask8 pulled = _mm256_cmp_ps_mask(q, zero, _CMP_NEQ_UQ);
      __m512d qd = _mm512_cvtps_pd(q);
      __m256 m = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_div_pd(strength, qd), c));
      __mmask8 mine = _mm256_cmpeq_epi32_mask(reinterpret_cast<__m256i>(own), _mm256_set1_epi32(k));
      m = _mm256_mask_mul_ps(m, mine, m, eight);
      __m512d l = _mm512_cvtps_pd(
          _mm512_cvtpd_ps(_mm512_div_pd(_mm512_cvtps_pd(m), _mm512_sqrt_pd(qd))));
      ux = _mm256_mask_mov_ps(ux, pulled, _mm512_cvtpd_ps(_mm512_fnmadd_pd(dx, l, _mm512_cvtps_pd(ux))));
      uy = _mm256_mask_mov_ps(uy, pulled, _mm512_cvtpd_ps(_mm512_fnmadd_pd(dy, l, _mm512_cvtps_pd(uy))));
      uz = _mm256_mask_mov_ps(uz, pulled, _mm512_cvtpd_ps(_mm512_fnmadd_pd(dz, l, _mm512_cvtps_pd(uz))));
    }
    *vx = ux;
    *vy = uy;
    *vz = uz;
  }
};

}  // namespace

void movePuffsAvx512(const PullField& field, PuffStore* store) {
  movePuffsInLanes<8>(field, store, Pull{});
}
