// The app's three folders (read-only resources, documents, temporary) and file access.
// Persisted files go through writeFileAtomic so a crash or a full disk never leaves half a
// file behind; reading, existence and path building are here so nobody concatenates paths by hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Folder { Resource, Documents, Temporary };

class Folders {
 public:
  // Looks the folders up: --resources DIR / --documents DIR on the command line win;
  // otherwise assets/ beside the source tree or in the install's share folder, and the
  // XDG data and cache folders. Returns false (after one console line) when no resource
  // folder exists: a broken installation. The documents and temporary folders are created.
  bool init(const std::vector<std::string>& args);

  const std::string& resourceDir() const { return resourceDir_; }
  const std::string& documentsDir() const { return documentsDir_; }
  const std::string& temporaryDir() const { return temporaryDir_; }
  const std::string& dir(Folder f) const;

  // For tests and the headless runner. Documents and temporary folders are created if missing.
  void setResourceDir(std::string dir);
  void setDocumentsDir(std::string dir);
  void setTemporaryDir(std::string dir);

  // Full path of a file in one of the folders.
  std::string path(Folder base, std::string_view name) const;

 private:
  std::string resourceDir_;
  std::string documentsDir_;
  std::string temporaryDir_;
};

// The one instance the app configures at start-up.
Folders& folders();

// "base/name" with exactly one separator; an absolute name is returned as is.
std::string joinPath(std::string_view base, std::string_view name);

// True when a regular file (or a link to one) exists at the path.
bool fileExists(const std::string& path);
bool dirExists(const std::string& path);
// Creates the folder and its parents; true if it exists afterwards.
bool makeDirs(const std::string& path);

// Whole file as bytes; nothing (and no console line) when it cannot be read: callers
// decide how to report their own missing files.
std::optional<std::string> readFile(const std::string& path);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over
// the target, so readers see either the old file or the new one, never a mix. On failure
// prints one line, removes the temporary file, leaves the old file untouched and returns false.
bool writeFileAtomic(const std::string& path, std::string_view bytes);
// The same without the console line: the reason goes to *error (for worker threads, which
// hand their messages to the frame thread).
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace engine
