// The remote picture loader; see remoteimage.h. The download runs on the network worker;
// the header check and the decode run on the frame thread when the answer is handed over,
// so only SDL's own threads ever decode.
#include "engine/net/remoteimage.h"

#include <cstdio>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/imagefile.h"
#include "engine/render/internal/imagedecode.h"
#include "engine/render/internal/sdlrender.h"

namespace engine::net {

std::string refusalForSize(int width, int height, const RemoteImageLimits& limits) {
  if (width <= 0 || height <= 0) return "it claims no size";
  if (width > limits.maxSide || height > limits.maxSide)
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(limits.maxSide) + " a side";
  if (limits.refuse) return limits.refuse(width, height);
  return {};
}

void loadRemoteImage(HttpClient& client, const std::string& url, const std::string& fileName,
                     std::function<void(const RemoteImage&)> onDone, Owner owner,
                     RemoteImageLimits limits) {
  const std::string folder = folders().dir(Folder::Temporary);
  auto transfer = limits.transfer;
  client.download(
      url, folder, fileName,
      [url, limits = std::move(limits), onDone = std::move(onDone)](const DownloadResult& d) {
        RemoteImage out;
        auto fail = [&](const std::string& why) {
          out.isError = true;
          out.error = printable(url) + ": " + why;
          if (!d.path.empty()) std::remove(d.path.c_str());  // no use to anyone
          if (onDone) onDone(out);
        };
        if (d.isError) return fail(d.error);
        auto size = imageFileSize(d.path);
        if (!size) return fail("not a PNG, JPEG, GIF or BMP picture");
        if (std::string why = refusalForSize(size->width, size->height, limits); !why.empty())
          return fail(why);
        std::string why;
        SDL_Surface* pixels = decodeImageFile(d.path, &why);
        if (!pixels) return fail(why);
        out.texture = textureFromSurface(pixels);
        out.path = d.path;
        if (onDone) onDone(out);
      },
      std::move(owner), transfer);
}

}  // namespace engine::net
