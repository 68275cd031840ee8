// Plain RGB pictures for the photo puzzle's loader and camera: shrinking one while its rows
// are still being decoded (so a huge photo is never held whole), and turning one upright by
// its EXIF orientation. Decoding and saving files is photoloader.h's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Three bytes a pixel (red, green, blue), rows top to bottom, no padding.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;

  static RgbImage blank(int w, int h);
  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  bool empty() const { return width <= 0 || height <= 0; }
};

// A photo as its file stores it, and the EXIF orientation (1 to 8) that turns it upright.
struct DecodedPhoto {
  RgbImage image;
  int orientation = 1;
};

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size w x h takes when its longer side is brought down to maxSide, shape kept; never
// larger than it was. Each side at least 1.
PixelSize fitWithin(int w, int h, int maxSide);

// Area-averaging shrink fed one row at a time: every output pixel is the mean of the input
// pixels it covers, so fine detail turns to its average colour instead of aliasing.
// The output may not be larger than the input on either side.
class RowShrinker {
 public:
  RowShrinker(int inWidth, int inHeight, int outWidth, int outHeight);

  // The next input row, inWidth RGB pixels. Rows past inHeight are ignored.
  void addRow(const uint8_t* rgb);
  bool complete() const { return rowsIn_ >= inHeight_; }
  // The result; call once every row has been added.
  RgbImage take();

 private:
  struct Column {
    int first = 0, count = 0;  // the input columns it covers
  };
  void emitRow();

  int inWidth_, inHeight_;
  RgbImage out_;
  template <int Taps>
  void shrinkAcross(const uint8_t* rgb);

  std::vector<Column> columns_;
  std::vector<int32_t> weights_;  // every column's input weights in turn, 1/16384ths
  int taps_ = 0;                  // the most input columns one output column covers
  std::vector<int32_t> line_;     // one input row shrunk across, 1/256ths of a level
  std::vector<int32_t> sums_;     // the output row being gathered
  int rowsIn_ = 0, rowsOut_ = 0;
  long long gathered_ = 0;  // how much of the current output row is covered so far
};

// Turns a picture stored with this EXIF orientation (1 to 8) the way it is meant to be seen.
// Other values leave it as it is.
RgbImage orientUpright(RgbImage stored, int orientation);

}  // namespace engine
