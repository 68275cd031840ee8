// Folder lookup and file access for the engine and the app.
// POSIX calls are used directly for the atomic write: std::filesystem cannot fsync.
#include "engine/core/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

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

std::string homeDir() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
  // A program started without HOME (a service, a bare session) still has one in the user database.
  passwd entry{};
  passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path (the XDG rules say to ignore
// a relative one), else the folder under the home. Empty when there is no home either.
std::string xdgBase(const char* variable, std::string_view underHome) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  const std::string home = homeDir();
  return home.empty() ? std::string() : joinPath(home, underHome);
}

std::string argValue(const std::vector<std::string>& args, std::string_view flag) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return args[i + 1];
  for (const auto& a : args)  // also --flag=value
    if (a.size() > flag.size() + 1 && a.compare(0, flag.size(), flag) == 0 && a[flag.size()] == '=')
      return a.substr(flag.size() + 1);
  return {};
}

// The install's share folder relative to the program (FABULA_RESOURCES_FROM_BIN, which the
// build derives from the install layout), so an install into any prefix works;
// else assets/ of the source tree the program was built in (any parent of its folder), or
// of the working folder.
std::string findResourceDir(const std::string& fromProgram) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) {
    fs::path dir = exe.parent_path();
    if (!fromProgram.empty()) candidates.push_back(dir / fromProgram);
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
      candidates.push_back(p / "assets");
      if (p == p.parent_path()) break;
    }
  }
  candidates.push_back(fs::current_path(ec) / "assets");
  for (const auto& c : candidates)
    if (dirExists(c.string())) return c.lexically_normal().string();
  return {};
}

// $XDG_DATA_HOME/<app>, else ~/.local/share/<app>; empty without a home. No shared
// fallback such as /tmp: another user could have put something there first.
std::string defaultDocumentsDir(const std::string& app) {
  const std::string base = xdgBase("XDG_DATA_HOME", ".local/share");
  return base.empty() ? std::string() : joinPath(base, app);
}

std::string defaultTemporaryDir(const std::string& app) {
  const std::string base = xdgBase("XDG_CACHE_HOME", ".cache");
  if (base.empty()) return "/tmp/" + app + "-cache-" + std::to_string(getuid());
  return joinPath(base, app);
}

// Folders given relative to the working folder stay right if it changes later.
std::string absolute(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

bool ensureWritableDir(const std::string& dir, const char* what) {
  if (dir.empty() || makeDirs(dir)) return true;
  log(std::string("Error: cannot create the ") + what + " folder: " + dir);
  return false;
}

// Why the app cannot keep its files in the folder, creating it if need be; empty when it can.
std::string folderProblem(const std::string& dir) {
  if (dir.empty()) return "there is no home folder to put it in";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!dirExists(dir)) return ec ? ec.message() : "something else stands there";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

Folders& folders() {
  static Folders f;
  return f;
}

bool Folders::init(const std::vector<std::string>& args, const FolderNames& names) {
  std::string res = argValue(args, "--resources");
  if (res.empty()) res = findResourceDir(names.resourcesFromProgram);
  if (res.empty() || !dirExists(res)) {
    log("Error: resource folder not found" + (res.empty() ? std::string() : ": " + res));
    return false;
  }
  resourceDir_ = absolute(res);
  std::string docs = argValue(args, "--documents");
  docs = docs.empty() ? defaultDocumentsDir(names.app) : absolute(docs);
  setDocumentsDir(docs);
  if (docs.empty()) documentsUnavailable("there is no home folder to put it in");
  setTemporaryDir(defaultTemporaryDir(names.app));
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
  documentsDir_ = std::move(dir);
  documentsAvailable_ = true;
  if (documentsDir_.empty()) return;  // not set up (tests of other modules)
  if (std::string problem = folderProblem(documentsDir_); !problem.empty())
    documentsUnavailable(problem);
}

void Folders::documentsUnavailable(const std::string& problem) {
  documentsAvailable_ = false;
  log("Warning: cannot keep files in the documents folder " +
      (documentsDir_.empty() ? std::string() : documentsDir_ + " ") + "(" + problem +
      "); settings and progress last only while the app runs");
}

bool Folders::documentsReadyFor(const std::string& path) {
  if (documentsAvailable_) return true;
  // With no folder at all, bare names would land in the working folder: held back as well.
  const bool inside = documentsDir_.empty() ? !path.empty() && path.front() != '/'
                                            : path.rfind(joinPath(documentsDir_, ""), 0) == 0;
  if (!inside) return true;
  // Each save tries again, so a folder that can be made later (a disk mounted after start)
  // receives the next save of what is in memory.
  if (!folderProblem(documentsDir_).empty()) return false;
  documentsAvailable_ = true;
  log("The documents folder " + documentsDir_ +
      " can be used now: settings and progress are saved there again");
  return true;
}

void Folders::setTemporaryDir(std::string dir) {
  temporaryDir_ = std::move(dir);
  ensureWritableDir(temporaryDir_, "temporary");
}

std::string Folders::path(Folder base, std::string_view name) const {
  return joinPath(dir(base), name);
}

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

std::string unusualFileKind(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a plain file";
}

bool dirExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return dirExists(path);
}

std::optional<std::string> readFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Non-blocking open and a check of what was opened: a FIFO put in place of a file must not
  // stall start-up, even if it appears between a look and the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  // A documents folder that cannot be made was told at start; nothing more to say per file.
  if (!folders().documentsReadyFor(path)) return false;
  // The last failure told for each path; forgotten once a write there works.
  static std::mutex lock;
  static std::map<std::string, std::string> told;
  std::string error;
  const bool ok = writeFileAtomic(path, bytes, &error);
  std::lock_guard<std::mutex> guard(lock);
  if (ok) {
    told.erase(path);
    return true;
  }
  auto [it, fresh] = told.try_emplace(path, error);
  if (fresh || it->second != error) {
    it->second = error;
    log(error);
  }
  return false;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  auto failed = [&](const char* step, int err) {
    if (error) *error = "Error: cannot write " + path + " (" + step + "): " + std::strerror(err);
    return false;
  };
  fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  if (target.filename().empty()) return failed("no file name", EINVAL);
  if (std::string kind = unusualFileKind(path); !kind.empty()) {
    if (error)
      *error =
          "Error: cannot write " + path + ": it is " + kind + ", not a file, and is left alone";
    return false;
  }
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return failed("create", errno);
  auto abandon = [&](const char* step) {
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
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon("sync");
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
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {
// The names mkstemp gives for "XXXXXX": six letters or digits.
bool isTemporarySuffix(std::string_view rest) {
  if (rest.size() != 6) return false;
  for (char c : rest)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}
}  // namespace

int removeLeftoverTemporaries(const std::string& path) {
  fs::path target(path);
  std::string dir = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
  const std::string prefix = "." + target.filename().string() + ".";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
        !isTemporarySuffix(name.substr(prefix.size())))
      continue;
    const std::string full = joinPath(dir, name);
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < 60) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  if (removed > 0)
    log("Removed " + std::to_string(removed) + " unfinished temporary cop" +
        (removed == 1 ? "y" : "ies") + " of " + path + " left by an interrupted save");
  return removed;
}

std::optional<std::string> keepAside(const std::string& path, std::string* error) {
  auto failed = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!fileExists(path) || !unusualFileKind(path).empty()) return failed(path + " is not a file");
  // Earlier copies stay: each holds what the file had when it was found damaged.
  for (int n = 1; n <= 99; ++n) {
    const std::string copy =
        n == 1 ? path + ".damaged" : path + "." + std::to_string(n) + ".damaged";
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), copy.c_str()) != 0) return failed(std::strerror(errno));
    return copy;
  }
  return failed("too many damaged copies beside it already");
}

}  // namespace engine
