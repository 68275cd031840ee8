// Text-field item: the placeholder shown as text until typing, the byte limit, password
// mode, and the keyboard closing on submit.
#include "app/core/booksystem/sceneitems/textfielditem.h"

#include <gtest/gtest.h>

#include "../scenelayer/support.h"
#include "app/core/booksystem/scenelayer.h"
#include "engine/input/input.h"

using fabula::TextFieldItem;
using scenetest::element;

namespace {

// Typed text reaches whichever field holds the keyboard focus, so the tests work in steps: build
// an item, focus its field, send input, then take the focus away and look at what is left.
class TextFieldItemTest : public scenetest::SceneTest {
 protected:
  // Wraps one item in a layer, so the field goes through the layer's own building and placing. The
  // attrs text is added to the item's tag, and passing false for placeholder leaves out the
  // default element.
  std::shared_ptr<TextFieldItem> build(const std::string& attrs, bool placeholder = true) {
    const std::string xml =
        "<layer><item type=\"textfield\" id=\"answer\" left=\"480\" top=\"500\" width=\"400\" "
        "height=\"60\" font=\"Andika\" fontsize=\"30\" color=\"#203040\" " +
        attrs + ">" +
        (placeholder ? "<default><translation lang=\"en\">Your name</translation>"
                       "<translation lang=\"es\">Tu nombre</translation></default>"
                     : "") +
        "</item></layer>";
    layer.build(*element(xml), "s", nullptr, "", engine::Folder::Resource);
    // The layer holds just this one item, and its type is textfield, which is what makes the
    // unchecked cast hold.
    return std::static_pointer_cast<TextFieldItem>(layer.pItems.at(0));
  }
  // The focus goes first, while the field still exists, because losing it makes the item act on
  // its text. The layer follows, and the base fixture comes last.
  void TearDown() override {
    engine::TextField::setKeyboardFocus(nullptr);
    layer.destroy();
    SceneTest::TearDown();
  }
  // Sends one byte per input event, as separate key presses would. This suits ASCII only: a
  // character of several bytes would be torn apart, so the test with such characters calls the
  // input directly.
  static void type(const std::string& text) {
    for (char c : text) engine::input().text(std::string(1, c));
  }
  fabula::SceneLayer layer;
};

}  // namespace

TEST_F(TextFieldItemTest, FieldIsTheDisplayObjectAndShowsThePlaceholderAsText) {
  auto item = build("");
  EXPECT_EQ(item->pType, "textfield");
  ASSERT_TRUE(item->pField);
  // The field itself serves as the display object, with no group around it, so the layer's
  // position lands on the field.
  EXPECT_EQ(item->pDisplayGroup, item->pField);
  EXPECT_EQ(item->pWildCard, "Your name");
  EXPECT_EQ(item->pField->text(), "Your name");
  EXPECT_FALSE(item->pField->isSecure());
  EXPECT_FLOAT_EQ(item->pField->width(), 400);
  EXPECT_FLOAT_EQ(item->pField->x(), 480);  // the layer places it like any item
  EXPECT_FLOAT_EQ(item->pField->fontSize(), 30);
  // No maxchars was given, so this is the default limit.
  EXPECT_EQ(item->pMaxChars, 1000u);
  EXPECT_FALSE(item->pIsPassword);
}

TEST_F(TextFieldItemTest, PlaceholderClearsOnFocusAndReturnsWhenLeftBlank) {
  auto item = build("");
  engine::TextField::setKeyboardFocus(item->pField);
  EXPECT_EQ(item->pField->text(), "");
  type("   ");
  engine::TextField::setKeyboardFocus(nullptr);
  EXPECT_EQ(item->pField->text(), "Your name");  // only spaces counts as empty

  engine::TextField::setKeyboardFocus(item->pField);
  type("Lia");
  engine::TextField::setKeyboardFocus(nullptr);
  EXPECT_EQ(item->pField->text(), "Lia");
  // Coming back to a typed text selects it, so typing replaces it.
  engine::TextField::setKeyboardFocus(item->pField);
  EXPECT_EQ(item->pField->text(), "Lia");
  // The range 0 to 3 covers the three letters of "Lia". The "B" then replaces them and the "o" is
  // appended, giving "Bo" and not "LiaBo".
  EXPECT_EQ(item->pField->selection(), (std::pair<int, int>{0, 3}));
  type("Bo");
  EXPECT_EQ(item->pField->text(), "Bo");
}

TEST_F(TextFieldItemTest, TextIsCutToTheByteLimitWhileTyping) {
  // The placeholder "Your name" has nine characters, over the limit of four, but focusing clears
  // it before typing starts.
  auto item = build("maxchars=\"4\"");
  EXPECT_EQ(item->pMaxChars, 4u);
  engine::TextField::setKeyboardFocus(item->pField);
  type("12345");
  EXPECT_EQ(item->pField->text(), "1234");
  // Reaching the limit is normal and logs nothing. The streamed lines.front() is evaluated only
  // when the check fails, so it is not read from an empty list.
  EXPECT_TRUE(lines.empty()) << lines.front();

  // A character of several bytes that does not fit whole is left out, not split.
  auto other = std::make_shared<TextFieldItem>();
  // Built without a layer and without a default text, so the field starts out empty.
  other->build(
      "o",
      element(
          "<item type=\"textfield\" width=\"100\" height=\"40\" maxchars=\"4\" color=\"#000000\"/>",
          "item"),
      "", engine::Folder::Resource, nullptr);
  engine::TextField::setKeyboardFocus(other->pField);
  engine::input().text("ab");
  // Each "ñ" takes two bytes. "ab" plus the first makes exactly 4, while the second would make 6.
  engine::input().text("\xC3\xB1\xC3\xB1");  // "ññ"
  EXPECT_EQ(other->pField->text(), "ab\xC3\xB1");
  EXPECT_TRUE(lines.empty()) << lines.front();
  engine::TextField::setKeyboardFocus(nullptr);
  other->destroy();
}

TEST_F(TextFieldItemTest, PasswordFieldShowsItsPlaceholderInClearText) {
  auto item = build("ispassword=\"1\"");
  EXPECT_TRUE(item->pIsPassword);
  // Hiding follows what the field shows: the placeholder stays readable, and focusing turns hiding
  // on before the first key arrives.
  EXPECT_FALSE(item->pField->isSecure());
  engine::TextField::setKeyboardFocus(item->pField);
  EXPECT_TRUE(item->pField->isSecure());
  type("abc");
  // displayedText() is what appears on the screen, so the typed letters must not be found in it.
  EXPECT_EQ(item->pField->displayedText().find("abc"), std::string::npos);
  engine::TextField::setKeyboardFocus(nullptr);
  EXPECT_TRUE(item->pField->isSecure());  // a typed password stays hidden

  engine::TextField::setKeyboardFocus(item->pField);
  // Focusing again selected the three typed characters, so one backspace empties the field.
  // Leaving it blank brings back the placeholder, and with it the clear text.
  engine::input().key("backspace");  // the whole text was selected
  engine::TextField::setKeyboardFocus(nullptr);
  EXPECT_EQ(item->pField->text(), "Your name");
  EXPECT_FALSE(item->pField->isSecure());
}

TEST_F(TextFieldItemTest, PasswordWithoutPlaceholderHidesFromTheStart) {
  auto item = build("ispassword=\"1\"", false);
  EXPECT_EQ(item->pWildCard, "");
  // With no placeholder to read, there is no reason to start in clear text.
  EXPECT_TRUE(item->pField->isSecure());
  auto plain = std::make_shared<TextFieldItem>();
  plain->build("p",
               element("<item type=\"textfield\" ispassword=\"yes\" color=\"#000000\"/>", "item"),
               "", engine::Folder::Resource, nullptr);
  // The value "yes" does not switch password mode on, while "1" does in the tests above.
  EXPECT_FALSE(plain->pIsPassword);
  plain->destroy();
}

TEST_F(TextFieldItemTest, SubmitClosesTheKeyboard) {
  auto item = build("");
  engine::TextField::setKeyboardFocus(item->pField);
  type("Lia");
  EXPECT_TRUE(item->pField->hasFocus());
  // Return gives up the focus, which runs the same step as leaving the field: the text is not
  // blank, so it stays.
  engine::input().key("return");
  EXPECT_FALSE(item->pField->hasFocus());
  EXPECT_EQ(item->pField->text(), "Lia");
}

TEST_F(TextFieldItemTest, DestroyRemovesTheField) {
  auto item = build("");
  // A pointer of its own keeps the field object alive, so that it can still be asked after the
  // item has let go of it.
  auto field = item->pField;
  item->destroy();
  EXPECT_TRUE(field->isRemoved());
  EXPECT_FALSE(item->pDisplayGroup);
  item->onTextHandler(engine::TextFieldEvent{});  // harmless once destroyed
}

// A limit no count can hold (or a negative one) keeps the default limit, with one line.
TEST_F(TextFieldItemTest, ExtremeByteLimitsKeepTheDefaultWithOneLine) {
  // 1e300 and the long hex number exceed 64 bits, 1e10 exceeds 32 bits (4294967295), and -3 is
  // below zero. C++ leaves converting an out-of-range floating-point value to an integer
  // undefined, so the range matters before any conversion.
  for (const char* attr : {"maxchars=\"1e300\"", "maxchars=\"-3\"", "maxchars=\"1e10\"",
                           "maxchars=\"0xFFFFFFFFFFFFFFFFFFFF\""}) {
    // Emptied on each round, so the count below covers this one build.
    lines.clear();
    auto item = std::make_shared<TextFieldItem>();
    item->build("f",
                element("<item type=\"textfield\" width=\"100\" height=\"40\" color=\"#000000\" " +
                            std::string(attr) + "/>",
                        "item"),
                "", engine::Folder::Resource, nullptr);
    EXPECT_EQ(item->pMaxChars, 1000u) << attr;
    EXPECT_EQ(lines.size(), 1u) << attr;
  }
}
