// Fuzz target for the jigsaw layout files, read the way the piece cutter reads them: any
// bytes give pieces or none after a message, never a crash, and one piece per item.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/scenes/puzzlecreator.h"
#include "app/util/xmlparser.h"
#include "engine/app/harness.h"
#include "engine/display/shapes.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static engine::Harness harness(90, 160, 1);  // the renderer the cutter captures with
  fabula::XMLParser parser;
  fabula::XmlParseResult r =
      parser.ParseXmlText(std::string_view(reinterpret_cast<const char*>(data), size));
  const fabula::XmlNode* layout = r ? r.document->first("layout") : nullptr;
  if (!layout) return 0;
  const fabula::XmlNode* puzzle = layout->first("puzzle");
  const fabula::XmlNode* list = puzzle ? puzzle->first("pieces") : nullptr;
  const size_t items = list ? list->child("item").size() : 0;
  if (items > 64) return 0;  // real layouts have at most 35; more only costs time
  auto picture = engine::Rectangle::create(static_cast<float>(fabula::kPictureWidth),
                                           static_cast<float>(fabula::kPictureHeight));
  fabula::PieceList pieces = fabula::capturePieces(*layout, *picture);
  if (pieces.size() != items) fuzz::fail("not one piece per layout item");
  return 0;
}
