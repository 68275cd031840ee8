// Choosers and camera programs run as child processes from an argument list (no shell);
// a worker thread waits for them and prepares the picture, and pump() hands the answer
// to the caller on the frame thread.
#include "engine/system/photos.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/system/folders.h"
#include "engine/system/services.h"

extern char** environ;

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string full = dir + "/" + name;
      if (::access(full.c_str(), X_OK) == 0) return full;
    }
    start = end + 1;
  }
  return {};
}

// SDL keeps per-thread error text that only its own threads free; ours free it on exit.
struct SdlThreadCleanup {
  ~SdlThreadCleanup() { SDL_TLSCleanup(); }
};

bool plainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

std::string tempBeside(const std::string& target, const char* tag) {
  fs::path t(target);
  std::string tmpl = (t.parent_path() / ("." + t.filename().string() + tag + "XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {};
  ::close(fd);
  return tmpl;
}

}  // namespace

bool savePhotoAsJpeg(const std::string& source, const std::string& target, std::string* error,
                     int maxSide) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!fileExists(source)) return fail("no such file: " + source);
  SDL_Surface* loaded = IMG_Load(source.c_str());
  if (!loaded) return fail("not a picture: " + source + " (" + IMG_GetError() + ")");
  SDL_Surface* pic = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!pic) return fail(std::string("cannot read the picture: ") + SDL_GetError());
  int longer = std::max(pic->w, pic->h);
  if (maxSide > 0 && longer > maxSide) {
    double s = static_cast<double>(maxSide) / longer;
    int w = std::max(1, static_cast<int>(pic->w * s + 0.5)),
        h = std::max(1, static_cast<int>(pic->h * s + 0.5));
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (small && SDL_SoftStretchLinear(pic, nullptr, small, nullptr) == 0) {
      SDL_FreeSurface(pic);
      pic = small;
    } else if (small) {
      SDL_FreeSurface(small);
    }
  }
  std::string tmp = tempBeside(target, ".part");
  if (tmp.empty()) {
    SDL_FreeSurface(pic);
    return fail("cannot write into the folder of " + target);
  }
  int rc = IMG_SaveJPG(pic, tmp.c_str(), 90);
  SDL_FreeSurface(pic);
  if (rc != 0 || ::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot save " + target +
                (rc != 0 ? std::string(" (") + IMG_GetError() + ")" : std::string()));
  }
  return true;
}

Photos::Photos() {
  if (auto z = findProgram("zenity"); !z.empty())
    chooser_ = {z, "--file-selection", "--title=Choose a photo",
                "--file-filter=Pictures | *.jpg *.jpeg *.png *.bmp *.webp *.JPG *.JPEG *.PNG"};
  else if (auto k = findProgram("kdialog"); !k.empty())
    chooser_ = {k,
                "--title",
                "Choose a photo",
                "--getopenfilename",
                ".",
                "image/jpeg image/png image/bmp image/webp"};
  if (auto f = findProgram("fswebcam"); !f.empty())
    camera_ = {f, "--no-banner", "-r", "1280x720", "{out}"};
  else if (auto m = findProgram("ffmpeg"); !m.empty())
    camera_ = {m,    "-loglevel",   "error",     "-y", "-f",   "video4linux2",
               "-i", "/dev/video0", "-frames:v", "1",  "{out}"};
}

Photos::~Photos() {
  {
    // The worker reaps the child only under this lock, so the pid cannot have been reused.
    std::lock_guard<std::mutex> lock(mutex_);
    if (child_ > 0) ::kill(child_, SIGTERM);
  }
  if (worker_.joinable()) worker_.join();
}

bool Photos::hasCamera() const {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(devDir_, ec))
    if (e.path().filename().string().rfind("video", 0) == 0) return true;
  return false;
}

bool Photos::hasPhotoLibrary() const { return !chooser_.empty() || acceptsDrops_; }

void Photos::answerLater(PhotoResult r, std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!line.empty()) lines_.push_back(std::move(line));
  ready_ = std::move(r);
}

void Photos::selectPhoto(const std::string& folder, const std::string& fileName,
                         PhotoCallback onDone) {
  auto refuse = [&](const std::string& line) {
    log(line);
    if (onDone) immediate_.emplace_back(std::move(onDone), PhotoResult{});
  };
  if (pending_) return refuse("[photos] a photo is already being chosen");
  if (!plainName(fileName)) return refuse("[photos] not a plain file name: " + fileName);
  if (!dirExists(folder)) return refuse("[photos] no such folder: " + folder);
  if (chooser_.empty() && !acceptsDrops_) return refuse("[photos] no photo library on this device");
  pending_ = Request{joinPath(folder, fileName), std::move(onDone)};
  if (chooser_.empty()) {
    log("[photos] drop a picture on the window to use it");
    return;
  }
  runProgram(chooser_, true, {});
}

void Photos::capturePhoto(const std::string& folder, const std::string& fileName,
                          PhotoCallback onDone) {
  auto refuse = [&](const std::string& line) {
    log(line);
    if (onDone) immediate_.emplace_back(std::move(onDone), PhotoResult{});
  };
  if (pending_) return refuse("[photos] a photo is already being taken");
  if (!plainName(fileName)) return refuse("[photos] not a plain file name: " + fileName);
  if (!dirExists(folder)) return refuse("[photos] no such folder: " + folder);
  if (!hasCamera()) return refuse("[photos] no camera");
  if (camera_.empty())
    return refuse("[photos] no camera program (fswebcam or ffmpeg) to take a photo");
  pending_ = Request{joinPath(folder, fileName), std::move(onDone)};
  std::string shot = tempBeside(pending_->target, ".shot");
  std::vector<std::string> argv = camera_;
  for (auto& a : argv)
    if (a == "{out}") a = shot;
  runProgram(std::move(argv), false, shot);
}

void Photos::fileDropped(const std::string& path) {
  if (!pending_ || worker_.joinable()) {
    log(pending_ ? "[photos] dropped file ignored: the file chooser is open"
                 : "[photos] dropped file ignored: no photo was asked for");
    return;
  }
  std::string target = pending_->target;
  worker_ = std::thread([this, path, target] {
    SdlThreadCleanup cleanup;
    std::string error;
    bool ok = savePhotoAsJpeg(path, target, &error);
    answerLater(PhotoResult{ok, ok ? target : std::string()},
                ok ? std::string() : "[photos] " + error);
  });
}

void Photos::runProgram(std::vector<std::string> argv, bool readsPath, std::string producedFile) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    answerLater({}, "[photos] cannot start " + argv[0]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (readsPath)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    if (!producedFile.empty()) ::unlink(producedFile.c_str());
    answerLater({}, "[photos] cannot start " + argv[0]);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    child_ = pid;
  }
  std::string target = pending_->target;
  std::string program = argv[0];
  worker_ = std::thread([this, fd = fds[0], pid, readsPath, producedFile, target, program] {
    SdlThreadCleanup cleanup;
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < 65536)
      out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    int status = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ::waitpid(pid, &status, 0);
      child_ = -1;
    }
    bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string source = producedFile;
    if (readsPath) {
      source = out.substr(0, out.find('\n'));
      if (!exited || source.empty()) {  // the user closed the chooser
        answerLater({}, {});
        return;
      }
    } else if (!exited || !fileExists(source)) {
      ::unlink(source.c_str());
      answerLater({}, "[photos] the camera took no picture (" + program + ")");
      return;
    }
    std::string error;
    bool ok = savePhotoAsJpeg(source, target, &error);
    if (!producedFile.empty()) ::unlink(producedFile.c_str());
    answerLater(PhotoResult{ok, ok ? target : std::string()},
                ok ? std::string() : "[photos] " + error);
  });
}

void Photos::pump() {
  auto now = std::move(immediate_);
  immediate_.clear();
  for (auto& [cb, r] : now) cb(r);

  std::optional<PhotoResult> result;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result.swap(ready_);
    lines.swap(lines_);
  }
  for (auto& l : lines) log(l);
  if (!result) return;
  if (worker_.joinable()) worker_.join();
  auto request = std::move(pending_);
  pending_.reset();
  if (request && request->onDone) request->onDone(*result);
}

Photos& photos() {
  static Photos p;
  ensureFramePump();
  return p;
}

}  // namespace engine
