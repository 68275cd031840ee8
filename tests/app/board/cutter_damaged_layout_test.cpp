// The piece cutter on damaged layout files: absurd piece rectangles (found by fuzzing) give
// empty pieces and one console line instead of a huge allocation or an overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenes/puzzlecreator.h"
#include "app/util/xmlparser.h"
#include "engine/app/harness.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/runtime/runtime.h"

namespace {

TEST(CutterDamagedLayout, AbsurdRectanglesGiveEmptyPiecesWithALineEach) {
  engine::resetRuntime();
  engine::Harness harness(750, 1334);
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  // The first and last items are fine; the others are what the fuzzer found, and their kin.
  const char* layout =
      "<layout><puzzle><pieces>"
      "<item left=\"100\" top=\"100\" width=\"200\" height=\"200\"/>"
      "<item left=\"10\" top=\"10\" width=\"1e9\" height=\"1e9\"/>"
      "<item left=\"2e9\" top=\"10\" width=\"200\" height=\"200\"/>"
      "<item left=\"10\" top=\"-1e300\" width=\"200\" height=\"1e300\"/>"
      "<item left=\"300\" top=\"300\" width=\"100\" height=\"100\"/>"
      "</pieces></puzzle></layout>";
  auto doc = fabula::XMLParser().ParseXmlText(layout);
  ASSERT_TRUE(doc);
  auto picture = engine::Rectangle::create(static_cast<float>(fabula::kPictureWidth),
                                           static_cast<float>(fabula::kPictureHeight));
  const fabula::PieceList pieces = fabula::capturePieces(*doc.document->first("layout"), *picture);
  ASSERT_EQ(pieces.size(), 5u);  // piece i is item N - i + 1
  EXPECT_TRUE(pieces[0]->texture());
  EXPECT_TRUE(pieces[4]->texture());
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(pieces[i]->texture()) << "piece " << i + 1;
  EXPECT_EQ(lines.size(), 3u);
  engine::setLogSink({});
  engine::resetRuntime();
}

}  // namespace
