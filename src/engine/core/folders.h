// The app's three folders (read-only resources, documents, temporary) and file access.
// Persisted files go through writeFileAtomic so a crash or a full disk never leaves half a
// file behind; reading, existence and path building are here so nobody concatenates paths by hand.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Folder { Resource, Documents, Temporary };

// How the app's folders are named, given by the app: its own folder under the XDG data and
// cache folders, and where an install puts its resource folder seen from the program's folder.
struct FolderNames {
  std::string app;                   // e.g. "fabula"
  std::string resourcesFromProgram;  // e.g. "../share/fabula"
};

class Folders {
 public:
  // Looks the folders up: --resources DIR / --documents DIR on the command line win;
  // otherwise the install's share folder relative to the program (resourcesFromProgram)
  // or assets/ of the source tree, and $XDG_DATA_HOME/<app> (else ~/.local/share/<app>)
  // and the XDG cache folder. Returns false (after one console line) when no resource folder
  // exists: a broken installation. The documents and temporary folders are created.
  bool init(const std::vector<std::string>& args, const FolderNames& names);

  const std::string& resourceDir() const { return resourceDir_; }
  const std::string& documentsDir() const { return documentsDir_; }
  const std::string& temporaryDir() const { return temporaryDir_; }
  const std::string& dir(Folder f) const;

  // For tests and the headless runner. Documents and temporary folders are created if missing.
  // A documents folder that cannot be created (or written) is said in one line; the app then
  // runs with its settings and progress in memory.
  void setResourceDir(std::string dir);
  void setDocumentsDir(std::string dir);
  void setTemporaryDir(std::string dir);

  bool documentsAvailable() const { return documentsAvailable_; }
  // False, quietly, for a file in a documents folder that still cannot be created; each call
  // tries again, and once it works the folder is used from then on (with one line). True for
  // files elsewhere.
  bool documentsReadyFor(const std::string& path);

  // Full path of a file in one of the folders.
  std::string path(Folder base, std::string_view name) const;

 private:
  // One line, and saves into the documents folder held back from then on.
  void documentsUnavailable(const std::string& problem);

  std::string resourceDir_;
  std::string documentsDir_;
  std::string temporaryDir_;
  std::atomic<bool> documentsAvailable_{true};
};

// The one instance the app configures at start-up.
Folders& folders();

// "base/name" with exactly one separator; an absolute name is returned as is.
std::string joinPath(std::string_view base, std::string_view name);

// True when a regular file (or a link to one) exists at the path.
bool fileExists(const std::string& path);
// What stands at the path when it is neither nothing nor a plain file: "a symbolic link",
// "a FIFO", "a directory", "a device" or "a socket"; empty otherwise. Stored files must be
// plain files: reading a FIFO blocks, and replacing a link or a folder destroys what the user put
// there.
std::string unusualFileKind(const std::string& path);
bool dirExists(const std::string& path);
// Creates the folder and its parents; true if it exists afterwards.
bool makeDirs(const std::string& path);

// Whole file as bytes; nothing (and no console line) when it cannot be read or is not a
// regular file (never waits on a FIFO): callers decide how to report their own missing files.
std::optional<std::string> readFile(const std::string& path);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over
// the target, so readers see either the old file or the new one, never a mix. A target that
// is not a plain file (see unusualFileKind) is never replaced. On failure prints one line
// (the same failure of the same file only once until a write there works again, so a slider
// dragged over a read-only folder does not flood the console), removes the temporary file,
// leaves the old file untouched and returns false.
bool writeFileAtomic(const std::string& path, std::string_view bytes);
// The same without the console line: the reason goes to *error (for worker threads, which
// hand their messages to the frame thread).
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error);

// Removes the temporary files that writeFileAtomic left for this path when the app was killed
// mid-write (".name.XXXXXX" beside it, untouched for a minute, so another instance's write in
// progress is spared). One console line when any were removed; returns how many.
int removeLeftoverTemporaries(const std::string& path);

// Moves a damaged stored file out of the way before it is replaced, so what it held is not
// lost: "name.damaged", or "name.2.damaged" and so on when earlier copies are there.
// The new path, or nothing with the reason in *error.
std::optional<std::string> keepAside(const std::string& path, std::string* error);

}  // namespace engine
