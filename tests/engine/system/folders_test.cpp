// Folders and files: lookup from flags and environment, path joining, reading, and atomic
// writes that leave the old file whole when the new one cannot be written.
#include "engine/core/folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;

namespace {

// The names the app gives its folders.
const engine::FolderNames kNames{"fabula", "../share/fabula"};

// Empties the folder first, so files from an earlier run cannot satisfy or upset a check. Each
// test passes its own name and so never wipes another's folder.
std::string freshDir(const std::string& name) {
  fs::path p = fs::path(FABULA_TEST_OUT) / "folders" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Sorted because directory_iterator gives entries in no fixed order.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Besides the separator, this pins that a leading "./" is dropped, that an absolute name replaces
// the base, and that an empty base adds no "/", which would turn a relative name into an absolute
// one.
TEST(Paths, JoinUsesExactlyOneSeparator) {
  struct Case {
    const char *base, *name, *want;
  } cases[] = {
      {"/res", "taleId.txt", "/res/taleId.txt"},
      {"/res/", "resource/a.png", "/res/resource/a.png"},
      {"/res", "./strings.lan", "/res/strings.lan"},
      {"/res", "/abs/file", "/abs/file"},
      {"", "file", "file"},
  };
  for (auto& c : cases)
    EXPECT_EQ(engine::joinPath(c.base, c.name), c.want) << c.base << " + " << c.name;
  engine::Folders f;
  f.setResourceDir("/r");
  EXPECT_EQ(f.path(engine::Folder::Resource, "library/x/book.xml"), "/r/library/x/book.xml");
}

// The app's folder name is added to the XDG folders but not to a folder given by flag: /data
// becomes /data/fabula, while --documents /docs stays /docs.
TEST(Folders, FlagsWinAndTheEnvironmentGivesTheDefaults) {
  std::string root = freshDir("init");
  fs::create_directories(root + "/res");
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  engine::Folders f;
  ASSERT_TRUE(f.init({"fabula", "--resources", root + "/res"}, kNames));
  EXPECT_EQ(f.resourceDir(), root + "/res");
  EXPECT_EQ(f.documentsDir(), root + "/data/fabula");
  EXPECT_EQ(f.temporaryDir(), root + "/cache/fabula");
  EXPECT_TRUE(engine::dirExists(f.documentsDir())) << "created on start";
  EXPECT_TRUE(engine::dirExists(f.temporaryDir()));

  // XDG_DATA_HOME is still set here, so this shows --documents winning over it. It also covers the
  // "--resources=value" spelling next to the two-argument one.
  engine::Folders g;
  ASSERT_TRUE(
      g.init({"fabula", "--resources=" + root + "/res", "--documents", root + "/docs"}, kNames));
  EXPECT_EQ(g.documentsDir(), root + "/docs");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
}

TEST(Folders, WithoutFlagsTheSourceTreesAssetsAreFound) {
  if (!engine::dirExists(std::string(FABULA_SOURCE_DIR) + "/assets"))
    GTEST_SKIP() << "no assets/ in this tree";
  std::string root = freshDir("source-tree");
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);  // keep the user's own folders untouched
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  engine::Folders f;
  ASSERT_TRUE(
      f.init({"fabula"}, kNames));  // the test binary lives in a build folder inside the tree
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  // Compared as paths, not strings, so a doubled separator makes no difference.
  EXPECT_EQ(fs::path(f.resourceDir()), fs::path(FABULA_SOURCE_DIR) / "assets");
}

// A folder named by flag gets no fallback: init() fails even where the source tree's assets could
// be found, and the line names the folder that was asked for.
TEST(Folders, AMissingResourceFolderStopsStartWithOneLine) {
  LogCapture log;
  engine::Folders f;
  EXPECT_FALSE(f.init({"fabula", "--resources", "/nonexistent/fabula-assets"}, kNames));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("/nonexistent/fabula-assets"), std::string::npos);
}

TEST(Files, ReadAndExistOnlyForRegularFiles) {
  std::string dir = freshDir("read");
  // The explicit length keeps the zero byte; the literal alone would end after "x". Reading must
  // return all three bytes.
  std::ofstream(dir + "/a.txt", std::ios::binary) << std::string("x\0y", 3);
  EXPECT_TRUE(engine::fileExists(dir + "/a.txt"));
  EXPECT_FALSE(engine::fileExists(dir));
  EXPECT_FALSE(engine::fileExists(dir + "/none"));
  EXPECT_FALSE(engine::fileExists(""));
  EXPECT_EQ(engine::readFile(dir + "/a.txt"), std::string("x\0y", 3));
  // A folder gives no value at all, not an empty string, so callers can tell it from an empty
  // file.
  EXPECT_FALSE(engine::readFile(dir));
  EXPECT_FALSE(engine::readFile(dir + "/none"));
}

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  std::string dir = freshDir("replace");
  std::string file = dir + "/options.cfg";
  ASSERT_TRUE(engine::writeFileAtomic(file, "first"));
  ASSERT_TRUE(engine::writeFileAtomic(file, "second, longer"));
  EXPECT_EQ(engine::readFile(file), "second, longer");
  // Empty content is a valid save: the file stays and reads back as "", which differs from the
  // missing value of a failed read.
  ASSERT_TRUE(engine::writeFileAtomic(file, ""));
  EXPECT_EQ(engine::readFile(file), "");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"options.cfg"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read)
      << "saved files are not left private like a temporary file";
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFileIntact) {
  std::string dir = freshDir("fail");
  std::string file = dir + "/puzzlesdata.json";
  ASSERT_TRUE(engine::writeFileAtomic(file, "{\"old\":true}"));

  // A disk that fills up part way: the file size limit makes write() fail after 4 KB.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
  // write() returns an error instead and the failure path can run.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again, so
  // lowering that would make the restore below fail.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  LogCapture log;
  // 100000 bytes against a limit of 4096: the start of the data can still be written, so there is
  // a partial file to clean up.
  bool ok = engine::writeFileAtomic(file, std::string(100000, 'n'));
  // The limit and the signal handler apply to the whole process, so both are restored before any
  // check runs; the result waits in ok until then.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(engine::readFile(file), "{\"old\":true}");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"puzzlesdata.json"})
      << "the partial temporary file is removed";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file), std::string::npos);
}

// A missing parent folder is not created here, and the write fails. Without an error argument the
// failure is logged; with one, the text goes to the caller and the log stays as it was, which is
// why the count is still 1 at the end.
TEST(AtomicWrite, AMissingFolderFailsWithOneLine) {
  LogCapture log;
  EXPECT_FALSE(engine::writeFileAtomic(freshDir("nofolder") + "/gone/file.txt", "x"));
  EXPECT_EQ(log.lines.size(), 1u);
  std::string error;
  EXPECT_FALSE(engine::writeFileAtomic("/nonexistent-dir/x", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(log.lines.size(), 1u) << "the quiet form prints nothing";
}

}  // namespace
