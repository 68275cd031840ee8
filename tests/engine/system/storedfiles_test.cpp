// Stored files under hostile conditions: what is not a plain file is never replaced or waited
// on, a failing write is told once, temporaries of an interrupted save are cleaned up, and a
// damaged file is moved aside rather than lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/folders.h"
#include "engine/system/usage.h"
#include "support/logcapture.h"
#include "support/oddfiles.h"

namespace fs = std::filesystem;

namespace {

// Checks stored files against real entries on disk: symbolic links, FIFOs, directories, old
// temporaries and damaged copies. Each test takes an emptied directory from freshDir, puts its
// entries there, calls the engine, and then looks both at what is left on disk and at the captured
// log lines. The cases with odd files compare the entry before and after, since a refusal alone
// would not show that it was left untouched.
std::string freshDir(const std::string& name) {
  fs::path p = fs::path(FABULA_TEST_OUT) / "storedfiles" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

const OddFile kOddFiles[] = {OddFile::Symlink, OddFile::Fifo, OddFile::Directory};

TEST(StoredFiles, UnusualKindsAreNamedAndNeverRead) {
  const std::string dir = freshDir("kinds");
  std::ofstream(dir + "/plain") << "x";
  EXPECT_EQ(engine::unusualFileKind(dir + "/plain"), "");
  // An absent file gives the same empty answer as a plain one, so an empty string does not mean
  // the file exists.
  EXPECT_EQ(engine::unusualFileKind(dir + "/missing"), "");
  EXPECT_EQ(engine::unusualFileKind("/dev/null"), "a device");
  struct Case {
    OddFile kind;
    const char* name;
  } cases[] = {{OddFile::Symlink, "a symbolic link"},
               {OddFile::Fifo, "a FIFO"},
               {OddFile::Directory, "a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + oddFileName(c.kind);
    makeOddFile(path, c.kind);
    EXPECT_EQ(engine::unusualFileKind(path), c.name);
  }
  // A FIFO with no writer would block a plain open for reading.
  EXPECT_FALSE(engine::readFile(dir + "/FIFO"));
  // A plain read of /dev/null would succeed with no bytes; the empty optional shows that it was
  // refused, not read as an empty file.
  EXPECT_FALSE(engine::readFile("/dev/null"));
}

TEST(StoredFiles, AtomicWriteLeavesWhatIsNotAFileAlone) {
  for (OddFile kind : kOddFiles) {
    SCOPED_TRACE(oddFileName(kind));
    // The directory is emptied for each kind, so the same path is free again for the next odd
    // file.
    const std::string path = freshDir("write-odd") + "/options.cfg";
    makeOddFile(path, kind, "the user's own");
    // A new capture for each kind starts the count at zero, and it begins only after the odd file
    // is made.
    LogCapture log;
    EXPECT_FALSE(engine::writeFileAtomic(path, "new"));
    EXPECT_TRUE(isStillOdd(path, kind, "the user's own"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
  }
}

TEST(StoredFiles, TheSameFailedWriteIsToldOnceUntilAWriteWorks) {
  const std::string dir = freshDir("told-once");
  const std::string path = dir + "/gone/options.cfg";
  LogCapture log;
  // The parent directory "gone" does not exist, so each of the 15 attempts fails in the same way,
  // yet they leave one line.
  for (int i = 0; i < 15; ++i) EXPECT_FALSE(engine::writeFileAtomic(path, "x"));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_FALSE(engine::writeFileAtomic(dir + "/gone/puzzlesdata.json", "x"));
  EXPECT_EQ(log.lines.size(), 2u) << "each file has its own line";

  // The successful write is what clears the memory of the failure; the same path can then add a
  // third line.
  fs::create_directories(dir + "/gone");
  EXPECT_TRUE(engine::writeFileAtomic(path, "x"));
  fs::remove_all(dir + "/gone");
  EXPECT_FALSE(engine::writeFileAtomic(path, "x"));
  EXPECT_EQ(log.lines.size(), 3u) << "a new failure after a good write is told again";
}

TEST(StoredFiles, LeftoverTemporariesOfAnInterruptedSaveAreRemoved) {
  const std::string dir = freshDir("leftovers");
  const std::string path = dir + "/options.cfg";
  // The age matters as much as the name: only a file dated an hour back can count as left over
  // here.
  auto make = [&](const std::string& name, bool old) {
    std::ofstream(dir + "/" + name) << "partial";
    if (old) {
      const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
      fs::last_write_time(dir + "/" + name, hourAgo);
    }
  };
  std::ofstream(path) << "<config/>";
  // The names that are removed have a leading dot, the target's name, a dot and six characters.
  // "damaged" has seven, so it falls outside that pattern.
  make(".options.cfg.Ab12Cd", true);
  make(".options.cfg.zzzzzz", true);
  make(".options.cfg.fresh1", false);      // perhaps another instance's save in progress
  make(".options.cfg.damaged", true);      // not a temporary name
  make(".puzzlesdata.json.Ab12Cd", true);  // another file's
  make("options.cfg.Ab12Cd", true);        // no leading dot
  // The name fits the pattern, but this is a directory and has to stay.
  fs::create_directory(dir + "/.options.cfg.dir123");
  LogCapture log;
  // Of the seven entries beside options.cfg, just Ab12Cd and zzzzzz pass the tests of name, age
  // and kind, hence 2.
  EXPECT_EQ(engine::removeLeftoverTemporaries(path), 2);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{
                              ".options.cfg.damaged", ".options.cfg.dir123", ".options.cfg.fresh1",
                              ".puzzlesdata.json.Ab12Cd", "options.cfg", "options.cfg.Ab12Cd"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
  EXPECT_EQ(engine::removeLeftoverTemporaries(path), 0);
  EXPECT_EQ(log.lines.size(), 1u) << "nothing to say when nothing was left";
}

TEST(StoredFiles, ADamagedFileIsMovedAsideWithoutReplacingEarlierCopies) {
  const std::string dir = freshDir("aside");
  const std::string path = dir + "/puzzlesdata.json";
  std::string error;
  EXPECT_FALSE(engine::keepAside(path, &error)) << "nothing to keep";
  EXPECT_FALSE(error.empty());
  // Each round writes the file anew, because the one before was moved away. The first copy gets
  // .damaged, the second .2.damaged and the third .3.damaged, so no earlier copy is overwritten.
  for (const char* content : {"first damage", "second damage", "third damage"}) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_TRUE(engine::keepAside(path, &error)) << error;
  }
  // The original name is missing from the list, which shows a move and not a copy.
  EXPECT_EQ(entries(dir),
            (std::vector<std::string>{"puzzlesdata.json.2.damaged", "puzzlesdata.json.3.damaged",
                                      "puzzlesdata.json.damaged"}));
  EXPECT_EQ(engine::readFile(path + ".damaged"), "first damage");
  EXPECT_EQ(engine::readFile(path + ".3.damaged"), "third damage");
  makeOddFile(path, OddFile::Fifo);
  EXPECT_FALSE(engine::keepAside(path, &error)) << "only plain files are moved";
  EXPECT_TRUE(isStillOdd(path, OddFile::Fifo));
}

// events.jsonl as a FIFO that someone reads: nothing may go into it; as a link: the target
// stays as it was. Either way one line for any number of events.
TEST(StoredFiles, UsageEventsAreNotWrittenIntoWhatIsNotAFile) {
  for (OddFile kind : kOddFiles) {
    SCOPED_TRACE(oddFileName(kind));
    const std::string path = freshDir("usage-odd") + "/events.jsonl";
    makeOddFile(path, kind, "earlier events\n");
    // A reader on the FIFO, so a write into it would succeed rather than block.
    const int reader = kind == OddFile::Fifo ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    engine::UsageLog usage(path);
    LogCapture log;
    // Two events are logged so that the single line below proves the warning is not repeated per
    // event.
    usage.logEvent("open_app");
    usage.logEvent("open_app");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(isStillOdd(path, kind, "earlier events\n"));
    if (reader >= 0) {
      char buf[64];
      // With an empty FIFO, read gives 0 when no writer has it open and -1 when one does; both are
      // below 1, while one byte of an event would fail the check.
      EXPECT_LT(::read(reader, buf, sizeof buf), 1) << "an event went into the FIFO";
      ::close(reader);
    }
  }
}

}  // namespace
