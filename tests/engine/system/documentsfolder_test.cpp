// Where the documents folder lies (XDG data folder, else under the home), and a start where it
// cannot be created: one line, saves held back quietly, and used again once it can be made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/folders.h"
#include "engine/system/usage.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;

namespace {

// The names the app gives its folders.
const engine::FolderNames kNames{"fabula", "../share/fabula"};

std::string freshDir(const std::string& name) {
  fs::path p = fs::path(FABULA_TEST_OUT) / "documentsfolder" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DocumentsFolder, FollowsXdgDataHomeElseTheHome) {
  const std::string root = freshDir("lookup");
  fs::create_directories(root + "/res");
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
    std::string want;
  } cases[] = {
      {"absolute XDG_DATA_HOME", root + "/xdg", root + "/xdg/fabula"},
      {"unset", std::nullopt, root + "/home/.local/share/fabula"},
      {"empty", "", root + "/home/.local/share/fabula"},
      // A relative value would follow the working folder; the XDG rules say to ignore it.
      {"relative", "data", root + "/home/.local/share/fabula"},
  };
  EnvVar home("HOME", root + "/home");
  EnvVar cache("XDG_CACHE_HOME", root + "/cache");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnvVar data("XDG_DATA_HOME", c.xdg);
    engine::Folders f;
    ASSERT_TRUE(f.init({"fabula", "--resources", root + "/res"}, kNames));
    EXPECT_EQ(f.documentsDir(), c.want);
    EXPECT_TRUE(engine::dirExists(c.want));
    EXPECT_TRUE(f.documentsAvailable());
  }
}

TEST(DocumentsFolder, ThatCannotBeCreatedIsToldOnceAndTakesTheNextSaveOnceItCan) {
  const std::string root = freshDir("blocked");
  const std::string blocker = root + "/data";  // a file where the data folder should be
  std::ofstream(blocker) << "the user's own file";
  const std::string docs = blocker + "/fabula";
  engine::Folders& f = engine::folders();
  const std::string savedDocs = f.documentsDir();
  LogCapture log;

  f.setDocumentsDir(docs);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(docs), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("only while the app runs"), std::string::npos) << log.lines[0];
  EXPECT_FALSE(f.documentsAvailable());

  // Saves and usage events into it fail without a line each; files elsewhere are written.
  EXPECT_FALSE(engine::writeFileAtomic(f.path(engine::Folder::Documents, "options.cfg"), "a"));
  EXPECT_FALSE(
      engine::writeFileAtomic(f.path(engine::Folder::Documents, "puzzlesdata.json"), "{}"));
  engine::UsageLog().logEvent("open_app");
  EXPECT_EQ(log.lines.size(), 1u) << log.lines.back();
  EXPECT_TRUE(engine::writeFileAtomic(root + "/elsewhere.txt", "x"));
  std::ifstream in(blocker);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");

  // The obstacle goes away: the next save makes the folder and lands, with one line.
  fs::remove(blocker);
  EXPECT_TRUE(engine::writeFileAtomic(f.path(engine::Folder::Documents, "options.cfg"), "b"));
  EXPECT_TRUE(f.documentsAvailable());
  EXPECT_EQ(engine::readFile(docs + "/options.cfg").value_or(""), "b");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("can be used now"), std::string::npos) << log.lines[1];
  engine::UsageLog().logEvent("open_app");
  EXPECT_TRUE(engine::fileExists(docs + "/events.jsonl"));
  EXPECT_EQ(log.lines.size(), 2u);

  f.setDocumentsDir(savedDocs);
}

}  // namespace
