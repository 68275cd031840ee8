// The particle emitter loader; see particledesigner.h.
#include "app/util/particledesigner.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace fabula {

ParticleEmitterPtr newEmitter(const std::string& fileName, engine::Folder folder) {
  const std::string path = engine::folders().path(folder, fileName);
  auto bytes = engine::readFile(path);
  if (!bytes) {
    engine::log("[Particles] - Error: emitter description not found: " + fileName);
    return nullptr;
  }
  nlohmann::json description = nlohmann::json::parse(*bytes, nullptr, false);
  if (description.is_discarded()) {
    engine::log("[Particles] - Error: emitter description is not valid JSON: " + fileName);
    return nullptr;
  }
  const auto slash = path.find_last_of('/');
  auto emitter = engine::Emitter::fromJsonText(
      *bytes, slash == std::string::npos ? "" : path.substr(0, slash), fileName);
  // The engine starts an emitter at once, as the editors preview it; ours wait for their moment.
  if (emitter) emitter->stop();
  return emitter;
}

}  // namespace fabula
