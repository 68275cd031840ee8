// Decoding picture files into SDL surfaces, with imagefile.h's size guard; for the engine's own
// .cpp files.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>

#include "engine/render/imagefile.h"

namespace engine {

// Decodes a picture, refusing it before decoding when its header claims too large a size
// (and after decoding for formats whose header is not read here). Null, with the reason in
// *error (naming `name`), when the file cannot be read, is not a picture or is too large.
// Safe on any thread SDL knows about.
SDL_Surface* decodeImageFile(const std::string& path, std::string* error);
SDL_Surface* decodeImageBytes(const void* data, size_t size, const std::string& name,
                              std::string* error);

}  // namespace engine
