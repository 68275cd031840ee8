// Particle emitters from particle-designer JSON; see particledesigner.h.
#include "app/util/particledesigner.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/texture.h"

namespace fabula {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A value spread evenly over base ± variance.
double vary(double base, double variance) { return base + variance * (engine::random01() * 2 - 1); }

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

double num(const nlohmann::json& j, const char* key, double fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(EmitterDescription description) {
  struct Made : ParticleEmitter {};
  auto e = std::make_shared<Made>();
  e->pDescription = std::move(description);
  e->pDescription.maxParticles = std::clamp(e->pDescription.maxParticles, 0, 2000);
  if (!e->pDescription.textureFile.empty()) e->pTexture = engine::textures().load(e->pDescription.textureFile);
  e->setHitTestable(false);
  return e;
}

ParticleEmitter::~ParticleEmitter() { dropListener(); }

void ParticleEmitter::onRemoved() {
  dropListener();
  Group::onRemoved();
}

void ParticleEmitter::start() {
  for (auto& p : pParticles) {
    p.image->setVisible(false);
    pPool.push_back(p.image);
  }
  pParticles.clear();
  pEmitting = true;
  pElapsed = 0;
  pCarry = 0;
  ensureListener();
}

void ParticleEmitter::stop() {
  pEmitting = false;
  for (auto& p : pParticles) {
    p.image->setVisible(false);
    pPool.push_back(p.image);
  }
  pParticles.clear();
  dropListener();
}

void ParticleEmitter::ensureListener() {
  if (pListener || isRemoved()) return;
  std::weak_ptr<ParticleEmitter> weak = std::static_pointer_cast<ParticleEmitter>(shared_from_this());
  pListener = engine::runtime().frameListeners().add(
      [weak](const engine::FrameEvent& e) {
        if (auto self = weak.lock()) self->update(e.deltaMs);
      },
      engine::Lifetime(weak));
}

void ParticleEmitter::dropListener() {
  if (!pListener) return;
  engine::runtime().frameListeners().remove(pListener);
  pListener = 0;
}

void ParticleEmitter::emitOne() {
  const auto& d = pDescription;
  Particle p;
  if (!pPool.empty()) {
    p.image = pPool.back();
    pPool.pop_back();
  } else {
    p.image = pTexture ? engine::Image::fromTexture(pTexture) : engine::Image::fromTexture(nullptr, 1, 1);
    p.image->setHitTestable(false);
    if (d.additive) p.image->setBlendMode(engine::BlendMode::Add);
    insert(p.image);
  }
  p.image->setVisible(true);
  p.x = vary(0, d.sourceVarianceX);
  p.y = vary(0, d.sourceVarianceY);
  // The designer's angles point up for 90 degrees; screen y grows downwards.
  const double a = vary(d.angle, d.angleVariance) * kPi / 180;
  const double speed = vary(d.speed, d.speedVariance);
  p.vx = std::cos(a) * speed;
  p.vy = -std::sin(a) * speed;
  p.radial = vary(d.radialAccel, d.radialAccelVariance);
  p.tangential = vary(d.tangentialAccel, d.tangentialAccelVariance);
  p.life = std::max(0.05, vary(d.lifespan, d.lifespanVariance));
  p.size0 = std::max(0.0, vary(d.startSize, d.startSizeVariance));
  p.size1 = std::max(0.0, vary(d.finishSize, d.finishSizeVariance));
  p.rot0 = vary(d.rotationStart, d.rotationStartVariance);
  p.rot1 = vary(d.rotationEnd, d.rotationEndVariance);
  p.c0 = {clamp01(vary(d.startColor.r, d.startColorVariance.r)), clamp01(vary(d.startColor.g, d.startColorVariance.g)),
          clamp01(vary(d.startColor.b, d.startColorVariance.b)), clamp01(vary(d.startColor.a, d.startColorVariance.a))};
  p.c1 = {clamp01(vary(d.finishColor.r, d.finishColorVariance.r)),
          clamp01(vary(d.finishColor.g, d.finishColorVariance.g)),
          clamp01(vary(d.finishColor.b, d.finishColorVariance.b)),
          clamp01(vary(d.finishColor.a, d.finishColorVariance.a))};
  pParticles.push_back(std::move(p));
}

void ParticleEmitter::update(double dtMs) {
  const double dt = std::clamp(dtMs, 0.0, 100.0) / 1000;
  const auto& d = pDescription;
  if (pEmitting) {
    pElapsed += dt;
    if (d.duration >= 0 && pElapsed >= d.duration) {
      pEmitting = false;
    } else if (d.maxParticles > 0) {
      // The designer's rate: the whole budget spread over one lifespan.
      pCarry += dt * d.maxParticles / std::max(0.05, d.lifespan);
      while (pCarry >= 1 && static_cast<int>(pParticles.size()) < d.maxParticles) {
        emitOne();
        pCarry -= 1;
      }
      if (pCarry > 1) pCarry = 1;
    }
  }
  for (size_t i = 0; i < pParticles.size();) {
    Particle& p = pParticles[i];
    p.age += dt;
    if (p.age >= p.life) {
      p.image->setVisible(false);
      pPool.push_back(p.image);
      pParticles[i] = std::move(pParticles.back());
      pParticles.pop_back();
      continue;
    }
    const double len = std::hypot(p.x, p.y);
    const double rx = len > 0 ? p.x / len : 0, ry = len > 0 ? p.y / len : 0;
    const double ax = d.gravityX + rx * p.radial - ry * p.tangential;
    // Gravity's y points up in the designer's format.
    const double ay = -d.gravityY + ry * p.radial + rx * p.tangential;
    p.vx += ax * dt;
    p.vy += ay * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    const double f = p.age / p.life;
    const float size = static_cast<float>(p.size0 + (p.size1 - p.size0) * f);
    p.image->setSize(std::max(size, 0.01f), std::max(size, 0.01f));
    p.image->setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
    p.image->setRotation(static_cast<float>(p.rot0 + (p.rot1 - p.rot0) * f));
    const auto mix = [f](float a, float b) { return static_cast<float>(a + (b - a) * f); };
    p.image->setTint({mix(p.c0.r, p.c1.r), mix(p.c0.g, p.c1.g), mix(p.c0.b, p.c1.b), 1});
    p.image->setAlpha(mix(p.c0.a, p.c1.a));
    ++i;
  }
  if (!pEmitting && pParticles.empty()) dropListener();
}

ParticleEmitterPtr newEmitter(const std::string& fileName, engine::Folder folder) {
  const std::string path = engine::folders().path(folder, fileName);
  EmitterDescription d;
  d.maxParticles = 0;
  auto bytes = engine::readFile(path);
  if (!bytes) {
    engine::log("[Particles] - Error: emitter description not found: " + fileName);
    return ParticleEmitter::create(d);
  }
  nlohmann::json j = nlohmann::json::parse(*bytes, nullptr, false);
  if (!j.is_object()) {
    engine::log("[Particles] - Error: emitter description is not valid JSON: " + fileName);
    return ParticleEmitter::create(d);
  }
  d.maxParticles = static_cast<int>(num(j, "maxParticles", 50));
  d.duration = num(j, "duration", -1);
  d.lifespan = num(j, "particleLifespan", 1);
  d.lifespanVariance = num(j, "particleLifespanVariance", 0);
  d.angle = num(j, "angle", 0);
  d.angleVariance = num(j, "angleVariance", 0);
  d.speed = num(j, "speed", 0);
  d.speedVariance = num(j, "speedVariance", 0);
  d.gravityX = num(j, "gravityx", 0);
  d.gravityY = num(j, "gravityy", 0);
  d.radialAccel = num(j, "radialAcceleration", 0);
  d.radialAccelVariance = num(j, "radialAccelVariance", 0);
  d.tangentialAccel = num(j, "tangentialAcceleration", 0);
  d.tangentialAccelVariance = num(j, "tangentialAccelVariance", 0);
  d.sourceVarianceX = num(j, "sourcePositionVariancex", 0);
  d.sourceVarianceY = num(j, "sourcePositionVariancey", 0);
  d.startSize = num(j, "startParticleSize", 10);
  d.startSizeVariance = num(j, "startParticleSizeVariance", 0);
  d.finishSize = num(j, "finishParticleSize", 10);
  d.finishSizeVariance = num(j, "finishParticleSizeVariance", 0);
  d.rotationStart = num(j, "rotationStart", 0);
  d.rotationStartVariance = num(j, "rotationStartVariance", 0);
  d.rotationEnd = num(j, "rotationEnd", 0);
  d.rotationEndVariance = num(j, "rotationEndVariance", 0);
  const auto colour = [&](const char* prefix) {
    const std::string p(prefix);
    return engine::Color{static_cast<float>(num(j, (p + "Red").c_str(), 1)),
                         static_cast<float>(num(j, (p + "Green").c_str(), 1)),
                         static_cast<float>(num(j, (p + "Blue").c_str(), 1)),
                         static_cast<float>(num(j, (p + "Alpha").c_str(), 1))};
  };
  d.startColor = colour("startColor");
  d.startColorVariance = colour("startColorVariance");
  d.finishColor = colour("finishColor");
  d.finishColorVariance = colour("finishColorVariance");
  if (!j.contains("startColorVarianceRed")) d.startColorVariance = {0, 0, 0, 0};
  if (!j.contains("finishColorVarianceRed")) d.finishColorVariance = {0, 0, 0, 0};
  d.additive = num(j, "blendFuncDestination", 771) == 1;
  if (auto it = j.find("textureFileName"); it != j.end() && it->is_string())
    d.textureFile = folderOf(path) + it->get<std::string>();
  return ParticleEmitter::create(d);
}

}  // namespace fabula
