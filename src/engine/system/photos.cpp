// Choosers and camera programs run as child processes from an argument list (no shell);
// a worker thread waits for them, or reads the camera itself, and prepares the picture, and
// pump() hands the answer to the caller on the frame thread.
#include "engine/system/photos.h"

#include <SDL.h>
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

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/system/camera.h"
#include "engine/system/photoloader.h"

// Gets a photo from a chooser program, a camera or a dropped file, and has it prepared at the path
// the caller named. One request at a time sits in pending_; a worker thread does the slow part and
// leaves its answer and log lines behind mutex_. pump() collects them, joins the worker, clears
// pending_ and only then calls the caller back, so it has to run regularly for requests to finish.
// Refusals and cancelled waits for a drop need no worker and reach pump() through immediate_.
extern char** environ;

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= together with end + 1 ends the loop: for "/usr/bin:/bin" (13 characters) start goes 0,
  // 9, 14. Empty entries are skipped, not taken as the current folder.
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

// Keeps the joined target directly inside the folder the caller gave.
bool plainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

// For "dir/p.jpg" and ".shot" the template is "dir/.p.jpg.shotXXXXXX". mkstemp fills in the six X
// and creates the file, which reserves the name; the caller has to delete it. Empty on failure.
std::string tempBeside(const std::string& target, const char* tag) {
  fs::path t(target);
  std::string name = ".";
  name.append(t.filename().string()).append(tag).append("XXXXXX");
  std::string tmpl = (t.parent_path() / name).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {};
  ::close(fd);
  return tmpl;
}

// Writes *line only on failure, so the caller's empty line means there is nothing to log.
PhotoResult prepared(const std::string& source, const std::string& target, int maxSide,
                     std::string* line) {
  std::string error;
  if (preparePhoto(source, target, &error, maxSide)) return PhotoResult{true, target, {}};
  *line = "[photos] " + error;
  return PhotoResult{false, {}, error};
}

}  // namespace

bool savePhotoAsJpeg(const std::string& source, const std::string& target, std::string* error,
                     int maxSide) {
  return preparePhoto(source, target, error, maxSide);
}

// zenity wins over kdialog. With neither, chooser_ stays empty, which selectPhoto() and
// hasPhotoLibrary() read as having no chooser.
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
}

// The worker uses this object, so it must be joined before the members go. Stopping and signalling
// come first, or the join could wait as long as a chooser stays open. A request still pending gets
// no callback.
Photos::~Photos() {
  stop_ = true;
  {
    // The worker reaps the child only under this lock, so the pid cannot have been reused.
    std::lock_guard<std::mutex> lock(mutex_);
    // child_ is -1 once the child is reaped, and kill() with -1 would signal every process we may
    // signal.
    if (child_ > 0) ::kill(child_, SIGTERM);
  }
  if (worker_.joinable()) worker_.join();
}

bool Photos::hasCamera() const { return !captureDevices(devDir_).empty(); }

bool Photos::hasPhotoLibrary() const { return !chooser_.empty() || acceptsDrops_; }

// Called from the worker and from the frame thread. The line is stored rather than logged here, so
// that logging happens in pump().
void Photos::answerLater(PhotoResult r, std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!line.empty()) lines_.push_back(std::move(line));
  ready_ = std::move(r);
}

// Logs at once but leaves the callback to the next pump(), so a caller is never called back from
// inside its own request.
void Photos::refuse(PhotoCallback onDone, const std::string& line) {
  log(line);
  if (onDone) immediate_.emplace_back(std::move(onDone), PhotoResult{false, {}, line});
}

// onDone is moved from only when the request is refused; on true the caller still holds it.
bool Photos::requestAllowed(const std::string& folder, const std::string& fileName,
                            PhotoCallback& onDone) {
  // pending_ stays set until pump() delivers, so a finished but undelivered photo also blocks a
  // new request.
  if (pending_) {
    refuse(std::move(onDone), "[photos] a photo is already being chosen or taken");
    return false;
  }
  if (!plainName(fileName)) {
    refuse(std::move(onDone), "[photos] not a plain file name: " + fileName);
    return false;
  }
  if (!dirExists(folder)) {
    refuse(std::move(onDone), "[photos] no such folder: " + folder);
    return false;
  }
  return true;
}

void Photos::selectPhoto(const std::string& folder, const std::string& fileName,
                         PhotoCallback onDone, int maxSide) {
  if (!requestAllowed(folder, fileName, onDone)) return;
  if (chooser_.empty() && !acceptsDrops_)
    return refuse(std::move(onDone), "[photos] no photo library on this device");
  stop_ = false;
  pending_ = Request{joinPath(folder, fileName), std::move(onDone), maxSide};
  // Without a chooser the request just stays pending until fileDropped() or cancel() ends it.
  if (chooser_.empty()) {
    log("[photos] drop a picture on the window to use it");
    return;
  }
  runProgram(chooser_, true, {});
}

void Photos::capturePhoto(const std::string& folder, const std::string& fileName,
                          PhotoCallback onDone, int maxSide) {
  if (!requestAllowed(folder, fileName, onDone)) return;
  if (!hasCamera()) return refuse(std::move(onDone), "[photos] no camera");
  // A cancel leaves stop_ set; carried over, it would make a failed capture look like a cancelled
  // one.
  stop_ = false;
  pending_ = Request{joinPath(folder, fileName), std::move(onDone), maxSide};
  if (camera_.empty()) return captureInBackground();
  std::string shot = tempBeside(pending_->target, ".shot");
  std::vector<std::string> argv = camera_;
  // Only an argument that is exactly "{out}" is replaced, not one that merely contains it.
  for (auto& a : argv)
    if (a == "{out}") a = shot;
  runProgram(std::move(argv), false, shot);
}

void Photos::captureInBackground() {
  std::vector<std::string> devices = captureDevices(devDir_);
  // Copied here because pending_ belongs to the frame thread; the worker must not read it.
  std::string target = pending_->target;
  const int maxSide = pending_->maxSide;
  worker_ = std::thread([this, devices, target, maxSide] {
    SdlThreadCleanup cleanup;
    std::string reasons;
    // Laptops often list a metadata node beside the camera: the first device that gives a
    // picture is the camera.
    for (const auto& device : devices) {
      std::string error;
      auto frame = captureFrame(device, stop_, &error);
      if (!frame) {
        reasons += (reasons.empty() ? "" : "; ") + error;
        // stop_ is looked at only when a device gave nothing; a frame already captured is still
        // saved and answered.
        if (stop_) break;
        continue;
      }
      const PixelSize fit = fitWithin(frame->width, frame->height, maxSide);
      if (fit.width != frame->width) {
        RowShrinker shrink(frame->width, frame->height, fit.width, fit.height);
        for (int y = 0; y < frame->height; ++y) shrink.addRow(frame->row(y));
        *frame = shrink.take();
      }
      if (!savePhoto(*frame, target, &error)) {
        answerLater(PhotoResult{false, {}, error}, "[photos] " + error);
        return;
      }
      answerLater(PhotoResult{true, target, {}}, {});
      return;
    }
    if (stop_) {
      answerLater({}, {});
      return;
    }
    answerLater(PhotoResult{false, {}, "the camera took no picture: " + reasons},
                "[photos] the camera took no picture: " + reasons);
  });
}

// What a drop does depends on the moment: with a chooser open it replaces the choice, with any
// other worker it is ignored, and otherwise it serves the pending request or, failing that, the
// standing drop target.
void Photos::fileDropped(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (child_ > 0 && chooserOpen_) {
      // The dropped picture is the choice: the chooser closes and the worker takes it.
      droppedInstead_ = path;
      ::kill(child_, SIGTERM);
      return;
    }
  }
  // Stays joinable until pump() joins it, even after the work is done. Assigning a new thread over
  // a joinable one would terminate the program.
  if (worker_.joinable()) {
    log("[photos] dropped file ignored: a photo is being prepared");
    return;
  }
  // A copy, so the drop target stays in place for later drops.
  if (!pending_ && dropTarget_) pending_ = *dropTarget_;
  if (!pending_) {
    log("[photos] dropped file ignored: no photo was asked for");
    return;
  }
  prepareInBackground(path);
}

void Photos::prepareInBackground(std::string source) {
  std::string target = pending_->target;
  const int maxSide = pending_->maxSide;
  worker_ = std::thread([this, source = std::move(source), target, maxSide] {
    SdlThreadCleanup cleanup;
    std::string line;
    PhotoResult r = prepared(source, target, maxSide, &line);
    answerLater(std::move(r), std::move(line));
  });
}

void Photos::setDropTarget(const std::string& folder, const std::string& fileName,
                           PhotoCallback onDone, int maxSide) {
  // A bad name is only logged: onDone is not called and an earlier target stays.
  if (!plainName(fileName)) {
    log("[photos] not a plain file name: " + fileName);
    return;
  }
  dropTarget_ = Request{joinPath(folder, fileName), std::move(onDone), maxSide};
}

void Photos::clearDropTarget() { dropTarget_.reset(); }

// A running child is ended by the signal and a camera capture is told through stop_; in both cases
// the worker still answers through pump(). Preparing a picture that has already been obtained is
// not interrupted.
void Photos::cancel() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (child_ > 0) ::kill(child_, SIGTERM);
  }
  // Waiting for a drop only: nothing runs, so the answer is given here.
  if (pending_ && !worker_.joinable()) {
    if (pending_->onDone) immediate_.emplace_back(std::move(pending_->onDone), PhotoResult{});
    pending_.reset();
  }
}

void Photos::runProgram(std::vector<std::string> argv, bool readsPath, std::string producedFile) {
  int fds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the started program; the copy made on its descriptor 1
  // does not carry the flag and survives.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    answerLater({false, {}, "cannot start " + argv[0]}, "[photos] cannot start " + argv[0]);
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
  // These point into argv's strings, which must stay unchanged until the spawn returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  // Takes a path and does not search PATH, hence the full paths from findProgram(). Failure comes
  // back as the return value.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    if (!producedFile.empty()) ::unlink(producedFile.c_str());
    answerLater({false, {}, "cannot start " + argv[0]}, "[photos] cannot start " + argv[0]);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the worker starts, since the worker resets it to -1; the other way round a reaped
    // pid could be left here.
    child_ = pid;
    chooserOpen_ = readsPath;
  }
  std::string target = pending_->target;
  const int maxSide = pending_->maxSide;
  std::string program = argv[0];
  worker_ =
      std::thread([this, fd = fds[0], pid, readsPath, producedFile, target, program, maxSide] {
        SdlThreadCleanup cleanup;
        std::string out;
        char buf[4096];
        ssize_t n;
        // Ends when no write end is open any more, which is why ours was closed after the spawn. A
        // camera program writes to /dev/null, so nothing arrives and waitid below does the
        // waiting.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < 65536)
          out.append(buf, static_cast<size_t>(n));
        ::close(fd);
        siginfo_t info{};
        // WNOWAIT waits for the exit without reaping, so the pid stays taken while the lock is
        // free for cancel() to signal it. The reaping follows under the lock.
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        int status = 0;
        std::string dropped;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ::waitpid(pid, &status, 0);
          child_ = -1;
          chooserOpen_ = false;
          // The swap also empties the member, so the drop cannot leak into the next request.
          dropped.swap(droppedInstead_);
        }
        bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::string source = producedFile;
        // Checked before the exit status, because a chooser closed for a drop was ended by our
        // signal and would look like one the user closed.
        if (!dropped.empty()) {
          source = dropped;
        } else if (readsPath) {
          // Without a newline find gives npos and the whole output is taken.
          source = out.substr(0, out.find('\n'));
          if (!exited || source.empty()) {  // the user closed the chooser
            answerLater({}, {});
            return;
          }
        } else if (!exited || !fileExists(source)) {
          ::unlink(source.c_str());
          if (stop_) {
            answerLater({}, {});
            return;
          }
          answerLater({false, {}, "the camera took no picture (" + program + ")"},
                      "[photos] the camera took no picture (" + program + ")");
          return;
        }
        std::string line;
        PhotoResult r = prepared(source, target, maxSide, &line);
        // Only the camera's temporary shot is deleted, whether preparing worked or not; a chosen
        // or dropped file is left alone.
        if (!producedFile.empty()) ::unlink(producedFile.c_str());
        answerLater(std::move(r), std::move(line));
      });
}

void Photos::pump() {
  // Moved out first, because a callback may make a request that is refused and adds to immediate_
  // during the loop.
  auto now = std::move(immediate_);
  immediate_.clear();
  for (auto& [cb, r] : now) cb(r);

  std::optional<PhotoResult> result;
  std::vector<std::string> lines;
  {
    // Held only for the swaps: callbacks below may call cancel() or fileDropped(), which take this
    // lock themselves.
    std::lock_guard<std::mutex> lock(mutex_);
    result.swap(ready_);
    lines.swap(lines_);
  }
  for (auto& l : lines) log(l);
  if (!result) return;
  // Answering is the worker's last real step, so this wait is short. After a failed start there is
  // no worker to join.
  if (worker_.joinable()) worker_.join();
  auto request = std::move(pending_);
  // A moved-from optional still counts as set. It has to be empty before the callback, or a new
  // request made there would be refused.
  pending_.reset();
  if (request && request->onDone) request->onDone(*result);
}

namespace {
// Set once the instance exists, so the frame's pump does not make one (it looks for a file
// chooser program) in runs that never ask for a photo.
std::atomic<bool> gPhotosMade{false};
}  // namespace

Photos& photos() {
  static Photos p;
  // Set after the constructor has finished, so pumpPhotos() never triggers the construction
  // itself.
  gPhotosMade = true;
  return p;
}

void pumpPhotos() {
  if (gPhotosMade) photos().pump();
}

}  // namespace engine
