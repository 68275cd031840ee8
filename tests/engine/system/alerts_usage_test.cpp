// The alert stand-in (one line, first button on the next frame) and the usage-event file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/system/alerts.h"
#include "engine/system/usage.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;

namespace {

// The callback asks for a second alert from inside pump(), so the test also pins re-entrancy: that
// alert is not answered by the pump() that is still running but by the next one.
TEST(LoggedAlerts, PrintsOneLineAndAnswersTheFirstButtonNextFrame) {
  engine::LoggedAlerts alerts;
  LogCapture log;
  std::vector<int> answers;
  alerts.show("Warning", "This device does not have a camera.", {"OK"}, [&](int b) {
    answers.push_back(b);
    alerts.show("Again", "two\nlines", {}, [&](int b2) { answers.push_back(b2); });
  });
  EXPECT_TRUE(answers.empty()) << "never answered inside show";
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"[alert] Warning: This device does not have a camera. [OK]"});
  alerts.pump();
  EXPECT_EQ(answers, std::vector<int>{1});
  alerts.pump();
  // Buttons count from 1, and an alert shown without buttons answers 0. The line break in its
  // message is logged as a space, which keeps each alert on one line.
  EXPECT_EQ(answers, (std::vector<int>{1, 0}));
  EXPECT_EQ(log.lines.back(), "[alert] Again: two lines");
}

TEST(UsageLog, OneJsonObjectPerLine) {
  fs::path dir = fs::path(FABULA_TEST_OUT) / "usage";
  // Exactly two lines are expected below, so nothing from an earlier run may remain.
  fs::remove_all(dir);
  fs::create_directories(dir);
  engine::UsageLog usage((dir / "events.jsonl").string());
  usage.logEvent("open_app", nullptr);
  // Called between the two events on purpose: the first line must carry no key, the second must.
  usage.start("UA-key");
  // The line break has to be escaped, or getline would cut the object in two. The other value is
  // not valid UTF-8, and the line holding it must still parse.
  std::map<std::string, std::string> params = {{"bannerId", "tale \"2\"\n"},
                                               {"bad", std::string("\xff\xfe")}};
  usage.logEvent("click_banner", &params);
  std::ifstream in(dir / "events.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "open_app");
  EXPECT_FALSE(lines[0].contains("params"));
  EXPECT_FALSE(lines[0].contains("key"));
  EXPECT_EQ(lines[1]["params"]["bannerId"], "tale \"2\"\n");
  EXPECT_EQ(lines[1]["key"], "UA-key");
  EXPECT_EQ(lines[1]["time"].get<std::string>().size(), 20u);
}

TEST(UsageLog, AnUnwritableFileIsReportedOnce) {
  engine::UsageLog usage("/nonexistent-dir/events.jsonl");
  LogCapture log;
  for (int i = 0; i < 5; ++i) usage.logEvent("open_app");
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(UsageLog, DefaultsToTheDocumentsFolder) {
  fs::path docs = fs::path(FABULA_TEST_OUT) / "usage-docs";
  // Removed and not made again here, so the file check at the end also shows that the folder gets
  // created.
  fs::remove_all(docs);
  // folders() is shared by the whole process, so the old folder is put back at the end.
  std::string old = engine::folders().documentsDir();
  engine::folders().setDocumentsDir(docs.string());
  engine::UsageLog usage;
  usage.logEvent("parents_area");
  EXPECT_EQ(usage.path(), (docs / "events.jsonl").string());
  EXPECT_TRUE(engine::fileExists(usage.path()));
  engine::folders().setDocumentsDir(old);
}

}  // namespace
