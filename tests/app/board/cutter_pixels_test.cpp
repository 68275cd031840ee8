// The cutter's pieces, cut and shaped side by side on the cores, against the same pieces cut
// one by one and shaped by the board's mask function: byte for byte the same, on a screen of
// one device pixel per unit and one where the picture is resampled, from the illustration's
// pixels and from the frame drawn and read back.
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
  fabula::PieceList reference = fabula::capturePieces(*doc.document->first("layout"), *frame, illustration);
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

INSTANTIATE_TEST_SUITE_P(Screens, CutterPixels,
                         ::testing::Values(CutCase{750, 1334, true}, CutCase{1536, 2048, true},
                                           CutCase{750, 1334, false}, CutCase{1536, 2048, false}));

}  // namespace
