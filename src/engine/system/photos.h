// Photos for the photo puzzle: picked through the desktop's file chooser (zenity or kdialog),
// or dropped on the window, or taken with a camera where a capture device exists. The
// picture is checked, shrunk when huge, and saved as a JPEG under the asked name; the
// answer comes on the frame thread through pump().
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct PhotoResult {
  bool completed = false;  // false: cancelled, refused or failed (a line says why)
  std::string path;        // the saved picture when completed
};
using PhotoCallback = std::function<void(const PhotoResult&)>;

class Photos {
 public:
  Photos();
  ~Photos();  // ends a chooser or camera program still running
  Photos(const Photos&) = delete;
  Photos& operator=(const Photos&) = delete;

  // A capture device (/dev/video*) exists.
  bool hasCamera() const;
  // A file chooser exists, or a window can take a dropped picture.
  bool hasPhotoLibrary() const;

  // Lets the user choose a picture; saved as folder/fileName. Without a chooser program the
  // next picture dropped on the window answers. One request at a time.
  void selectPhoto(const std::string& folder, const std::string& fileName, PhotoCallback onDone);
  // Takes a picture with the camera; without one, prints "no camera" and answers not completed.
  void capturePhoto(const std::string& folder, const std::string& fileName, PhotoCallback onDone);
  // The window's drop event: answers a waiting selection with this file.
  void fileDropped(const std::string& path);
  // Once per frame on the frame thread.
  void pump();
  bool isBusy() const { return pending_.has_value(); }

  // For tests and unusual desktops: where capture devices are looked for; the chooser
  // program (its path is read from its output; empty: none); the camera program, whose
  // "{out}" argument is replaced by the file to write (empty: none).
  void setDeviceFolder(std::string dir) { devDir_ = std::move(dir); }
  void setChooserCommand(std::vector<std::string> argv) { chooser_ = std::move(argv); }
  void setCameraCommand(std::vector<std::string> argv) { camera_ = std::move(argv); }
  void setAcceptsDrops(bool on) { acceptsDrops_ = on; }

 private:
  struct Request {
    std::string target;
    PhotoCallback onDone;
  };
  void answerLater(PhotoResult r, std::string line);
  void runProgram(std::vector<std::string> argv, bool readsPath, std::string producedFile);

  std::string devDir_ = "/dev";
  std::vector<std::string> chooser_, camera_;
  bool acceptsDrops_ = true;
  std::optional<Request> pending_;
  std::vector<std::pair<PhotoCallback, PhotoResult>> immediate_;  // refusals, answered at pump
  std::thread worker_;

  std::mutex mutex_;  // guards the three below, shared with the worker
  pid_t child_ = -1;  // the running chooser or camera program
  std::optional<PhotoResult> ready_;
  std::vector<std::string> lines_;
};

Photos& photos();

// Checks that the file is a picture, shrinks it to at most maxSide pixels on its longer
// side, and writes it as a JPEG to target (atomically). False with the reason in *error.
bool savePhotoAsJpeg(const std::string& source, const std::string& target, std::string* error,
                     int maxSide = 2048);

}  // namespace engine
