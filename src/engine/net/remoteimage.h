// Remote pictures: a download into the temporary folder under a fixed name, then the file's
// header checked (a picture format, its claimed size) before any pixel is decoded, then the
// decoded texture handed back on the frame thread. Showing it is the caller's business.
#pragma once

#include <functional>
#include <string>

#include "engine/net/http.h"
#include "engine/render/texture.h"

namespace engine::net {

struct RemoteImageLimits {
  Limits transfer = imageLimits();  // 5 MB, 30 s
  int maxSide = 4096;               // pixels, either way
  // Asked with the size the header claims, before decoding: a reason refuses the picture
  // (a screen's budget for all its pictures together). Empty: no further check.
  std::function<std::string(int width, int height)> refuse;
};

struct RemoteImage {
  bool isError = false;
  std::string error;  // why, in plain words, naming the address
  TexturePtr texture;
  std::string path;  // the saved file when it worked
};

// Fetches url into the temporary folder as fileName (a plain name) and decodes it. A file
// that is no picture, or claims more than the limits allow, is refused from its header and
// removed. onDone runs once on the frame thread, unless the owner is gone by then.
void loadRemoteImage(HttpClient& client, const std::string& url, const std::string& fileName,
                     std::function<void(const RemoteImage&)> onDone, Owner owner = {},
                     RemoteImageLimits limits = {});
inline void loadRemoteImage(const std::string& url, const std::string& fileName,
                            std::function<void(const RemoteImage&)> onDone, Owner owner = {},
                            RemoteImageLimits limits = {}) {
  loadRemoteImage(client(), url, fileName, std::move(onDone), std::move(owner), std::move(limits));
}

// The reason a picture of this size is refused under these limits; empty when it is not.
std::string refusalForSize(int width, int height, const RemoteImageLimits& limits);

}  // namespace engine::net
