// Fuzz target for TexturePacker frame data: any JSON gives a sheet or nothing after a
// message, never a crash; every frame of the sheet can be looked up and drawn.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/imagesheet.h"
#include "engine/display/object.h"
#include "engine/render/renderer.h"
#include "engine/sprites/sprite.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless(64, 64);
  const std::string doc(reinterpret_cast<const char*>(data), size);
  const std::string picture = std::string(FABULA_SOURCE_DIR) +
                              "/../shared/corpus/spritesheets/pixijs-tests/spritesheet.png";
  auto sheet = engine::ImageSheet::fromJsonText(doc, picture, "fuzz input");
  if (!sheet) return 0;
  const int n = static_cast<int>(sheet->frameCount());
  if (sheet->frame(0) || sheet->frame(n + 1)) fuzz::fail("a frame out of range");
  auto sprite = engine::Sprite::create(sheet);
  auto root = engine::Group::create();
  if (sprite) root->insert(sprite);
  for (int i = 1; i <= n && i <= 64; ++i) {
    const engine::SheetFrame* f = sheet->frame(i);
    if (!f) fuzz::fail("a frame in range is missing");
    if (sprite) {
      sprite->setFrame(i);
      if (renderer) renderer->drawTree(*root);
    }
  }
  sheet->frameIndex("frame");
  sheet->animation("anim");
  return 0;
}
