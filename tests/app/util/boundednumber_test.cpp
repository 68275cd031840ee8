// The one bounded reader of numbers from files: values inside the range pass, missing and
// non-numbers stay silent, and every extreme form gives the default with one line naming
// the file, the attribute and the value.
#include "app/util/boundednumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

// Collects log lines for as long as it lives. Tests create it inside a scope or a loop, so each
// case starts with an empty list and the sink is removed even when an assertion returns early.
struct Lines {
  Lines() {
    engine::setLogSink([this](std::string_view l) { all.emplace_back(l); });
  }
  ~Lines() { engine::setLogSink({}); }
  std::vector<std::string> all;
};

// 300 hexadecimal digits make about 2^1200, beyond the largest double of about 2^1024, so adding
// up the digits without a check would end in infinity.
const std::string kHugeHex = "0x" + std::string(300, 'F');

TEST(BoundedNumber, ExtremeValuesGiveNothingAndOneLine) {
  constexpr engine::NumberRange range{0, 1000};
  // The upper bound belongs to the range: 1000 passes and 1000.001 does not. Text that is no
  // number, including "nan" and "inf", is silent, whereas a number that is too large gives a line
  // even if a double cannot hold it, as with 1e400.
  struct Case {
    std::string text;
    std::optional<double> want;
    size_t lines;
  } cases[] = {
      {"12", 12, 0},
      {" 0.5 ", 0.5, 0},
      {"0x10", 16, 0},
      {"1000", 1000, 0},
      {"", std::nullopt, 0},
      {"abc", std::nullopt, 0},
      {"nan", std::nullopt, 0},
      {"inf", std::nullopt, 0},
      {"1e300", std::nullopt, 1},
      {"-1e300", std::nullopt, 1},
      {"2E22", std::nullopt, 1},
      {"3e9", std::nullopt, 1},
      {"-0.5", std::nullopt, 1},
      {"1000.001", std::nullopt, 1},
      {"18446744073709551617", std::nullopt, 1},
      {"1e400", std::nullopt, 1},
      {kHugeHex, std::nullopt, 1},
      {"-" + kHugeHex, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    Lines lines;
    // The file name is not an argument of boundedNumber; it comes from the ReadingFile object
    // alive at the time of the call.
    const fabula::ReadingFile reading("layout4x4.xml");
    EXPECT_EQ(fabula::boundedNumber(c.text, range, "@rows"), c.want) << c.text;
    ASSERT_EQ(lines.all.size(), c.lines) << c.text;
    if (c.lines) {
      EXPECT_NE(lines.all[0].find("layout4x4.xml"), std::string::npos) << lines.all[0];
      EXPECT_NE(lines.all[0].find("@rows"), std::string::npos) << lines.all[0];
      // Only the first ten characters are looked for, since a long value is shortened in the
      // message.
      EXPECT_NE(lines.all[0].find(c.text.substr(0, 10)), std::string::npos) << lines.all[0];
      EXPECT_LT(lines.all[0].size(), 200u) << "a long value is cut short in the line";
    }
  }
}

TEST(BoundedNumber, HexadecimalOfAnyLengthIsNeverInfinity) {
  EXPECT_EQ(fabula::toNumber(kHugeHex), std::nullopt);
  // Sixteen F digits are 2^64 - 1, which a double rounds to 2^64; the literal on the right rounds
  // the same way, so exact comparison works.
  EXPECT_EQ(fabula::toNumber("0xFFFFFFFFFFFFFFFF"), 18446744073709551615.0);
}

TEST(BoundedNumber, AttributesUseTheirNamedRangeAndTheInnermostFile) {
  auto doc = fabula::XMLParser().ParseXmlText(
      R"(<item left="-20" width="-5" alpha="0.5" fontsize="1e300"/>)");
  ASSERT_TRUE(doc);
  const fabula::XmlNode& item = *doc.document->first("item");
  Lines lines;
  const fabula::ReadingFile outer("book.xml");
  {
    const fabula::ReadingFile inner("scene 3");
    // Each attribute has its own range: left may be negative, but width may not. The absent top
    // gives nothing and no line.
    EXPECT_EQ(fabula::boundedAttr(item, "@left"), -20);
    EXPECT_EQ(fabula::boundedAttr(item, "@alpha"), 0.5);
    EXPECT_EQ(fabula::boundedAttr(item, "@width"), std::nullopt);
    EXPECT_EQ(fabula::boundedAttr(item, "@top"), std::nullopt);
  }
  // The inner object is gone here, so messages name book.xml again.
  EXPECT_EQ(fabula::boundedAttr(item, "@fontsize"), std::nullopt);
  ASSERT_EQ(lines.all.size(), 2u);
  EXPECT_NE(lines.all[0].find("scene 3"), std::string::npos) << lines.all[0];
  EXPECT_NE(lines.all[1].find("book.xml"), std::string::npos) << lines.all[1];
}

}  // namespace
