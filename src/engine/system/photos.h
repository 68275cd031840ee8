// Photos for the photo puzzle: picked through the desktop's file chooser (zenity or kdialog),
// dropped on the window, or taken with a camera where a capture device exists (Video4Linux).
// The picture goes through the photo loader (checked, shrunk, turned upright) and is saved as
// a JPEG under the asked name; the answer comes on the frame thread through pump().
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct PhotoResult {
  bool completed = false;  // false: cancelled, refused or failed
  std::string path;        // the saved picture when completed
  // Not completed: why, when it was not the user's own choice (a picture that cannot be
  // used, a camera that took none); empty when the user cancelled.
  std::string error;
};
using PhotoCallback = std::function<void(const PhotoResult&)>;

class Photos {
 public:
  static constexpr int kDefaultMaxSide = 2048;

  Photos();
  ~Photos();  // ends a chooser, camera or camera program still running
  Photos(const Photos&) = delete;
  Photos& operator=(const Photos&) = delete;

  // A capture device (/dev/video*) exists.
  bool hasCamera() const;
  // A file chooser exists, or a window can take a dropped picture.
  bool hasPhotoLibrary() const;
  // A file chooser program exists (without one, pictures come only by dropping them).
  bool hasFileChooser() const { return !chooser_.empty(); }

  // Lets the user choose a picture; saved as folder/fileName, its longer side at most maxSide
  // pixels. Without a chooser program the next picture dropped on the window answers. One
  // request at a time.
  void selectPhoto(const std::string& folder, const std::string& fileName, PhotoCallback onDone,
                   int maxSide = kDefaultMaxSide);
  // Takes a picture with the camera; without one, prints "no camera" and answers not completed.
  void capturePhoto(const std::string& folder, const std::string& fileName, PhotoCallback onDone,
                    int maxSide = kDefaultMaxSide);
  // The window's drop event: answers a waiting selection with this file (an open chooser is
  // closed: the dropped picture is the choice), or the drop target when nothing was asked.
  void fileDropped(const std::string& path);
  // While a screen that takes photos is open, a picture dropped on the window is saved as
  // folder/fileName and answered through onDone, as if it had been chosen.
  void setDropTarget(const std::string& folder, const std::string& fileName, PhotoCallback onDone,
                     int maxSide = kDefaultMaxSide);
  void clearDropTarget();
  // Ends an open chooser or a camera capture; its answer comes as cancelled.
  void cancel();
  // Once per frame on the frame thread.
  void pump();
  bool isBusy() const { return pending_.has_value(); }

  // For tests and unusual desktops: where capture devices are looked for; the chooser
  // program (its path is read from its output; empty: none); a camera program, whose
  // "{out}" argument is replaced by the file to write, used instead of Video4Linux (empty:
  // Video4Linux).
  void setDeviceFolder(std::string dir) { devDir_ = std::move(dir); }
  void setChooserCommand(std::vector<std::string> argv) { chooser_ = std::move(argv); }
  void setCameraCommand(std::vector<std::string> argv) { camera_ = std::move(argv); }
  void setAcceptsDrops(bool on) { acceptsDrops_ = on; }

 private:
  struct Request {
    std::string target;
    PhotoCallback onDone;
    int maxSide = kDefaultMaxSide;
  };
  void answerLater(PhotoResult r, std::string line);
  void refuse(PhotoCallback onDone, const std::string& line);
  bool requestAllowed(const std::string& folder, const std::string& fileName,
                      PhotoCallback& onDone);
  void runProgram(std::vector<std::string> argv, bool readsPath, std::string producedFile);
  void prepareInBackground(std::string source);
  void captureInBackground();

  std::string devDir_ = "/dev";
  std::vector<std::string> chooser_, camera_;
  bool acceptsDrops_ = true;
  std::optional<Request> pending_;
  std::optional<Request> dropTarget_;  // target path and answer for drops nobody asked for
  std::vector<std::pair<PhotoCallback, PhotoResult>> immediate_;  // refusals, answered at pump
  std::thread worker_;
  std::atomic<bool> stop_{false};  // ends a camera capture early

  std::mutex mutex_;            // guards the five below, shared with the worker
  pid_t child_ = -1;            // the running chooser or camera program
  bool chooserOpen_ = false;    // the child is the chooser
  std::string droppedInstead_;  // dropped while the chooser was open: used in its place
  std::optional<PhotoResult> ready_;
  std::vector<std::string> lines_;
};

Photos& photos();
// The frame's pump of photos(): nothing until the instance was first asked for.
void pumpPhotos();

// Checks that the file is a usable picture, turns it upright, shrinks it to at most maxSide
// pixels on its longer side, and writes it as a JPEG to target (atomically). False with the
// reason in *error; target is then untouched.
bool savePhotoAsJpeg(const std::string& source, const std::string& target, std::string* error,
                     int maxSide = 2048);

}  // namespace engine
