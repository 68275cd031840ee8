/*
 * Builds a small resource folder with its own font table and checks which file each font name
 * resolves to. A listed name gives its file; an unlisted name, an entry that leads out of the
 * fonts folder and an entry whose file is missing give a DejaVuSans fallback. The resource folder
 * is a setting shared with other code, so the old value is saved first and put back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/folders.h"
#include "engine/display/text.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;

// The table the content ships decides which file a description-file font name uses.
TEST(FontTable, ReadsTheShippedTableAndFallsBackForUnknownNames) {
  const fs::path root = fs::path(FABULA_TEST_OUT) / "fonttable";
  fs::create_directories(root / "resource/fonts");
  const std::string real = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  ASSERT_TRUE(fs::exists(real));
  fs::copy_file(real, root / "resource/fonts/Pretty.ttf", fs::copy_options::overwrite_existing);
  // The first entry ends in a carriage return and line feed, which must not become part of the
  // file name. The temporary stream closes with this statement, so the table is on disk before it
  // is read.
  std::ofstream(root / "resource/fonts/fonts.txt")
      << "# comment\nQuestrian=Pretty.ttf\r\nSystem=Pretty.ttf\nEvil=../../etc/passwd\n";
  const std::string saved = engine::folders().resourceDir();
  engine::folders().setResourceDir(root.string());

  engine::FontTable table;
  EXPECT_EQ(table.resolve("Questrian"), (root / "resource/fonts/Pretty.ttf").string());
  EXPECT_EQ(table.resolve(""), (root / "resource/fonts/Pretty.ttf").string());
  EXPECT_NE(table.resolve("Evil").find("DejaVuSans"), std::string::npos);
  EXPECT_NE(table.resolve("Unknown-Bold").find("DejaVuSans-Bold"), std::string::npos);
  table.map("Questrian", "Missing.ttf");
  // Capturing starts only here, so nothing logged by the lookups above enters the count of one.
  LogCapture log;
  EXPECT_NE(table.resolve("Questrian").find("DejaVuSans"), std::string::npos);
  // The line names the file that is missing, not only the font's name.
  EXPECT_EQ(log.lines.size(), 1u);
  if (!log.lines.empty())
    EXPECT_NE(log.lines[0].find((root / "resource/fonts/Missing.ttf").string()), std::string::npos)
        << log.lines[0];

  engine::folders().setResourceDir(saved);
}
