// The cutter's pieces, cut and shaped side by side on the cores, against the same pieces cut
// one by one and shaped by the board's mask function: byte for byte the same, on a screen of
// one device pixel per unit and one where the picture is resampled, from the illustration's
// pixels and from the frame drawn and read back; and the unshaped pieces against the
// illustration stretched over the frame, written out plainly.
#include <array>
#include <cmath>

#include "app/scenes/puzzlecreator.h"
#include "engine/render/capture.h"
#include "support.h"

using boardtest::BoardTest;

namespace {

struct CutCase {
  int deviceW, deviceH;
  bool fromIllustration;
};

class CutterPixels : public BoardTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutterPixels, MatchTheOneByOneCut) {
  const auto& c = GetParam();
  start(c.deviceW, c.deviceH);
  const std::string name = fabula::layoutFileName(5, 7);
  const auto layout = fabula::readLayoutFile(name);
  ASSERT_TRUE(layout);
  auto doc = fabula::XMLParser::newParser().readFile(std::string(fabula::kLayoutsPath) + name);
  ASSERT_TRUE(doc);
  auto frame = engine::Group::create();
  engine::runtime().scenes().stage()->insert(frame);
  auto picture = fabula::drawPuzzlePicture("12", frame);
  const auto* illustration =
      c.fromIllustration ? dynamic_cast<const engine::Image*>(picture.get()) : nullptr;

  fabula::PieceMasks masks(*layout);
  const fabula::PieceList cut = fabula::cutPieces(*layout, *frame, illustration, masks.take());
  fabula::PieceList reference =
      fabula::capturePieces(*doc.document->first("layout"), *frame, illustration);
  ASSERT_EQ(cut.size(), 35u);
  ASSERT_EQ(reference.size(), 35u);
  for (size_t i = 0; i < cut.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i + 1));
    const auto shaped = fabula::maskedPiece(reference[i], layout->pieces[i].maskFile);
    ASSERT_NE(shaped, reference[i]) << "the reference was not shaped";
    ASSERT_TRUE(cut[i]->texture());
    const auto a = engine::readPixels(*cut[i]->texture());
    const auto b = engine::readPixels(*shaped->texture());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(cut[i]->width(), shaped->width());
    EXPECT_EQ(cut[i]->height(), shaped->height());
    ASSERT_EQ(std::make_pair(a->w, a->h), std::make_pair(b->w, b->h));
    EXPECT_TRUE(a->rgba == b->rgba);
    // Shaped: the rectangle's corners lie outside the piece.
    size_t hidden = 0;
    for (size_t k = 3; k < a->rgba.size(); k += 4) hidden += a->rgba[k] == 0;
    EXPECT_GT(hidden, 0u);
  }
  frame->removeSelf();
}

// The frame as the illustration stretched over it, written out plainly: bilinear, pixel centres
// on pixel centres, weights in 1/256 rounded, the rows blended first.
engine::Pixels stretched(const engine::Pixels& src, int fw, int fh) {
  const auto tap = [](int k, int out, int in) {
    const double c = std::clamp((k + 0.5) * in / out - 0.5, 0.0, in - 1.0);
    const int i0 = static_cast<int>(c);
    return std::array<int, 3>{i0, std::min(i0 + 1, in - 1),
                              static_cast<int>(std::lround((c - i0) * 256))};
  };
  engine::Pixels out;
  out.w = fw;
  out.h = fh;
  out.rgba.resize(static_cast<size_t>(fw) * fh * 4);
  for (int y = 0; y < fh; ++y) {
    const auto [r0, r1, rw] = tap(y, fh, src.h);
    for (int x = 0; x < fw; ++x) {
      const auto [c0, c1, cw] = tap(x, fw, src.w);
      for (int ch = 0; ch < 4; ++ch) {
        const int left = src.at(c0, r0)[ch] * (256 - rw) + src.at(c0, r1)[ch] * rw;
        const int right = src.at(c1, r0)[ch] * (256 - rw) + src.at(c1, r1)[ch] * rw;
        out.rgba[(static_cast<size_t>(y) * fw + x) * 4 + ch] =
            static_cast<uint8_t>((left * (256 - cw) + right * cw + 32768) >> 16);
      }
    }
  }
  return out;
}

class StretchedPixels : public BoardTest,
                        public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(StretchedPixels, UnshapedPiecesAreTheStretchedIllustrationsRectangles) {
  start(GetParam().first, GetParam().second);
  auto doc =
      fabula::XMLParser::newParser().readFile(std::string(fabula::kLayoutsPath) + "layout5x7.xml");
  ASSERT_TRUE(doc);
  const auto layout = fabula::readLayout(*doc.document->first("layout"), "layout5x7.xml");
  auto frame = engine::Group::create();
  auto picture = fabula::drawPuzzlePicture("12", frame);
  const auto* illustration = dynamic_cast<const engine::Image*>(picture.get());
  ASSERT_TRUE(illustration && illustration->texture());
  const auto source = engine::readPixels(*illustration->texture());
  ASSERT_TRUE(source);
  const float scale = engine::displayConfig().pixelScale;
  const int fw = static_cast<int>(std::lround(fabula::kPictureWidth * scale));
  const int fh = static_cast<int>(std::lround(fabula::kPictureHeight * scale));
  const engine::Pixels whole = stretched(*source, fw, fh);
  const fabula::PieceList pieces =
      fabula::capturePieces(*doc.document->first("layout"), *frame, illustration);
  ASSERT_EQ(pieces.size(), layout.pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i + 1));
    const auto& p = layout.pieces[i];
    const auto got = engine::readPixels(*pieces[i]->texture());
    ASSERT_TRUE(got);
    const int x0 = static_cast<int>(std::lround((p.left - p.width / 2) * scale));
    const int y0 = static_cast<int>(std::lround((p.top - p.height / 2) * scale));
    size_t wrong = 0;
    for (int y = 0; y < got->h; ++y)
      for (int x = 0; x < got->w; ++x) {
        const bool inside = x0 + x >= 0 && x0 + x < fw && y0 + y >= 0 && y0 + y < fh;
        const uint8_t* want = inside ? whole.at(x0 + x, y0 + y) : nullptr;
        const uint8_t* have = got->at(x, y);
        for (int ch = 0; ch < 4; ++ch) wrong += have[ch] != (want ? want[ch] : 0);
      }
    EXPECT_EQ(wrong, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, CutterPixels,
                         ::testing::Values(CutCase{750, 1334, true}, CutCase{1536, 2048, true},
                                           CutCase{750, 1334, false}, CutCase{1536, 2048, false}));

// One device pixel per unit (a plain copy) and 1.6 (the "@2x" file stretched down).
INSTANTIATE_TEST_SUITE_P(Screens, StretchedPixels,
                         ::testing::Values(std::pair{750, 1334}, std::pair{1536, 2048}));

}  // namespace
