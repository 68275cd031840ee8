// XML reader and writer: child groups, attributes, text joining, decoding order, the three
// nesting failures, serialisation and file round trips.
#include "app/util/xmlparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/core/log.h"

using fabula::XmlNode;
using fabula::XmlNodePtr;
using fabula::XMLParser;

namespace {

XmlNodePtr parse(std::string_view text) {
  auto r = XMLParser::newParser().ParseXmlText(text);
  EXPECT_TRUE(r) << r.error;
  return r.document;
}

std::vector<std::string> names(const fabula::XmlGroup& g) {
  std::vector<std::string> out;
  for (const auto& n : g) out.push_back(n->attr("@id").value_or("?"));
  return out;
}

TEST(XmlParser, ChildGroupIsNothingOneOrAllInDocumentOrder) {
  auto doc = parse("<a><b id=\"1\"/><c id=\"x\"/><b id=\"2\"></b><b id=\"3\"/></a>");
  XmlNode* a = doc->first("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->child("zzz").empty());
  EXPECT_EQ(a->first("zzz"), nullptr);
  EXPECT_EQ(names((*a)["c"]), std::vector<std::string>{"x"});
  EXPECT_EQ(names((*a)["b"]), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(a->numChildren(), 4u);
  EXPECT_EQ(a->children()[1]->name(), "c");  // children keep document order across names
}

TEST(XmlParser, TextIsJoinedAroundChildrenAndNeverTrimmed) {
  auto doc = parse("<r><a>one<b/>two</a><w>\n  <b/>\n</w><s> x </s></r>");
  XmlNode* r = doc->first("r");
  EXPECT_EQ(r->first("a")->value(), "onetwo");
  EXPECT_FALSE(r->first("w")->value().has_value());
  EXPECT_EQ(r->first("s")->value(), " x ");
  EXPECT_FALSE(r->value().has_value());
}

TEST(XmlParser, RepeatedAttributeKeepsEveryValueAndEntry) {
  auto doc = parse("<a k=\"1\" j='2' k=\"3\"/>");
  XmlNode* a = doc->first("a");
  EXPECT_EQ(a->attrValues("@k"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(a->attr("@k"), "1");
  ASSERT_EQ(a->numProperties(), 3u);
  EXPECT_EQ(a->properties()[0].name, "k");
  EXPECT_EQ(a->properties()[1].name, "j");
  EXPECT_EQ(a->properties()[2].name, "k");
}

TEST(XmlParser, AttributeScanning) {
  struct Case {
    const char* args;
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {R"( t='say "hi"')", "@t", "say \"hi\""},
      {R"( t="it's")", "@t", "it's"},
      {R"( t = "1")", "@t", std::nullopt},  // spaces around "=" are not read
      {R"( t ="1")", "@t", std::nullopt},
      {R"( data-id="7")", "@id", "7"},  // the letters after the hyphen name it
      {R"( data-id="7")", "@data", std::nullopt},
      {R"( t="a &amp; b")", "t", "a & b"},  // values are decoded; "@" is optional here
      {R"( t="x)", "@t", std::nullopt},     // no closing quote
      {R"( t="")", "@t", ""},
  };
  for (const auto& c : cases) {
    auto doc = parse(std::string("<e") + c.args + "/>");
    XmlNode* e = doc->first("e");
    ASSERT_NE(e, nullptr) << c.args;
    EXPECT_EQ(e->attr(c.key), c.want) << c.args;
  }
  // A ">" inside a value ends the tag early; the rest becomes text.
  auto doc = parse("<e t=\"a>b\"></e>");
  EXPECT_FALSE(doc->first("e")->hasAttr("t"));
  EXPECT_EQ(doc->first("e")->value(), "b\">");
}

TEST(XmlParser, NumbersInTexts) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"12", 12},
      {"-3.5", -3.5},
      {" 7 ", 7},
      {"+2", 2},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"2.5E-1", 0.25},
      {"0x1A", 26},
      {"-0X10", -16},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"12px", std::nullopt},
      {"1,5", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"0x", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fabula::toNumber(c.text), c.want) << '"' << c.text << '"';
  auto doc = parse("<e x=\"-105\" y=\"abc\"/>");
  EXPECT_EQ(doc->first("e")->attrNumber("@x"), -105);
  EXPECT_FALSE(doc->first("e")->attrNumber("@y"));
  EXPECT_FALSE(doc->first("e")->attrNumber("@z"));
}

TEST(XmlParser, DecodingOrder) {
  XMLParser p;
  struct Case {
    const char* in;
    std::string want;
  } cases[] = {
      {"&amp;lt;", "&lt;"},       // "&amp;" is decoded last
      {"&#38;lt;", "<"},          // numeric references are decoded first
      {"&#x26;#x41;", "&#x41;"},  // a pass never rescans its own output...
      {"&#x26;#65;", "A"},        // ...but the next pass reads it
      {"&#x41;&#66;&quot;&apos;&gt;&lt;&amp;", "AB\"'><&"},
      {"&#X41; &#x; &#12a; & ;", "&#X41; &#x; &#12a; & ;"},
      {"caf&#xE9;", std::string("caf\xE9")},  // up to 255: one byte
      {"&#0;", std::string(1, '\0')},
      {"&#x20AC; &#8364;", "\xE2\x82\xAC \xE2\x82\xAC"},  // above 255: the character in UTF-8
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x110000; &#xD800; &#99999999999999999999;",
       "&#x110000; &#xD800; &#99999999999999999999;"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.FromXmlString(c.in), c.want) << c.in;
}

TEST(XmlParser, Encoding) {
  XMLParser p;
  EXPECT_EQ(p.ToXmlString("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(p.ToXmlString("x\ny\tz \x01"), "x&#xA;y\tz &#x1;");
  EXPECT_EQ(p.ToXmlString("caf\xC3\xA9"), "caf&#xC3;&#xA9;");
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(p.FromXmlString(p.ToXmlString(all)), all);
}

TEST(XmlParser, PassesOverDeclarationsCommentsAndTrailingText) {
  auto doc = parse(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<a/>\n<!-- note -->\n<b>in<!-- c "
      "-->side</b>\ntrailing text");
  ASSERT_EQ(doc->numChildren(), 2u);
  EXPECT_EQ(doc->children()[0]->name(), "a");
  EXPECT_EQ(doc->children()[1]->name(), "b");
  EXPECT_EQ(doc->first("b")->value(), "in<!-- c -->side");
  // Text between top-level elements gathers in the document node.
  EXPECT_EQ(doc->value(), "<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n\n<!-- note -->\n");
  // A CDATA marker is text too; its inner markup is still scanned.
  auto cdata = parse("<a><![CDATA[x]]></a>");
  EXPECT_EQ(cdata->first("a")->value(), "<![CDATA[x]]>");
}

TEST(XmlParser, SelfClosingAndClosingTagForms) {
  auto doc = parse("<a><b/><c x=\"1\"/></a>");
  EXPECT_EQ(doc->first("a")->numChildren(), 2u);
  // "<d/ >" is an opening tag, so the next closing tag meets it.
  auto r = XMLParser().ParseXmlText("<a><d/ ></a>");
  EXPECT_EQ(r.error, "XmlParser: trying to close d with a");
  // "</b/>" counts as self-closing, which is tested before closing.
  auto doc2 = parse("<a></b/></a>");
  EXPECT_EQ(doc2->first("a")->numChildren(), 1u);
}

TEST(XmlParser, NestingFailures) {
  struct Case {
    const char* in;
    const char* message;
  } cases[] = {
      {"</b>", "XmlParser: nothing to close with b"},
      {"<a></a></a>", "XmlParser: nothing to close with a"},
      {"<a></b>", "XmlParser: trying to close a with b"},
      {"<a><b></a>", "XmlParser: trying to close b with a"},
      {"<a><b>text", "XmlParser: unclosed b"},
      {"<a><b", "XmlParser: unclosed a"},  // "<b" without ">" is no tag
  };
  for (const auto& c : cases) {
    auto r = XMLParser().ParseXmlText(c.in);
    EXPECT_FALSE(r) << c.in;
    EXPECT_EQ(r.document, nullptr);
    EXPECT_EQ(r.error, c.message) << c.in;
  }
}

TEST(XmlParser, VeryDeepDocumentIsFreedWithoutExhaustingTheStack) {
  const int depth = 300000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  auto r = XMLParser().ParseXmlText(text);
  ASSERT_TRUE(r);
  XmlNodePtr kept = r.document->first("a")->children()[0];  // a subtree someone still holds
  r.document.reset();
  EXPECT_EQ(kept->numChildren(), 1u);
  EXPECT_EQ(kept->children()[0]->name(), "a");
}

// Outside input (the banner feed) can be large and odd. Each case below took minutes or
// crashed before the reader was made linear; the results are checked, not the time.
TEST(XmlParser, LongRunsInsideATagAreScannedOnce) {
  const std::string run(1 << 20, 'a');
  struct Case {
    std::string args;
    std::vector<std::pair<std::string, std::string>> want;
  } cases[] = {
      {" " + run, {}},
      {" " + run + " k=\"1\"", {{"k", "1"}}},
      {" " + run + "=x k='2'", {{"k", "2"}}},
      // An unclosed quote before a long value, then an attribute in the other quote.
      {" t=\"" + run + " k='3'", {{"k", "3"}}},
      {" t='" + run + " k=\"4\"", {{"k", "4"}}},
      // A long name whose quote never closes, before a long stretch without that quote.
      {" " + run + "=\"" + std::string(1 << 20, ' ') + " k='5'", {{"k", "5"}}},
  };
  for (const auto& c : cases) {
    auto doc = parse("<e" + c.args + "/>");
    XmlNode* e = doc->first("e");
    ASSERT_NE(e, nullptr);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& p : e->properties()) got.emplace_back(p.name, e->attr(p.name).value_or("?"));
    EXPECT_EQ(got, c.want) << c.args.substr(0, 40);
  }
}

TEST(XmlParser, ManyTextPiecesJoinIntoOneValue) {
  const int pieces = 400000;  // about 2 MB of text
  std::string text = "<r>";
  for (int i = 0; i < pieces; ++i) text += "x<b/>";
  text += "y</r>";
  auto doc = parse(text);
  XmlNode* r = doc->first("r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value(), std::string(pieces, 'x') + "y");
  EXPECT_EQ(r->numChildren(), static_cast<std::size_t>(pieces));
}

TEST(XmlParser, VeryDeepDocumentIsWrittenWithoutExhaustingTheStack) {
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  auto doc = parse(text);
  XMLParser p;
  const std::string written = p.toString(*doc->first("a"));
  // One tab per level up to 64; below that the lines keep 64 tabs.
  auto tabs = [](int d) { return std::string(static_cast<std::size_t>(std::min(d, 64)), '\t'); };
  std::string want = std::string(XMLParser::kHeaderLine) + "\n";
  for (int d = 0; d < depth - 1; ++d) want += tabs(d) + "<a>\n";
  want += tabs(depth - 1) + "<a />\n";
  for (int d = depth - 2; d >= 0; --d) want += tabs(d) + "</a>\n";
  EXPECT_TRUE(written == want) << "sizes " << written.size() << " and " << want.size();
  // It reads back as the same tree.
  auto again = parse(written);
  EXPECT_TRUE(p.toString(*again->first("a")) == written);
}

TEST(XmlParser, ToStringLayout) {
  XMLParser p;
  auto config = XMLParser::newNode("config");
  auto lang = XMLParser::newNode("language");
  lang->setValue("es");
  auto music = XMLParser::newNode("music");
  music->setValue("true");
  config->addChild(lang);
  config->addChild(music);
  EXPECT_EQ(
      p.toString(*config),
      "<?xml "
      "version=\"1.0\"?>\n<config>\n\t<language>es</language>\n\t<music>true</music>\n</config>\n");

  auto item = XMLParser::newNode("item");
  item->addProperty("id", "7");
  EXPECT_EQ(p.toString(*item, ""), "<item id=\"7\" />\n");
  EXPECT_EQ(p.toString(*XMLParser::newNode("e"), "x", 2), "x\t\t<e />\n");

  // A value wins over children; the children are not written.
  auto both = XMLParser::newNode("b");
  both->setValue("t");
  both->addChild(XMLParser::newNode("c"));
  EXPECT_EQ(p.toString(*both, ""), "<b>t</b>\n");
}

// Found by fuzzing: a value of white space only (written as references) was written raw
// and then read back as no value at all.
TEST(XmlParser, ValueOfWhiteSpaceOnlyReadsBack) {
  XMLParser p;
  for (const char* src : {"<doc>&#10;</doc>", "<doc>&#32;&#9;</doc>", "<doc> x </doc>"}) {
    auto doc = parse(src);
    ASSERT_TRUE(doc->first("doc")->value()) << src;
    std::string text = p.toString(*doc->first("doc"));
    auto again = parse(text);
    ASSERT_NE(again->first("doc"), nullptr) << text;
    EXPECT_EQ(again->first("doc")->value(), doc->first("doc")->value()) << text;
    EXPECT_EQ(p.toString(*again->first("doc")), text);
  }
}

TEST(XmlParser, ToStringReadsBackTheSameTree) {
  XMLParser p;
  const char* src =
      "<r a=\"1\" b='x \"q\" &amp; &lt;y&gt;' a=\"2\"><t>a &amp;lt; b &amp; c</t><e/></r>";
  auto doc = parse(src);
  std::string text = p.toString(*doc->first("r"));
  auto again = parse(text);
  XmlNode* r = again->first("r");
  ASSERT_NE(r, nullptr) << text;
  EXPECT_EQ(r->attrValues("a"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(r->attr("b"), "x \"q\" & <y>");
  EXPECT_EQ(r->childValue("t"), "a &lt; b & c");
  EXPECT_EQ(p.toString(*r), text);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\"?>\n<r a=\"1\" b=\"x &quot;q&quot; &amp; &lt;y&gt;\" a=\"2\">\n"
            "\t<t>a &amp;lt; b &amp; c</t>\n\t<e />\n</r>\n");
}

class XmlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test: ctest runs the tests of this fixture in parallel processes.
    dir = std::string(FABULA_TEST_OUT) + "/xmlfiles-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/tests/app/util/fixtures");
    engine::folders().setDocumentsDir(dir);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { engine::setLogSink({}); }
  std::string dir;
  std::vector<std::string> lines;
};

TEST_F(XmlFiles, LoadFromResourcesAndSaveToDocuments) {
  XMLParser p;
  auto doc = p.loadFile("sample.xml");
  ASSERT_NE(doc, nullptr);
  XmlNode* scene = doc->first("scene");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->child("item").size(), 2u);
  p.saveXMLToFile(*scene, "copy.xml");
  auto copy = p.loadFile("copy.xml", engine::Folder::Documents);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(p.toString(*copy->first("scene")), p.toString(*scene));
  EXPECT_TRUE(lines.empty());
}

TEST_F(XmlFiles, FailuresPrintOneLineAndGiveNothing) {
  XMLParser p;
  EXPECT_EQ(p.loadFile("missing.xml"), nullptr);
  EXPECT_EQ(p.loadFile("broken.xml"), nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("missing.xml: No such file or directory"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "XmlParser: trying to close item with scene");
  EXPECT_FALSE(p.saveFile("x", "no/such/folder/file.xml"));
  EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
