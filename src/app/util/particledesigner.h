// Particle emitters made from a JSON description in the particle designer's format: the
// sparkle when a puzzle piece reaches its home and the burst behind every victory star.
// An emitter is a display object; start() restarts the burst at its current place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/system/folders.h"

namespace fabula {

// The fields of a description that this emitter uses (gravity type only); sizes in units,
// times in seconds, angles in degrees, colours 0..1.
struct EmitterDescription {
  int maxParticles = 50;
  double duration = -1;  // < 0: emits until stopped
  double lifespan = 1, lifespanVariance = 0;
  double angle = 0, angleVariance = 0;
  double speed = 0, speedVariance = 0;
  double gravityX = 0, gravityY = 0;
  double radialAccel = 0, radialAccelVariance = 0;
  double tangentialAccel = 0, tangentialAccelVariance = 0;
  double sourceVarianceX = 0, sourceVarianceY = 0;
  double startSize = 10, startSizeVariance = 0, finishSize = 10, finishSizeVariance = 0;
  double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  engine::Color startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  engine::Color finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  bool additive = false;      // blend destination GL_ONE
  std::string textureFile;    // full path of the particle picture
};

class ParticleEmitter : public engine::Group {
 public:
  static std::shared_ptr<ParticleEmitter> create(EmitterDescription description);
  ~ParticleEmitter() override;

  // Starts emitting at the emitter's place; a running burst starts over.
  void start();
  // Stops emitting and clears the particles.
  void stop();
  bool isEmitting() const { return pEmitting; }
  size_t liveParticles() const { return pParticles.size(); }
  const EmitterDescription& description() const { return pDescription; }

  // Advances the particles by dt milliseconds (the frame listener calls this).
  void update(double dtMs);

 protected:
  ParticleEmitter() = default;
  void onRemoved() override;

 private:
  struct Particle {
    std::shared_ptr<engine::Image> image;
    double x = 0, y = 0, vx = 0, vy = 0, radial = 0, tangential = 0;
    double life = 0, age = 0;
    double size0 = 0, size1 = 0, rot0 = 0, rot1 = 0;
    engine::Color c0, c1;
  };
  void emitOne();
  void ensureListener();
  void dropListener();

  EmitterDescription pDescription;
  engine::TexturePtr pTexture;
  std::vector<Particle> pParticles;
  std::vector<std::shared_ptr<engine::Image>> pPool;  // images of ended particles, reused
  bool pEmitting = false;
  double pElapsed = 0, pCarry = 0;
  engine::ListenerHandle pListener = 0;
};

using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;

// Reads the description file (from the resource folder unless told otherwise), decodes it and
// makes a stopped emitter. A missing or undecodable file prints one line and gives an emitter
// that shows nothing, so callers never need to check.
ParticleEmitterPtr newEmitter(const std::string& fileName, engine::Folder folder = engine::Folder::Resource);

}  // namespace fabula
