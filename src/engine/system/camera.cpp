// Video4Linux capture: memory-mapped streaming where the driver offers it, plain reads
// otherwise. Frames keep coming while the camera settles; the first one after that is kept.
#include "engine/system/camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/render/imagefile.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Asked for; the driver answers with the nearest size it has.
constexpr int kWantWidth = 1920, kWantHeight = 1080;
// Auto exposure and white balance settle within about this long.
constexpr auto kSettle = std::chrono::milliseconds(800);
// Either limit ends the settling. A frame can be kept once 21 have been passed over or once 800 ms
// have gone by, so a camera sending 5 frames a second is not held for 21 of them.
constexpr int kSettleFrames = 20;
// Counted from before the buffers are set up, so it includes the settling time.
constexpr auto kGiveUp = std::chrono::seconds(6);

// Repeats a request that a signal interrupted. After any other failure errno is left as it was,
// and why() turns it into text.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = v4l2_ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// MAP_FAILED, not null, marks a buffer without a mapping, because that is how mmap reports
// failure.
struct Mapped {
  void* start = MAP_FAILED;
  size_t length = 0;
};

// Owns the descriptor and the mappings, so captureFrame can return from any step without cleaning
// up by hand. The order matters: the stream stops first, then the buffers are unmapped, and the
// descriptor both depend on is closed last.
struct Device {
  int fd = -1;
  std::vector<Mapped> buffers;
  bool streaming = false;
  ~Device() {
    if (streaming) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd, VIDIOC_STREAMOFF, &type);
    }
    for (auto& b : buffers)
      if (b.start != MAP_FAILED) v4l2_munmap(b.start, b.length);
    if (fd >= 0) v4l2_close(fd);
  }
};

// Waits up to a fifth of a second for a frame; false when none is ready yet.
bool frameReady(int fd) {
  // select may change both the set and the timeout, so they are built afresh on each call. An
  // interrupted wait returns -1 and counts as "not ready"; the caller then checks its stop flag
  // and deadline again.
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(fd, &fds);
  timeval tv{0, 200000};
  return ::select(fd + 1, &fds, nullptr, nullptr, &tv) > 0;
}

// Copies row by row because rows may be padded: 4 pixels take 12 bytes, but with a stride of 16
// the next row starts at byte 16. Only the pixel bytes are taken.
RgbImage copyFrame(const uint8_t* data, int w, int h, size_t stride) {
  RgbImage img = RgbImage::blank(w, h);
  for (int y = 0; y < h; ++y)
    std::memcpy(img.row(y), data + static_cast<size_t>(y) * stride, static_cast<size_t>(w) * 3);
  return img;
}

// Adds the system's error text whenever errno is not zero. Checks that fail without a system call
// therefore set errno to 0 first, or an old error would show up in the message.
std::string why(const std::string& device, const std::string& what) {
  return device + ": " + what + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
}

}  // namespace

// Sorts by number rather than by text, so video2 comes before video10. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> captureDevices(const std::string& devDir) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(devDir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    const std::string digits = name.substr(5);
    // At most eight digits are converted, so the number fits a long and stays below 1 << 30, the
    // key that puts names without a usable number last.
    const bool numbered = !digits.empty() && digits.size() < 9 &&
                          std::all_of(digits.begin(), digits.end(), ::isdigit);
    found.emplace_back(numbered ? std::stol(digits) : 1L << 30, e.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Agrees on a picture format, then streams or reads until a whole frame arrives after settling.
// Until Device takes the descriptor over, each failure has to close it by hand; from then on the
// destructor does it.
std::optional<RgbImage> captureFrame(const std::string& device, const std::atomic<bool>& stop,
                                     std::string* error) {
  auto fail = [&](const std::string& reason) -> std::optional<RgbImage> {
    if (error) *error = reason;
    return std::nullopt;
  };
  errno = 0;
  // Asked plainly first: libv4l2 would complain on the console about anything not a camera.
  const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(why(device, "cannot open the camera"));
  v4l2_capability cap{};
  int asked;
  do asked = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
  while (asked == -1 && errno == EINTR);
  if (asked != 0) {
    // The text is built before the close, which could change errno.
    const std::string reason = why(device, "not a camera");
    ::close(fd);
    return fail(reason);
  }
  Device d;
  // On failure d.fd is negative, so the destructor leaves it alone and the plain descriptor is
  // closed here.
  d.fd = v4l2_fd_open(fd, 0);
  if (d.fd < 0) {
    ::close(fd);
    return fail(why(device, "cannot open the camera"));
  }
  // One camera can have several device nodes. device_caps, where the driver fills it in, describes
  // the opened node, while capabilities covers the whole device.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  errno = 0;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return fail(why(device, "not a capture device"));
  if (!(caps & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE)))
    return fail(why(device, "offers no way to read its pictures"));

  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = kWantWidth;
  fmt.fmt.pix.height = kWantHeight;
  fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  fmt.fmt.pix.field = V4L2_FIELD_ANY;
  // The driver writes what it really chose back into fmt, so everything below reads size and
  // format from there and not from the wanted values.
  if (xioctl(d.fd, VIDIOC_S_FMT, &fmt) != 0)
    return fail(why(device, "refuses every picture format"));
  errno = 0;
  if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24)
    return fail(why(device, "sends no picture format that can be turned into RGB"));
  const int w = static_cast<int>(fmt.fmt.pix.width), h = static_cast<int>(fmt.fmt.pix.height);
  if (!isImageSizeAllowed(w, h)) return fail(why(device, "sends pictures of an impossible size"));
  // Guards against a reported row length that is zero or too short: a width of 1920 gives at least
  // 5760 bytes.
  const size_t stride = std::max<size_t>(fmt.fmt.pix.bytesperline, static_cast<size_t>(w) * 3);
  // The last row needs no padding after it. With 4 by 3 pixels and a stride of 16 this is 16 * 2 +
  // 12 = 44 bytes, not 48.
  const size_t needed = stride * (h - 1) + static_cast<size_t>(w) * 3;

  const auto start = Clock::now();
  int frames = 0;
  auto settled = [&] { return frames > kSettleFrames || Clock::now() - start >= kSettle; };

  if (caps & V4L2_CAP_STREAMING) {
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(d.fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0)
      return fail(why(device, "gives no capture buffers"));
    // The driver may have changed req.count, so the loop goes by its answer. Buffers are added in
    // index order, which lets a dequeued buf.index find its mapping in d.buffers.
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (xioctl(d.fd, VIDIOC_QUERYBUF, &buf) != 0)
        return fail(why(device, "gives no capture buffers"));
      Mapped m;
      m.length = buf.length;
      m.start =
          v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, d.fd, buf.m.offset);
      d.buffers.push_back(m);
      if (m.start == MAP_FAILED) return fail(why(device, "cannot map its capture buffers"));
      // Buffers are queued before the stream starts, so the driver has somewhere to put the first
      // frames.
      if (xioctl(d.fd, VIDIOC_QBUF, &buf) != 0)
        return fail(why(device, "cannot queue a capture buffer"));
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(d.fd, VIDIOC_STREAMON, &type) != 0)
      return fail(why(device, "cannot start (is it in use?)"));
    d.streaming = true;
    while (!stop && Clock::now() - start < kGiveUp) {
      if (!frameReady(d.fd)) continue;
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (xioctl(d.fd, VIDIOC_DQBUF, &buf) != 0) {
        // The descriptor does not block, so EAGAIN only means there is no frame yet.
        if (errno == EAGAIN) continue;
        return fail(why(device, "stopped sending pictures"));
      }
      // copyFrame reads up to `needed` bytes without checking, so the index, the filled size and
      // the mapped length are all tested here. Frames the driver marks as damaged are dropped too.
      const bool whole = buf.index < d.buffers.size() && buf.bytesused >= needed &&
                         d.buffers[buf.index].length >= needed &&
                         !(buf.flags & V4L2_BUF_FLAG_ERROR);
      if (whole && settled())
        return copyFrame(static_cast<const uint8_t*>(d.buffers[buf.index].start), w, h, stride);
      // A frame that is not kept still counts towards settling, and its buffer must go back or the
      // driver runs out of buffers to fill.
      ++frames;
      if (xioctl(d.fd, VIDIOC_QBUF, &buf) != 0)
        return fail(why(device, "cannot queue a capture buffer"));
    }
  } else {
    std::vector<uint8_t> frame(std::max<size_t>(fmt.fmt.pix.sizeimage, needed));
    while (!stop && Clock::now() - start < kGiveUp) {
      if (!frameReady(d.fd)) continue;
      const ssize_t n = v4l2_read(d.fd, frame.data(), frame.size());
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return fail(why(device, "stopped sending pictures"));
      }
      // A short read is passed over like an unsettled frame, since copyFrame would otherwise pick
      // up bytes from an earlier one.
      if (static_cast<size_t>(n) >= needed && settled())
        return copyFrame(frame.data(), w, h, stride);
      ++frames;
    }
  }
  // Neither outcome is a system error, so no error text may be added.
  errno = 0;
  return fail(why(device, stop ? "the capture was called off" : "sent no picture in time"));
}

}  // namespace engine
