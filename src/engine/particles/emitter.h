// Particle emitters described in the Particle Designer JSON keys, so that descriptions made
// with the usual particle editors play as they did there: gravity and radial emitters,
// colours, sizes and spins over each particle's life, bursts and endless streams.
// An emitter is a display object; its particles are drawn as one batch of textured quads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "engine/render/texture.h"

namespace engine {

// The editors' units: seconds, degrees (90 points up: their space has y up), units per
// second (squared), colours 0..1, sizes in units.
struct EmitterConfig {
  enum class Type { Gravity, Radial };
  Type type = Type::Gravity;
  int maxParticles = 100;
  double duration = -1;  // seconds of emission; < 0: until stopped
  double lifespan = 1, lifespanVariance = 0;
  double angle = 0, angleVariance = 0;
  double speed = 0, speedVariance = 0;
  double gravityX = 0, gravityY = 0;
  double radialAccel = 0, radialAccelVariance = 0;
  double tangentialAccel = 0, tangentialAccelVariance = 0;
  double sourceVarianceX = 0, sourceVarianceY = 0;
  double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
  double rotatePerSecond = 0, rotatePerSecondVariance = 0;
  double startSize = 10, startSizeVariance = 0, finishSize = 10,
         finishSizeVariance = 0;  // finish −1: as start
  double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  Color startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  Color finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  int blendSource = 770, blendDestination = 771;  // GL blend factors
  std::string textureFileName;

  // Reads the keys of a description; absent or non-numeric keys keep the defaults above.
  // A value beyond what any editor makes (a size of many screens, an unknown blend factor,
  // a life of hours) is brought into range, its key added to *outOfRange.
  // Text that is not JSON, or not an object, gives the defaults.
  static EmitterConfig fromJsonText(const std::string& text,
                                    std::vector<std::string>* outOfRange = nullptr);
  // Destination GL_ONE (770/1, 1/1): additive; anything else draws as normal (1/771 is
  // "premultiplied" and looks the same with our straight-alpha textures).
  BlendMode blendMode() const;
};

class Emitter : public DisplayObject {
 public:
  struct Particle {
    double x = 0, y = 0;              // editor space (y up), from the emission origin
    double originX = 0, originY = 0;  // the emitter's place in its parent at the emission
    double vx = 0, vy = 0, radialAccel = 0, tangentialAccel = 0;
    double angle = 0, radius = 0, radiusDelta = 0, degreesPerSecond = 0;  // radial emitters
    double life = 0;                                                      // seconds left
    double size = 0, sizeDelta = 0, rotation = 0, rotationDelta = 0;
    Color color, colorDelta;
  };

  // A description file; its texture is textureFileName beside it (or the embedded
  // textureImageData). Nothing, after one console line, when the file is missing or not a
  // description. Emission starts at once, as the editors preview it.
  static std::shared_ptr<Emitter> load(const std::string& jsonPath);
  // A description already read (`what` names it in messages); its texture is found in baseDir.
  static std::shared_ptr<Emitter> fromJsonText(const std::string& text, const std::string& baseDir,
                                               const std::string& what = "emitter description");
  static std::shared_ptr<Emitter> create(EmitterConfig config, TexturePtr texture);
  ~Emitter() override;

  // Starts emitting at the emitter's current place (again, if it ran before); the duration
  // counts from now. Particles already flying go on where they are.
  void start();
  // No new particles; the ones alive finish their lives.
  void stop();
  bool isEmitting() const { return emitting_; }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Where a particle is, in the emitter's parent's coordinates.
  Point particlePosition(const Particle& p) const;
  const EmitterConfig& config() const { return config_; }
  const TexturePtr& texture() const { return texture_; }

  // Moves the simulation on by dt ms (the frame step calls this).
  void update(double dtMs);

  float width() const override { return 0; }
  float height() const override { return 0; }
  bool containsContentPoint(float, float) const override { return false; }
  void draw(Renderer& r, float parentAlpha) const override;
  // The particles, which fly far from the emitter's own (empty) box.
  Rect drawBounds() const override;

 protected:
  Emitter() = default;
  void onRemoved() override;

 private:
  void emitOne();
  void listen();
  void unlisten();

  EmitterConfig config_;
  TexturePtr texture_;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  double elapsed_ = 0, emitCounter_ = 0;
  ListenerHandle frameListener_ = 0;
};

using EmitterPtr = std::shared_ptr<Emitter>;

}  // namespace engine
