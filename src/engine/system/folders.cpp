// Folder lookup and file access for the engine and the app.
// POSIX calls are used directly for the atomic write: std::filesystem cannot fsync.
#include "engine/system/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// Read once before any thread starts: umask can only be read by setting it.
const mode_t gUmask = [] {
  mode_t m = ::umask(022);
  ::umask(m);
  return m;
}();

// A variable that is set but empty counts as missing.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string homeDir() {
  const char* h = std::getenv("HOME");
  return (h && *h) ? std::string(h) : std::string();
}

// "--flag value" anywhere wins over "--flag=value", and the first match of each form counts. For
// "--documents=/x" the flag has 11 characters, so the value starts at 12. A flag with nothing
// after it gives an empty string, the same as no flag.
std::string argValue(const std::vector<std::string>& args, std::string_view flag) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return args[i + 1];
  for (const auto& a : args)  // also --flag=value
    if (a.size() > flag.size() + 1 && a.compare(0, flag.size(), flag) == 0 && a[flag.size()] == '=')
      return a.substr(flag.size() + 1);
  return {};
}

// assets/ next to the source tree the binary was built in (any parent of the binary's
// folder), or the install's share folder, or the working folder.
std::string findResourceDir() {
  std::error_code ec;
  // This link points to the running binary. If it cannot be read, only the working folder is
  // tried.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) {
    fs::path dir = exe.parent_path();
    candidates.push_back(dir.parent_path() / "share" / "fabula");
    // Climbs from the binary's folder to the root, so the nearest assets folder wins. A binary in
    // /opt/x/bin tries /opt/x/share/fabula, then assets in /opt/x/bin, /opt/x, /opt and /.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
      candidates.push_back(p / "assets");
      // The root is its own parent, so without this check the loop would not end.
      if (p == p.parent_path()) break;
    }
  }
  candidates.push_back(fs::current_path(ec) / "assets");
  for (const auto& c : candidates)
    if (dirExists(c.string())) return c.lexically_normal().string();
  return {};
}

// HOME=/home/u gives /home/u/.local/share/fabula unless XDG_DATA_HOME is set. With neither, the
// user id in the /tmp name keeps users apart.
std::string defaultDocumentsDir() {
  std::string home = homeDir();
  std::string base = envOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share");
  if (base.empty()) base = "/tmp/fabula-data-" + std::to_string(getuid());
  return joinPath(base, "fabula");
}

std::string defaultTemporaryDir() {
  std::string home = homeDir();
  std::string base = envOr("XDG_CACHE_HOME", home.empty() ? std::string() : home + "/.cache");
  if (base.empty()) return "/tmp/fabula-cache-" + std::to_string(getuid());
  return joinPath(base, "fabula");
}

// Folders given relative to the working folder stay right if it changes later.
std::string absolute(const std::string& dir) {
  // If the path cannot be made absolute, it is kept as given. Normalising works on the text alone
  // and does not look at links.
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

// An empty path means there is nothing to create and counts as success.
bool ensureWritableDir(const std::string& dir, const char* what) {
  if (dir.empty() || makeDirs(dir)) return true;
  log(std::string("Error: cannot create the ") + what + " folder: " + dir);
  return false;
}

}  // namespace

Folders& folders() {
  static Folders f;
  return f;
}

// Only a missing resource folder makes this fail. A documents or temporary folder that cannot be
// created is logged by its setter, and start-up goes on.
bool Folders::init(const std::vector<std::string>& args) {
  std::string res = argValue(args, "--resources");
  if (res.empty()) res = findResourceDir();
  if (res.empty() || !dirExists(res)) {
    log("Error: resource folder not found" + (res.empty() ? std::string() : ": " + res));
    return false;
  }
  resourceDir_ = absolute(res);
  std::string docs = argValue(args, "--documents");
  setDocumentsDir(docs.empty() ? defaultDocumentsDir() : absolute(docs));
  setTemporaryDir(defaultTemporaryDir());
  return true;
}

const std::string& Folders::dir(Folder f) const {
  switch (f) {
    case Folder::Resource:
      return resourceDir_;
    case Folder::Documents:
      return documentsDir_;
    case Folder::Temporary:
      return temporaryDir_;
  }
  return resourceDir_;
}

void Folders::setResourceDir(std::string dir) { resourceDir_ = std::move(dir); }

void Folders::setDocumentsDir(std::string dir) {
  // The path is stored even when the folder cannot be created.
  documentsDir_ = std::move(dir);
  ensureWritableDir(documentsDir_, "documents");
}

void Folders::setTemporaryDir(std::string dir) {
  temporaryDir_ = std::move(dir);
  ensureWritableDir(temporaryDir_, "temporary");
}

std::string Folders::path(Folder base, std::string_view name) const {
  return joinPath(dir(base), name);
}

// "/a/" with "./b" gives "/a/b". Leading "./" parts are dropped, but ".." is left in place, so a
// name can still lead out of the base.
std::string joinPath(std::string_view base, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (base.empty()) return std::string(name);
  while (!name.empty() && name.substr(0, 2) == "./") name.remove_prefix(2);
  std::string out(base);
  if (out.back() != '/') out += '/';
  out.append(name);
  return out;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // The call's own result is false when the folder already exists, so the answer comes from
  // looking at the folder afterwards.
  fs::create_directories(path, ec);
  return dirExists(path);
}

std::optional<std::string> readFile(const std::string& path) {
  // Rules out folders, which a stream may open without complaint.
  if (!fileExists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only a real read error counts as failure; an empty file gives an empty string, not nothing.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  std::string error;
  if (writeFileAtomic(path, bytes, &error)) return true;
  log(error);
  return false;
}

// The order carries the guarantee: write the temporary file, sync it, close it, rename it over the
// target, then sync the folder. Until the rename the target is not touched, so a failure before it
// leaves the old content in place.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  auto failed = [&](const char* step, int err) {
    if (error) *error = "Error: cannot write " + path + " (" + step + "): " + std::strerror(err);
    return false;
  };
  fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // A path ending in "/" names no file.
  if (target.filename().empty()) return failed("no file name", EINVAL);
  // The file sits beside the target because a rename cannot cross file systems. "save.json" gives
  // ".save.json.XXXXXX", and mkstemp replaces the X's in this string, so tmpl then holds the real
  // name for the rename and the clean-up.
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return failed("create", errno);
  auto abandon = [&](const char* step) {
    // Saved first, because close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return failed(step, err);
  };
  // mkstemp makes the file private; persisted files get the usual mode.
  ::fchmod(fd, 0666 & ~gUmask);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("write");
    }
    // write may take only part of the data, so the loop goes on with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename; otherwise a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0) return abandon("sync");
  // After a failed close the descriptor must not be closed again, so abandon is not used from here
  // on.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return failed("close", err);
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return failed("rename", err);
  }
  // The rename itself must reach the disk too.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  // The new content is already in place by now, so a failure here does not change the result.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace engine
