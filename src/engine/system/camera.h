// One still picture from a camera: a Video4Linux capture device read through libv4l2, which
// turns whatever the camera sends (YUYV, MJPEG, ...) into RGB. The camera is given a moment
// to settle its exposure before the picture is kept.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "engine/system/photopixels.h"

namespace engine {

// The "video*" entries of the folder, video0 first.
std::vector<std::string> captureDevices(const std::string& devDir);

// Takes one frame from the device; nothing, with the reason in *error, when it is no camera,
// is busy, or sends nothing within a few seconds. `stop` ends the wait early.
std::optional<RgbImage> captureFrame(const std::string& device, const std::atomic<bool>& stop,
                                     std::string* error);

}  // namespace engine
