// The particle emitter loader: reads a particle-designer JSON description and asks the
// engine's particle system for an emitter. Used for the sparkle when a puzzle piece reaches
// its home and for the burst behind every victory star.
#pragma once

#include <string>

#include "engine/core/folders.h"
#include "engine/particles/emitter.h"

namespace fabula {

using ParticleEmitterPtr = engine::EmitterPtr;

// Reads the whole file (from the resource folder unless told otherwise), decodes it and
// returns a stopped emitter, positioned by its owner. A missing or undecodable file prints one
// line and gives nothing.
ParticleEmitterPtr newEmitter(const std::string& fileName,
                              engine::Folder folder = engine::Folder::Resource);

}  // namespace fabula
