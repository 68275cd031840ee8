// Paragraphs with sentences: the same lines as a plain text object, where each line's
// characters come from, the sentence under a point, refused ranges, and each sentence drawn
// in its own colours on the software renderer.
#include "engine/display/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/display/shapes.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "support/logcapture.h"

using namespace engine;

namespace {

// Ranges are byte offsets with the end left out: the three sentences are 0 to 14, 15 to 43 and 44
// to 55. The refused ranges further down are written against these numbers, so a change here must
// be carried over there.
const std::string kTale = "Chispa yawned. The sun rose over the hills. Birds sang.";

// The resource folder is shared state and is restored after each test. The pixel scale of 1 is set
// each time and left that way.
class ParagraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = folders().resourceDir();
    folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    textures().setPixelScale(1);
  }
  void TearDown() override { folders().setResourceDir(saved); }
  std::string saved;
};

// The byte ranges of the sentences of kTale.
std::vector<Paragraph::Range> taleSentences() {
  // Each sentence occurs once in the text, so the first match is the right one.
  std::vector<Paragraph::Range> out;
  for (const char* s : {"Chispa yawned.", "The sun rose over the hills.", "Birds sang."}) {
    const size_t at = kTale.find(s);
    out.emplace_back(at, at + std::string(s).size());
  }
  return out;
}

// The anchor in the top left corner lets the drawing test turn a sentence box into canvas pixels
// just by adding the paragraph's position.
ParagraphPtr tale(float width = 300) {
  auto p = Paragraph::create(kTale, "Andika", 30, width);
  p->setAnchor(0, 0);
  p->setSentences(taleSentences());
  return p;
}

Point centre(const Rect& r) { return {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2}; }

}  // namespace

TEST_F(ParagraphTest, WrapsAsAPlainTextAndTellsWhereEachLinesCharactersComeFrom) {
  const struct {
    std::string text;
    float width;
  } cases[] = {
      {kTale, 300},
      {kTale, 0},
      {"two  spaces  between   words and a tail ", 200},
      {"first line\r\nsecond\n\nafter an empty line", 250},
      {"Supercalifragilisticexpialidocious is long", 120},
      {"Él dijo: «¡Buenos días, Chispa!» y sonrió.", 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = Paragraph::create(c.text, "Andika", 30, c.width);
    auto plain = Text::create(c.text, "Andika", 30, c.width);
    ASSERT_EQ(p->lines(), plain->lines());
    EXPECT_FLOAT_EQ(p->height(), plain->height());
    // This has to stop the test on failure, because the loop below indexes the runs by line
    // number.
    ASSERT_EQ(p->lineRuns().size(), p->lines().size());
    for (size_t i = 0; i < p->lines().size(); ++i) {
      std::string rebuilt;
      // A line is its runs joined by single spaces. If "two" comes from byte 0 of the text and
      // "spaces" from byte 5, the second run starts at byte 4 of the line. Offsets count bytes, so
      // an accented letter in UTF-8 moves them by more than one.
      for (const auto& run : p->lineRuns()[i]) {
        if (!rebuilt.empty()) rebuilt += ' ';
        EXPECT_EQ(run.lineAt, rebuilt.size());
        rebuilt += c.text.substr(run.textAt, run.length);
      }
      EXPECT_EQ(rebuilt, p->lines()[i]);
    }
  }
}

TEST_F(ParagraphTest, FindsTheSentenceUnderAPoint) {
  auto p = tale();
  ASSERT_GE(p->lines().size(), 2u);
  ASSERT_EQ(p->sentenceCount(), 3u);
  for (size_t s = 0; s < 3; ++s) {
    // A sentence that wraps has more than one box, and the centre of each must lead back to the
    // same sentence.
    const auto boxes = p->sentenceBoxes(s);
    ASSERT_FALSE(boxes.empty()) << s;
    for (const Rect& b : boxes) {
      const Point c = centre(b);
      EXPECT_EQ(p->sentenceAt(c.x, c.y), s) << "sentence " << s << " at " << c.x << "," << c.y;
    }
  }
  // Between two sentences of a line, each owns the space out to halfway.
  const Rect first = p->sentenceBoxes(0).front(), second = p->sentenceBoxes(1).front();
  ASSERT_FLOAT_EQ(first.yMin, second.yMin) << "the first two sentences share the first line";
  const float y = centre(first).y, gap = second.xMin - first.xMax;
  // With a gap of more than 4, a point one unit from either sentence lies clearly on that
  // sentence's side of the middle.
  ASSERT_GT(gap, 4);
  EXPECT_EQ(p->sentenceAt(first.xMax + 1, y), 0u);
  EXPECT_EQ(p->sentenceAt(second.xMin - 1, y), 1u);
  // Off the lines there is none.
  EXPECT_FALSE(p->sentenceAt(-5, y));
  EXPECT_FALSE(p->sentenceAt(10, -5));
  EXPECT_FALSE(p->sentenceAt(10, p->height() + 5));
}

TEST_F(ParagraphTest, RefusesRangesThatDoNotFitTheText) {
  const std::vector<std::vector<Paragraph::Range>> bad = {
      {{0, 14}, {10, 20}},   // overlapping
      {{15, 43}, {0, 14}},   // out of order
      {{0, 14}, {44, 400}},  // past the end
      {{5, 5}},              // empty
  };
  for (const auto& ranges : bad) {
    LogCapture log;
    auto p = Paragraph::create(kTale, "Andika", 30, 300);
    p->setSentences(ranges);
    // One bad range refuses the whole list: in three of the cases {0, 14} would fit on its own,
    // yet no sentence is kept.
    EXPECT_EQ(p->sentenceCount(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(p->sentenceAt(10, 10));
  }
  // Ranges belong to the text they were given for.
  auto p = tale();
  // The new text is 22 bytes long, so old offsets such as 44 to 55 would point past its end.
  p->setText("Another text entirely.");
  EXPECT_EQ(p->sentenceCount(), 0u);
  EXPECT_FALSE(p->sentenceAt(10, 10));
}

namespace {

struct Pixel {
  int r, g, b;
};

// Draws a display tree without a window and keeps the pixels for counting. White paper fills the
// canvas, so ink and bands stand out from the background. The renderer may be null, so a test must
// check r before it calls draw.
class Canvas {
 public:
  Canvas() : r(Renderer::createHeadless(360, 240)) {
    root = Group::create();
    auto paper = Rectangle::create(360, 240);
    paper->setAnchor(0, 0);
    paper->setFillColor({1, 1, 1, 1});
    root->insert(paper);
  }
  void draw() {
    r->drawTree(*root);
    px = r->readPixels();
    // Makes sure there are exactly 360 * 240 entries, so that at stays within the buffer even if
    // fewer pixels were read back. Padded entries read as black.
    px.resize(360 * 240, 0);
  }
  // Pixels lie row by row with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
  // 0x00FF0000 is pure red. The position is not checked here; count clips its box to the canvas
  // first.
  Pixel at(int x, int y) const {
    const uint32_t v = px[y * 360 + x];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
  }
  // Pixels of a kind inside a box (content = pixels here).
  template <class F>
  int count(const Rect& b, F kind) const {
    int n = 0;
    for (int y = std::max(0, int(b.yMin)); y < std::min(240, int(b.yMax)); ++y)
      for (int x = std::max(0, int(b.xMin)); x < std::min(360, int(b.xMax)); ++x)
        n += kind(at(x, y));
    return n;
  }
  std::unique_ptr<Renderer> r;
  GroupPtr root;
  std::vector<uint32_t> px;
};

// The limits leave wide gaps between the three kinds, so the blended pixels at glyph edges mostly
// match none of them and no pixel can match two.
bool inkBlack(Pixel p) { return p.r < 80 && p.g < 80 && p.b < 80; }
bool inkRed(Pixel p) { return p.r > 150 && p.g < 80 && p.b < 80; }
bool bandBlue(Pixel p) { return p.b > 200 && p.r < 120 && p.g < 120; }

Rect moved(Rect b, float dx, float dy) {
  return {b.xMin + dx, b.yMin + dy, b.xMax + dx, b.yMax + dy};
}

}  // namespace

TEST_F(ParagraphTest, DrawsEachSentenceInItsOwnColoursAndPlainlyWhenNoneHasAny) {
  Canvas canvas;
  ASSERT_TRUE(canvas.r);
  auto p = tale();
  p->setColor({0, 0, 0, 1});
  p->setPosition(20, 20);
  canvas.root->insert(p);

  // Plain, a paragraph draws the pixels a text object draws.
  canvas.draw();
  // Kept as the reference for both later comparisons: the plain text object, and the paragraph
  // after its styles are cleared.
  const std::vector<uint32_t> plainParagraph = canvas.px;
  // The local pointer keeps the paragraph alive while it is off the canvas, so it can be inserted
  // again with its sentences and colour intact.
  p->removeSelf();
  auto text = Text::create(kTale, "Andika", 30, 300);
  text->setAnchor(0, 0);
  text->setColor({0, 0, 0, 1});
  text->setPosition(20, 20);
  canvas.root->insert(text);
  canvas.draw();
  EXPECT_TRUE(canvas.px == plainParagraph);
  text->removeSelf();
  canvas.root->insert(p);

  // The first colour is the ink and the second the band behind it: red on blue for the middle
  // sentence.
  p->setSentenceStyle(1, {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}});
  canvas.draw();
  for (size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    int black = 0, red = 0, blue = 0;
    for (const Rect& local : p->sentenceBoxes(s)) {
      // A band reaches a pixel into the lines above and below, so that bands meet.
      const Rect b = moved({local.xMin, local.yMin + 1, local.xMax, local.yMax - 1}, 20, 20);
      black += canvas.count(b, inkBlack);
      red += canvas.count(b, inkRed);
      blue += canvas.count(b, bandBlue);
    }
    // Sentences 0 and 2 must show black ink and nothing red or blue; sentence 1 must show the
    // reverse.
    EXPECT_EQ(black > 0, s != 1) << "black " << black;
    EXPECT_EQ(red > 0, s == 1) << "red " << red;
    EXPECT_EQ(blue > 0, s == 1) << "blue " << blue;
  }

  // Clearing the styles has to bring back the exact plain pixels, with no trace of the band or the
  // red ink.
  p->clearSentenceStyles();
  canvas.draw();
  EXPECT_TRUE(canvas.px == plainParagraph) << "plain again";
}
