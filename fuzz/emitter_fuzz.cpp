// Fuzz target for Particle Designer descriptions: any JSON gives an emitter or nothing
// after a message, never a crash; a second of simulation and drawing stays within bounds.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/object.h"
#include "engine/particles/emitter.h"
#include "engine/render/renderer.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createHeadless(64, 64);
  const std::string doc(reinterpret_cast<const char*>(data), size);
  const std::string dir = std::string(FABULA_SOURCE_DIR) + "/../shared/corpus/particles/starling";
  auto emitter = engine::Emitter::fromJsonText(doc, dir, "fuzz input");
  if (!emitter) return 0;
  auto root = engine::Group::create();
  root->insert(emitter);
  for (int frame = 0; frame < 30; ++frame) {
    emitter->update(1000.0 / 30);
    if (emitter->particleCount() > 20000) fuzz::fail("more particles than the cap");
    if (frame % 10 == 9 && renderer) renderer->drawTree(*root);
  }
  emitter->stop();
  emitter->update(1000.0 / 30);
  emitter->start();
  emitter->update(1000.0 / 30);
  root->remove(emitter);
  return 0;
}
