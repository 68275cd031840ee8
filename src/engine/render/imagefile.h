// Decoding picture files with a size guard: the width and height a file's header claims are
// checked before any pixel is decoded, so a small file claiming a huge picture can neither
// exhaust memory nor crash the renderer. Every picture the engine decodes goes through here,
// user photos included; textures and their cache are texture.h's business.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

// Larger pictures are refused: no screen shows them whole, and several renderers cannot.
constexpr int kMaxImageSide = 8192;
constexpr long long kMaxImagePixels = 64LL * 1000 * 1000;

struct ImageSize {
  int width = 0, height = 0;
};

// The size in a PNG, JPEG, GIF or BMP header; nothing for other formats or a broken header.
std::optional<ImageSize> imageFileSize(const std::string& path);
std::optional<ImageSize> imageSizeInBytes(const void* data, size_t size);

bool isImageSizeAllowed(long long width, long long height);

// Decoding itself, into SDL surfaces, is in internal/imagedecode.h for the engine's own files.

}  // namespace engine
