// The app as a desktop installs it: `cmake --install` into a temporary prefix that is then moved,
// the installed program run headless from another working folder on the resources beside it,
// its desktop entry, icons and AppStream data checked with their validators and against each
// other, and the Debian package checked for its files and dependencies.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = fs::path(FABULA_TEST_OUT).parent_path().parent_path();
const fs::path kSource = FABULA_SOURCE_DIR;
const std::string kAppId = "com.quillabee.Fabula";
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

struct Result {
  int status = -1;
  std::string out;  // standard output and error together
};

Result run(const std::string& command) {
  Result r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

bool have(const std::string& tool) { return run("command -v " + tool).status == 0; }

// The first tool of the list that is missing, or "".
std::string missingTool(std::initializer_list<const char*> tools) {
  for (const char* t : tools)
    if (!have(t)) return t;
  return {};
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int countLinesWith(const std::string& text, const std::string& part) {
  int n = 0;
  for (const auto& l : linesOf(text)) n += l.find(part) != std::string::npos;
  return n;
}

// A PNG's size from its header.
std::pair<int, int> pngSize(const fs::path& p) {
  const std::string b = slurp(p);
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) |
           (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  return {be32(16), be32(20)};
}

// "Key=value" of a desktop entry; "" when absent.
std::string desktopValue(const std::string& entry, const std::string& key) {
  for (const auto& l : linesOf(entry))
    if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
  return {};
}

std::vector<std::string> allMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[1]);
  return out;
}

// Every file an install holds, relative to the prefix: the program, the resources and the
// desktop files.
std::set<std::string> expectedInstall() {
  std::set<std::string> files = {"bin/fabula", "share/applications/" + kAppId + ".desktop",
                                 "share/metainfo/" + kAppId + ".metainfo.xml"};
  for (const auto& e : fs::recursive_directory_iterator(kSource / "assets"))
    if (e.is_regular_file())
      files.insert("share/fabula/" + fs::relative(e.path(), kSource / "assets").string());
  for (const auto& e : fs::recursive_directory_iterator(kSource / "packaging/icons"))
    if (e.is_regular_file())
      files.insert("share/icons/" + fs::relative(e.path(), kSource / "packaging/icons").string());
  return files;
}

// A temporary folder outside the source tree, so nothing there can find the tree's assets/.
class TempRoot {
 public:
  TempRoot() {
    std::string t = (fs::temp_directory_path() / "fabula-install-XXXXXX").string();
    if (mkdtemp(t.data())) path = t;
  }
  ~TempRoot() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  fs::path path;
};

class InstalledApp : public ::testing::Test {
 protected:
  // One install per test program run; it is moved after installing, so nothing in it may
  // depend on the prefix it was installed for.
  static void SetUpTestSuite() {
    root_ = new TempRoot;
    ASSERT_FALSE(root_->path.empty());
    const Result r = run("cmake --install " + kBuild.string() + " --prefix " +
                         (root_->path / "staging").string());
    installLog_ = r.out;
    if (r.status != 0) return;
    std::error_code ec;
    fs::rename(root_->path / "staging", root_->path / "prefix", ec);
    installed_ = !ec;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

  static fs::path root() { return root_->path; }
  static fs::path prefix() { return root_->path / "prefix"; }

  // The installed program, started from a folder of its own with only the given environment
  // for its folders; headless, through the splash to the choice screen.
  static Result runInstalled(const std::string& name, const std::string& env,
                             const std::string& flags = "") {
    const fs::path cwd = root() / "cwd" / name;
    fs::create_directories(cwd);
    std::ofstream(cwd / "script.txt") << "wait 5000\nexpect-scene choosepuzzle\n";
    return run(
        "cd " + cwd.string() +
        " && env -u XDG_DATA_HOME -u XDG_CACHE_HOME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
        env + " " + (prefix() / "bin/fabula").string() + " " + flags +
        " --headless --device 750x1334 --script script.txt --out out");
  }

 private:
  static inline TempRoot* root_ = nullptr;
  static inline bool installed_ = false;
  static inline std::string installLog_;
};

TEST_F(InstalledApp, HoldsExactlyTheProgramResourcesAndDesktopFiles) {
  std::set<std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(prefix()))
    if (!e.is_directory()) got.insert(fs::relative(e.path(), prefix()).string());
  EXPECT_EQ(got, expectedInstall());
}

TEST_F(InstalledApp, RunsFromAnyWorkingFolderOnTheResourcesBesideIt) {
  const fs::path r = root();
  std::ofstream(r / "blocker") << "a file where the data folder should be";
  struct Case {
    std::string name, env;
    fs::path documents;  // where options.cfg is written on the first start, or "" for nowhere
  } cases[] = {
      {"home", "HOME=" + (r / "home1").string(), r / "home1/.local/share/fabula"},
      {"xdg", "HOME=" + (r / "home2").string() + " XDG_DATA_HOME=" + (r / "data").string(),
       r / "data/fabula"},
      // The first start cannot make its documents folder: one line, then the app runs as usual.
      {"blocked", "HOME=" + (r / "home3").string() + " XDG_DATA_HOME=" + (r / "blocker").string(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result res = runInstalled(c.name, c.env);
    EXPECT_EQ(res.status, 0) << res.out;
    const std::string console = slurp(r / "cwd" / c.name / "out/console.log");
    EXPECT_EQ(countLinesWith(console, "Error"), 0) << console;
    if (!c.documents.empty()) {
      EXPECT_TRUE(fs::is_regular_file(c.documents / "options.cfg")) << c.documents;
      EXPECT_EQ(countLinesWith(res.out, "documents folder"), 0) << res.out;
    } else {
      EXPECT_EQ(countLinesWith(res.out, "documents folder"), 1) << res.out;
      EXPECT_EQ(countLinesWith(res.out, "cannot write"), 0) << res.out;
      EXPECT_EQ(slurp(r / "blocker"), "a file where the data folder should be");
    }
  }
}

TEST_F(InstalledApp, ResourcesFlagStillWins) {
  const fs::path none = root() / "no-resources";
  const Result res =
      runInstalled("flag", "HOME=" + (root() / "home4").string(), "--resources " + none.string());
  EXPECT_EQ(res.status, 2) << res.out;
  EXPECT_EQ(countLinesWith(res.out, "resource folder not found: " + none.string()), 1) << res.out;
}

TEST_F(InstalledApp, DesktopEntryAndMetainfoPassTheirValidators) {
  if (const std::string tool = missingTool({"desktop-file-validate", "appstreamcli"});
      !tool.empty())
    GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
  const fs::path entry = prefix() / "share/applications" / (kAppId + ".desktop");
  const Result desktop = run("desktop-file-validate " + entry.string());
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  // Hints are fine (both Education and Game are main categories, on purpose); nothing worse.
  EXPECT_EQ(countLinesWith(desktop.out, "error:") + countLinesWith(desktop.out, "warning:"), 0)
      << desktop.out;
  // The tree as installed: the metainfo, and the desktop entry it names as its launchable.
  const Result appstream = run("appstreamcli validate-tree --no-net " + prefix().string());
  EXPECT_EQ(appstream.status, 0) << appstream.out;
}

TEST_F(InstalledApp, DesktopEntryMetainfoAndIconsAgree) {
  const std::string entry = slurp(prefix() / "share/applications" / (kAppId + ".desktop"));
  EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / desktopValue(entry, "Exec")));
  const std::string icon = desktopValue(entry, "Icon");
  EXPECT_EQ(icon, kAppId);
  for (int size : kIconSizes) {
    const std::string px = std::to_string(size);
    const fs::path png =
        prefix() / "share/icons/hicolor" / (px + "x" + px) / "apps" / (icon + ".png");
    EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
  }
  EXPECT_TRUE(
      fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps" / (icon + ".svg")));
  const std::string categories = desktopValue(entry, "Categories");
  EXPECT_NE(categories.find("Education;"), std::string::npos) << categories;
  EXPECT_NE(categories.find("Game;"), std::string::npos) << categories;
  for (const char* key :
       {"Keywords", "Keywords[es]", "Keywords[fr]", "Keywords[de]", "Keywords[it]"}) {
    const std::string words = desktopValue(entry, key);
    EXPECT_GE(std::count(words.begin(), words.end(), ';'), 3) << key;
  }

  const std::string meta = slurp(prefix() / "share/metainfo" / (kAppId + ".metainfo.xml"));
  EXPECT_EQ(allMatches(meta, "<id>([^<]*)</id>"), std::vector<std::string>{kAppId});
  EXPECT_EQ(allMatches(meta, "<launchable type=\"desktop-id\">([^<]*)</launchable>"),
            std::vector<std::string>{kAppId + ".desktop"});
  EXPECT_EQ(allMatches(meta, "<release version=\"([^\"]*)\""),
            std::vector<std::string>{FABULA_PROJECT_VERSION});
  EXPECT_EQ(allMatches(meta, "<lang>([^<]*)</lang>"),
            (std::vector<std::string>{"es", "en", "fr", "de", "it"}));
  EXPECT_EQ(allMatches(meta, "<content_rating type=\"(oars)-"), std::vector<std::string>{"oars"});
  // The summary in the four languages besides English.
  EXPECT_EQ(allMatches(meta, "<summary xml:lang=\"([^\"]*)\""),
            (std::vector<std::string>{"es", "fr", "de", "it"}));
  const auto shots = allMatches(meta, "<image>[^<]*/([^/<]*)</image>");
  EXPECT_GE(shots.size(), 3u);
  for (const auto& shot : shots)
    EXPECT_TRUE(fs::is_regular_file(kSource / "docs/screens" / shot)) << shot;
}

TEST(Package, DebianPackageHoldsTheInstallAndDependsOnRuntimeLibrariesOnly) {
  if (const std::string tool = missingTool({"cpack", "dpkg-deb", "dpkg-shlibdeps", "file"});
      !tool.empty())
    GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
  TempRoot out;
  ASSERT_FALSE(out.path.empty());
  const Result built = run("cd " + kBuild.string() + " && cpack -G DEB -B " + out.path.string());
  ASSERT_EQ(built.status, 0) << built.out;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out.path))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << built.out;

  // The same files as an install into /usr, and nothing else (no headers, no test programs).
  const Result list = run("dpkg-deb --fsys-tarfile " + deb.string() + " | tar -t");
  ASSERT_EQ(list.status, 0) << list.out;
  std::set<std::string> files;
  for (const auto& l : linesOf(list.out))
    if (!l.empty() && l.back() != '/') files.insert(l.substr(l.rfind("./usr/", 0) == 0 ? 6 : 0));
  EXPECT_EQ(files, expectedInstall());

  auto field = [&](const std::string& name) {
    const Result f = run("dpkg-deb -f " + deb.string() + " " + name);
    return f.out.substr(0, f.out.find_last_not_of('\n') + 1);
  };
  EXPECT_EQ(field("Package"), "fabula");
  EXPECT_EQ(field("Version"), FABULA_PROJECT_VERSION);
  std::set<std::string> depends;
  for (const auto& d : allMatches(field("Depends") + ",", "\\s*([a-z0-9.+-]+)[^,]*,"))
    depends.insert(d);
  for (const auto& d : depends) {
    EXPECT_EQ(d.rfind("lib", 0), 0u) << d << " is not a library";
    EXPECT_FALSE(d.size() > 4 && d.compare(d.size() - 4, 4, "-dev") == 0)
        << d << " is a build package";
  }
  for (const char* needed :
       {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-ttf-2.0-0"})
    EXPECT_TRUE(depends.count(needed)) << needed << " missing from " << field("Depends");
  EXPECT_TRUE(std::any_of(depends.begin(), depends.end(), [](const std::string& d) {
    return d.rfind("libcurl", 0) == 0;
  })) << field("Depends");
}

}  // namespace
