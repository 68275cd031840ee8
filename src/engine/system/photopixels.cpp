// Shrinking and turning RGB pictures; see photopixels.h.
// Coverage is computed in whole numbers (input and output positions scaled to a common
// unit), so the last row and column come out exact however odd the sizes are.
#include "engine/system/photopixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/check.h"

namespace engine {

RgbImage RgbImage::blank(int w, int h) {
  RgbImage img;
  img.width = std::max(0, w);
  img.height = std::max(0, h);
  img.pixels.assign(static_cast<size_t>(img.width) * img.height * 3, 0);
  return img;
}

PixelSize fitWithin(int w, int h, int maxSide) {
  if (w <= 0 || h <= 0) return {0, 0};
  const int longer = std::max(w, h);
  if (maxSide <= 0 || longer <= maxSide) return {w, h};
  const double s = static_cast<double>(maxSide) / longer;
  return {std::clamp(static_cast<int>(std::lround(w * s)), 1, maxSide),
          std::clamp(static_cast<int>(std::lround(h * s)), 1, maxSide)};
}

namespace {
constexpr int kOne = 16384;  // a whole weight
// The fixed-point weight of the piece of coverage from `from` to `to`, out of `whole`, rounded
// as running totals so that the pieces of one output pixel add up to exactly kOne.
int32_t weightOf(long long from, long long to, long long whole) {
  return static_cast<int32_t>((to * kOne + whole / 2) / whole - (from * kOne + whole / 2) / whole);
}
}  // namespace

RowShrinker::RowShrinker(int inWidth, int inHeight, int outWidth, int outHeight)
    : inWidth_(inWidth), inHeight_(inHeight) {
  FABULA_ASSERT(outWidth > 0 && outHeight > 0 && outWidth <= inWidth && outHeight <= inHeight,
                "the shrinker only shrinks");
  out_ = RgbImage::blank(outWidth, outHeight);
  // Output column x spans [x * inWidth, (x + 1) * inWidth) and input column c spans
  // [c * outWidth, (c + 1) * outWidth) in the same unit.
  columns_.resize(static_cast<size_t>(outWidth));
  const long long iw = inWidth, ow = outWidth;
  for (long long x = 0; x < ow; ++x) {
    const long long from = x * iw, to = (x + 1) * iw;
    Column& col = columns_[static_cast<size_t>(x)];
    col.first = static_cast<int>(from / ow);
    long long covered = 0;
    for (long long c = col.first; c < iw && c * ow < to; ++c) {
      const long long overlap = std::min(to, (c + 1) * ow) - std::max(from, c * ow);
      weights_.push_back(weightOf(covered, covered + overlap, iw));
      covered += overlap;
      ++col.count;
    }
  }
  for (const Column& col : columns_) taps_ = std::max(taps_, col.count);
  // Up to four taps every column gets the same number (zero weights at the end, the first
  // column moved left where the row would run out), so the loop below has a fixed length.
  if (taps_ <= 4) {
    std::vector<int32_t> padded;
    size_t at = 0;
    for (Column& col : columns_) {
      std::vector<int32_t> w(weights_.begin() + static_cast<long>(at),
                             weights_.begin() + static_cast<long>(at + col.count));
      at += static_cast<size_t>(col.count);
      while (static_cast<int>(w.size()) < taps_) {
        if (col.first + static_cast<int>(w.size()) < inWidth) {
          w.push_back(0);
        } else {
          w.insert(w.begin(), 0);
          --col.first;
        }
      }
      col.count = taps_;
      padded.insert(padded.end(), w.begin(), w.end());
    }
    weights_ = std::move(padded);
  }
  sums_.assign(static_cast<size_t>(outWidth) * 3, 0);
  line_.assign(static_cast<size_t>(outWidth) * 3, 0);
}

template <int Taps>
void RowShrinker::shrinkAcross(const uint8_t* rgb) {
  const int32_t* w = weights_.data();
  int32_t* line = line_.data();
  const Column* cols = columns_.data();
  const int ow = out_.width;
  for (int x = 0; x < ow; ++x) {
    const int count = Taps > 0 ? Taps : cols[x].count;
    const uint8_t* p = rgb + static_cast<size_t>(cols[x].first) * 3;
    int32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < count; ++k, p += 3) {
      r += w[k] * p[0];
      g += w[k] * p[1];
      b += w[k] * p[2];
    }
    w += count;
    line[x * 3] = (r + 32) >> 6;
    line[x * 3 + 1] = (g + 32) >> 6;
    line[x * 3 + 2] = (b + 32) >> 6;
  }
}

void RowShrinker::addRow(const uint8_t* rgb) {
  if (complete()) return;
  const int ow = out_.width;
  if (ow == inWidth_ && out_.height == inHeight_) {
    std::memcpy(out_.row(rowsIn_), rgb, static_cast<size_t>(ow) * 3);
    ++rowsIn_;
    return;
  }
  switch (taps_) {
    case 1:
      shrinkAcross<1>(rgb);
      break;
    case 2:
      shrinkAcross<2>(rgb);
      break;
    case 3:
      shrinkAcross<3>(rgb);
      break;
    case 4:
      shrinkAcross<4>(rgb);
      break;
    default:
      shrinkAcross<0>(rgb);
      break;
  }
  const int32_t* line = line_.data();
  // Input row i spans [i * outHeight, (i + 1) * outHeight), output row r spans
  // [r * inHeight, (r + 1) * inHeight).
  const long long ih = inHeight_, oh = out_.height;
  long long pos = rowsIn_ * oh;
  const long long end = pos + oh;
  const size_t n = sums_.size();
  int32_t* sums = sums_.data();
  while (pos < end && rowsOut_ < out_.height) {
    const long long boundary = (rowsOut_ + 1) * ih;
    const long long take = std::min(end, boundary) - pos;
    const int32_t wy = weightOf(gathered_, gathered_ + take, ih);
    for (size_t k = 0; k < n; ++k) sums[k] += wy * line[k];
    gathered_ += take;
    pos += take;
    if (pos == boundary) emitRow();
  }
  ++rowsIn_;
}

void RowShrinker::emitRow() {
  uint8_t* dst = out_.row(rowsOut_);
  int32_t* sums = sums_.data();
  const size_t n = sums_.size();  // a local: bytes written through dst may alias members
  for (size_t k = 0; k < n; ++k) {
    dst[k] = static_cast<uint8_t>(std::min(255, (sums[k] + (1 << 21)) >> 22));
    sums[k] = 0;
  }
  gathered_ = 0;
  ++rowsOut_;
}

RgbImage RowShrinker::take() { return std::move(out_); }

RgbImage orientUpright(RgbImage stored, int orientation) {
  if (orientation < 2 || orientation > 8 || stored.empty()) return stored;
  const int w = stored.width, h = stored.height;
  const bool swaps = orientation >= 5;
  RgbImage out = RgbImage::blank(swaps ? h : w, swaps ? w : h);
  // For each pixel (x, y) seen upright, where it lies in the stored picture. Orientation o
  // says where the stored rows and columns belong: 6 has the stored top row on the right.
  for (int y = 0; y < out.height; ++y) {
    uint8_t* dst = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y, sy = x;
          break;
      }
      std::memcpy(dst + static_cast<size_t>(x) * 3, stored.row(sy) + static_cast<size_t>(sx) * 3,
                  3);
    }
  }
  return out;
}

}  // namespace engine
