// JSON lines through nlohmann::json, so any text in a parameter stays valid JSON.
#include "engine/system/usage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace engine {

bool appendLine(const std::string& path, std::string_view line, std::string* error) {
  std::string text(line);
  text += '\n';
  if (std::string kind = unusualFileKind(path); !kind.empty()) {
    if (error) *error = "it is " + kind + ", not a file, and is left alone";
    return false;
  }
  // No link followed and no wait for a FIFO's reader, even if one replaces the file after the look.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0644);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = "it is not a file and is left alone";
    return false;
  }
  ssize_t n;
  do n = ::write(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) {
    if (error) *error = n < 0 ? std::strerror(err) : "the disk is full";
    return false;
  }
  return true;
}

std::string UsageLog::path() const {
  return path_.empty() ? folders().path(Folder::Documents, kFileName) : path_;
}

void UsageLog::logEvent(std::string_view name, const std::map<std::string, std::string>* params) {
  // A documents folder that cannot be made was told at start.
  if (!folders().documentsReadyFor(path())) return;
  char stamp[32] = {};
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  nlohmann::json j = {{"time", stamp}, {"event", std::string(name)}};
  if (params) j["params"] = *params;
  if (!key_.empty()) j["key"] = key_;
  std::string error;
  // Replace invalid UTF-8 instead of throwing: an event must never stop the frame loop.
  if (!appendLine(path(), j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  &error) &&
      !reported_) {
    reported_ = true;
    log("[usage] cannot write usage events to " + path() + ": " + error);
  }
}

}  // namespace engine
