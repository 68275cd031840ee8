// Puts something that is not a plain file where a stored file belongs (a link to a real
// file, a FIFO, a folder), so store tests can check it is left exactly as it was.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

enum class OddFile { Symlink, Fifo, Directory };

inline const char* oddFileName(OddFile kind) {
  switch (kind) {
    case OddFile::Symlink:
      return "symbolic link";
    case OddFile::Fifo:
      return "FIFO";
    case OddFile::Directory:
      return "directory";
  }
  return "?";
}

// A link points at "<path>.target", which holds `content`.
inline void makeOddFile(const std::string& path, OddFile kind, const std::string& content = "") {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(path).parent_path());
  switch (kind) {
    case OddFile::Symlink:
      std::ofstream(path + ".target", std::ios::binary) << content;
      fs::create_symlink(fs::path(path + ".target").filename(), path);
      break;
    case OddFile::Fifo:
      ::mkfifo(path.c_str(), 0644);
      break;
    case OddFile::Directory:
      fs::create_directories(path);
      break;
  }
}

// True when the path still holds the same kind of thing (and a link's target its content).
inline bool isStillOdd(const std::string& path, OddFile kind, const std::string& content = "") {
  namespace fs = std::filesystem;
  const fs::file_status st = fs::symlink_status(path);
  switch (kind) {
    case OddFile::Symlink: {
      if (!fs::is_symlink(st)) return false;
      std::ifstream in(path + ".target", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {}) == content;
    }
    case OddFile::Fifo:
      return fs::is_fifo(st);
    case OddFile::Directory:
      return fs::is_directory(st) && fs::is_empty(path);
  }
  return false;
}
