// Text fields: UTF-8 typing and deleting by character, bad bytes, the editing event's record,
// password display, the placeholder, Enter, the input method's composition, one focus at a time
// and the end of editing on a touch elsewhere, clipping of long text.
#include "engine/widget/textfield.h"

#include "widgettest.h"

using namespace engine;
using namespace widgettest;

namespace {
// Fields 200 × 40 centred at (200, 100) and (200, 200).
class TextFieldTest : public WidgetTest {
 protected:
  // Every field made here writes to the same events list, so a test can check the order of events
  // across two fields. A plain line reads "a:began []"; an editing line adds start, deleted count
  // and new text, as in "a:editing 3-1+ [añ€]". The bracketed text is the field's content after
  // the edit.
  TextFieldPtr makeField(const std::string& tag, float y = 100) {
    auto f = TextField::create(200, 40);
    f->setPosition(200, y);
    f->setFontSize(20);
    f->setListener([this, tag](const TextFieldEvent& e) {
      std::string line = tag + ":" + textFieldPhaseName(e.phase);
      if (e.phase == TextFieldPhase::Editing)
        line += " " + std::to_string(e.startPosition) + "-" + std::to_string(e.numDeleted) + "+" +
                e.newCharacters;
      line += " [" + e.text + "]";
      events.push_back(line);
    });
    root->insert(f);
    return f;
  }
  // The frame between down and up keeps press and release apart in time; the last one lets the
  // release take effect before the test goes on.
  void tap(float x, float y) {
    down(x, y);
    frames();
    up(x, y);
    frames();
  }
  // The focus is static and would outlast the test, so it is let go while the runtime and the
  // events list the listeners write to still exist.
  void TearDown() override {
    TextField::setKeyboardFocus(nullptr);
    WidgetTest::TearDown();
  }
  std::vector<std::string> events;
};
}  // namespace

TEST_F(TextFieldTest, TypesUtf8AndDeletesWholeCharacters) {
  auto f = makeField("a");
  tap(200, 100);
  ASSERT_TRUE(f->hasFocus());
  EXPECT_TRUE(input().text("añ"));
  input().text("€");
  input().text("\xF0\x9F\x98\x80");  // U+1F600, four bytes
  EXPECT_EQ(f->text(), "añ€\xF0\x9F\x98\x80");
  // The caret counts characters, not bytes: the text is 1 + 2 + 3 + 4 = 10 bytes long but four
  // characters.
  EXPECT_EQ(f->caret(), 4);
  EXPECT_TRUE(input().key("backspace"));
  EXPECT_EQ(f->text(), "añ€");
  input().key("backspace");
  EXPECT_EQ(f->text(), "añ");
  // Home puts the caret at 0 and right at 1, so delete takes the character after it, recorded as
  // 1-1. The caret stays at 1, and the next backspace removes the "a" as 0-1.
  input().key("home");
  input().key("right");
  input().key("delete");  // the two-byte ñ
  EXPECT_EQ(f->text(), "a");
  input().key("backspace");
  input().key("backspace");  // nothing left: no event
  EXPECT_EQ(f->text(), "");
  EXPECT_EQ(events,
            (std::vector<std::string>{
                "a:began []", "a:editing 0-0+añ [añ]", "a:editing 2-0+€ [añ€]",
                "a:editing 3-0+\xF0\x9F\x98\x80 [añ€\xF0\x9F\x98\x80]", "a:editing 3-1+ [añ€]",
                "a:editing 2-1+ [añ]", "a:editing 1-1+ [a]", "a:editing 0-1+ []"}));
}

TEST_F(TextFieldTest, BytesThatAreNotUtf8AreDroppedWithOneLine) {
  struct Case {
    const char* name;
    std::string typed, kept;
    // Log lines expected for one text() call: one even when several bytes are dropped, none when a
    // character is merely replaced.
    size_t consoleLines;
  } cases[] = {
      {"stray continuation", "a\x80z", "az", 1},        {"cut sequence", "ok\xE2\x82", "ok", 1},
      {"overlong slash", "\xC0\xAF!", "!", 1},          {"surrogate", "\xED\xA0\x80x", "x", 1},
      {"line break becomes a space", "a\nb", "a b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = makeField("f");
    TextField::setKeyboardFocus(f);
    // Only what the typing itself logs may count, not lines from creating or focusing the field or
    // from earlier cases.
    lines.clear();
    input().text(c.typed);
    EXPECT_EQ(f->text(), c.kept);
    EXPECT_EQ(lines.size(), c.consoleLines);
    f->removeSelf();
  }
}

TEST_F(TextFieldTest, PasswordShowsBulletsAndThePlaceholderShowsInClear) {
  auto f = makeField("p");
  f->setPlaceholder("Contraseña");
  f->setSecure(true);
  EXPECT_TRUE(f->showsPlaceholder());
  EXPECT_EQ(f->displayedText(), "Contraseña");
  TextField::setKeyboardFocus(f);
  input().text("añ1");
  EXPECT_EQ(f->text(), "añ1");
  // One bullet (U+2022, three bytes) per character: "añ1" is four bytes but shows three.
  EXPECT_EQ(f->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  f->setSecure(false);
  EXPECT_EQ(f->displayedText(), "añ1");
}

TEST_F(TextFieldTest, EnterSubmitsAndTypingReplacesTheSelection) {
  auto f = makeField("s");
  TextField::setKeyboardFocus(f);
  // Setting text from code raises no event, which is why the expected list goes straight from
  // began to the replacement 0-4+x.
  f->setText("hola");
  f->setSelection(0, 4);
  input().text("x");
  EXPECT_EQ(f->text(), "x");
  EXPECT_TRUE(input().key("return"));
  input().key("keypad enter");
  EXPECT_EQ(events, (std::vector<std::string>{"s:began []", "s:editing 0-4+x [x]",
                                              "s:submitted [x]", "s:submitted [x]"}));
  EXPECT_FALSE(input().key("f5")) << "keys a field does not use go on to others";
}

TEST_F(TextFieldTest, CompositionShowsInPlaceUntilCommitted) {
  auto f = makeField("c");
  TextField::setKeyboardFocus(f);
  f->setText("ab");
  // An empty selection at 1 is a caret between "a" and "b", the place where the composition must
  // appear.
  f->setSelection(1, 1);
  input().editing("にほ", 2, 0);
  EXPECT_EQ(f->text(), "ab");
  EXPECT_EQ(f->displayedText(), "aにほb");
  EXPECT_TRUE(input().key("backspace"));  // the input method's own
  EXPECT_EQ(f->text(), "ab");
  // The composition is emptied before the commit, so the two characters go in once at 1 and leave
  // the caret at 1 + 2 = 3.
  input().editing("", 0, 0);
  input().text("日本");
  EXPECT_EQ(f->text(), "a日本b");
  EXPECT_EQ(f->composition(), "");
  EXPECT_EQ(f->caret(), 3);
}

TEST_F(TextFieldTest, OneFieldHasTheKeyboardAndATouchElsewhereEndsEditing) {
  auto a = makeField("a", 100);
  auto b = makeField("b", 200);
  EXPECT_FALSE(input().text("lost")) << "nothing is focused";
  tap(200, 100);
  input().text("1");
  // This point lies in the second field (x 100 to 300, y 180 to 220). The first field's ended must
  // come before the second one's began.
  tap(250, 200);
  input().text("2");
  EXPECT_EQ(a->text(), "1");
  EXPECT_EQ(b->text(), "2");
  tap(200, 350);  // empty space
  EXPECT_EQ(TextField::keyboardFocus(), nullptr);
  EXPECT_FALSE(input().text("3"));
  EXPECT_FALSE(input().key("backspace"));
  EXPECT_EQ(events, (std::vector<std::string>{"a:began []", "a:editing 0-0+1 [1]", "a:ended [1]",
                                              "b:began []", "b:editing 0-0+2 [2]", "b:ended [2]"}));
}

TEST_F(TextFieldTest, TapPlacesTheCaretBeforeBeganSoTheListenerCanSelect) {
  auto f = makeField("t");
  f->setText("abcdef");
  // Replaces the recording listener. Were began sent before the caret was placed, the tap would
  // collapse this selection.
  f->setListener([&](const TextFieldEvent& e) {
    if (e.phase == TextFieldPhase::Began) e.target->setSelection(0, 6);
  });
  tap(101, 100);  // the left edge
  EXPECT_EQ(f->selection(), std::make_pair(0, 6));
  // The field already has the focus, so no began comes and the listener does not select again.
  tap(101, 100);  // again, focused: the caret goes to the start
  EXPECT_EQ(f->selection(), std::make_pair(0, 0));
}

TEST_F(TextFieldTest, RemovedWhileFocusedItLetsTheKeyboardGo) {
  auto f = makeField("r");
  TextField::setKeyboardFocus(f);
  f->removeSelf();
  EXPECT_EQ(TextField::keyboardFocus(), nullptr);
  EXPECT_FALSE(input().text("x"));
  EXPECT_EQ(f->text(), "");
  TextField::setKeyboardFocus(f);  // a removed field cannot take it
  EXPECT_EQ(TextField::keyboardFocus(), nullptr);
}

TEST_F(TextFieldTest, LongTextStaysInsideTheFieldWithTheCaretInView) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(400, 200);
  ASSERT_TRUE(r);
  auto f = makeField("l");
  f->setTextColor({1, 1, 1, 1});
  TextField::setKeyboardFocus(f);
  // Sparse dots, then dense letters at the end, where the caret is.
  input().text(std::string(80, '.') + "WWWW");
  r->drawTree(*root);
  int insideInk = 0, outsideInk = 0;
  // The field covers x 100 to 299 and y 80 to 119, so ink in these rows outside those columns
  // means the clip failed.
  for (int y = 80; y < 120; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool ink = !isBlack(at(*r, x, y));
      (x >= 100 && x < 300 ? insideInk : outsideInk) += ink;
    }
  EXPECT_GT(insideInk, 100);
  EXPECT_EQ(outsideInk, 0);
  // Reads the pixels of the latest drawTree, so the tree must be drawn again after the caret moves
  // and before the second count.
  auto inkIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 80; y < 120; ++y)
      for (int x = x0; x < x1; ++x) n += !isBlack(at(*r, x, y));
    return n;
  };
  // The right-hand part of the field, stopping two pixels short of its edge. With the caret at the
  // end the wide letters fall here; after home only sparse dots do.
  const int endShown = inkIn(240, 298);
  input().key("home");
  r->drawTree(*root);
  const int startShown = inkIn(240, 298);
  EXPECT_GT(endShown, 3 * startShown) << "the letters at the end show while the caret is there";
}
