#include "engine/render/stretch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// Fixed point as SDL keeps it: 16 bits of fraction for positions, 7 for the blend weights.
constexpr int kPrecision = 7;
constexpr int kFracOne = 1 << kPrecision;

uint32_t position(const int start, const int step, const int i) {
  // SDL adds the step pixel by pixel in an int; unsigned arithmetic wraps the same way.
  return static_cast<uint32_t>(start) + static_cast<uint32_t>(i) * static_cast<uint32_t>(step);
}
int sourceIndex(uint32_t fp) { return static_cast<int>(fp >> 16); }
int fraction(uint32_t fp) { return static_cast<int>((fp >> (16 - kPrecision)) & (kFracOne - 1)); }

}  // namespace

bool LinearStretch::fits(int srcW, int srcH, int dstW, int dstH) {
  constexpr int kMax = 16384;
  return srcW >= 2 && srcH >= 2 && dstW >= 1 && dstH >= 1 && srcW <= kMax && srcH <= kMax &&
         dstW <= kMax && dstH <= kMax;
}

LinearStretch::Axis LinearStretch::axis(int srcN, int dstN) {
  Axis a;
  a.step = static_cast<int>((static_cast<uint32_t>(srcN) << 16) / static_cast<uint32_t>(dstN));
  // The first destination pixel's centre in source coordinates, rounded as SDL rounds it.
  const int64_t half = static_cast<int64_t>(a.step) * 0x8000;
  a.start = static_cast<int>((half + 0x8000) >> 16) - 0x8000;
  for (int i = 0; i < dstN; ++i) {
    const uint32_t fp = position(a.start, a.step, i);
    if (static_cast<int32_t>(fp) < 0)
      ++a.leftPad;
    else if (sourceIndex(fp) > srcN - 2)
      ++a.rightPad;
  }
  return a;
}

LinearStretch::LinearStretch(int srcW, int srcH, int dstW, int dstH)
    : srcW_(srcW),
      srcH_(srcH),
      dstW_(dstW),
      dstH_(dstH),
      x_(axis(srcW, dstW)),
      y_(axis(srcH, dstH)) {}

void LinearStretch::window(const uint32_t* src, int srcPitch, int x0, int y0, int w, int h,
                           uint32_t* out, int outPitch) const {
  if (w <= 0 || h <= 0) return;
  // Each column's left source pixel and the right one's weight; the edges repeat the last
  // pixel (weight 0 on the left edge, all on the right one).
  colIndex_.resize(w);
  colFrac_.resize(w);
  for (int j = 0; j < w; ++j) {
    const int i = x0 + j;
    if (i < x_.leftPad) {
      colIndex_[j] = 0, colFrac_[j] = 0;
    } else if (i > dstW_ - 1 - x_.rightPad) {
      colIndex_[j] = srcW_ - 2, colFrac_[j] = kFracOne;
    } else {
      const uint32_t fp = position(x_.start, x_.step, i);
      colIndex_[j] = sourceIndex(fp), colFrac_[j] = fraction(fp);
    }
  }
  const auto* base = reinterpret_cast<const uint8_t*>(src);
  for (int r = 0; r < h; ++r) {
    const int i = y0 + r;
    const bool padded = i < y_.leftPad || i > dstH_ - 1 - y_.rightPad;
    int row = 0, fracH = 0;
    if (padded) {
      row = i < y_.leftPad ? 0 : srcH_ - 1;
    } else {
      const uint32_t fp = position(y_.start, y_.step, i);
      row = sourceIndex(fp), fracH = fraction(fp);
    }
    const uint8_t* top = base + static_cast<size_t>(row) * srcPitch;
    const uint8_t* bottom = padded ? top : top + srcPitch;
    const int fh0 = fracH, fh1 = kFracOne - fracH;
    auto* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                            static_cast<size_t>(r) * outPitch);
#if defined(__SSE2__)
    // The same instructions as SDL's scaler, one pixel at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i vh0 = _mm_set1_epi16(static_cast<short>(fh0));
    const __m128i vh1 = _mm_set1_epi16(static_cast<short>(fh1));
    for (int j = 0; j < w; ++j) {
      const int f = colFrac_[j], f2 = kFracOne - f;
      const __m128i vw = _mm_set_epi16(f, f2, f, f2, f, f2, f, f2);
      const size_t at = static_cast<size_t>(colIndex_[j]) * 4;
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + at));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + at));
      __m128i k = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), vh1),
                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), vh0));
      __m128i l = _mm_unpacklo_epi64(k, k);
      k = _mm_madd_epi16(_mm_unpackhi_epi16(l, k), vw);
      k = _mm_srli_epi32(k, kPrecision * 2);
      k = _mm_packs_epi32(k, k);
      k = _mm_packus_epi16(k, k);
      dst[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(k));
    }
#else
    for (int j = 0; j < w; ++j) {
      const int f = colFrac_[j], f2 = kFracOne - f;
      const uint8_t* a = top + static_cast<size_t>(colIndex_[j]) * 4;
      const uint8_t* b = bottom + static_cast<size_t>(colIndex_[j]) * 4;
      uint8_t px[4];
      for (int c = 0; c < 4; ++c) {
        // Vertical first at full precision, then horizontal: no rounding in between.
        const int left = a[c] * fh1 + b[c] * fh0;
        const int right = a[c + 4] * fh1 + b[c + 4] * fh0;
        const int v = (left * f2 + right * f) >> (kPrecision * 2);
        px[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
      std::memcpy(&dst[j], px, 4);
    }
#endif
  }
}

}  // namespace engine
