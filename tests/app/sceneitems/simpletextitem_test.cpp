// Simple text item: defaults, line-break markers, the drop shadow, colour changes, and the
// alignment point that stays put while the text changes.
#include "app/core/booksystem/sceneitems/simpletextitem.h"

#include <gtest/gtest.h>

#include "../scenelayer/support.h"
#include "app/core/booksystem/scenelayer.h"

using fabula::SimpleTextItem;
using scenetest::element;

namespace {

class SimpleTextItemTest : public scenetest::SceneTest {
 protected:
  // Spanish comes first in the markup, so getting the English text shows that the translation is
  // chosen by language and not by order. The text is pasted into the XML as it is and must be
  // valid there.
  std::shared_ptr<SimpleTextItem> make(const std::string& attrs,
                                       const std::string& text = "Hello") {
    auto item = std::make_shared<SimpleTextItem>();
    item->build("t",
                element("<item type=\"simpletext\" id=\"t\" " + attrs +
                            "><translation lang=\"es\">Hola</translation>"
                            "<translation lang=\"en\">" +
                            text + "</translation></item>",
                        "item"),
                "", engine::Folder::Resource, nullptr);
    return item;
  }
};

// Alpha is left out of the comparison; the shadow's is checked separately.
void expectColour(const engine::Color& c, float r, float g, float b) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
}

}  // namespace

TEST_F(SimpleTextItemTest, DefaultsWhiteSizeFourteenCentredHungFromTheTop) {
  auto item = make("");
  const auto& text = item->pMultiLineText;
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "Hello");
  expectColour(text->color(), 1, 1, 1);
  EXPECT_FLOAT_EQ(text->fontSize(), 14);
  EXPECT_FLOAT_EQ(text->wrapWidth(), 500);
  EXPECT_EQ(text->align(), engine::TextAlign::Center);
  EXPECT_FLOAT_EQ(text->anchorX(), 0.5);
  // With a vertical anchor of 0 the item's position is the top edge, and further lines grow
  // downwards.
  EXPECT_FLOAT_EQ(text->anchorY(), 0);
  EXPECT_FLOAT_EQ(text->rotation(), 0);
  EXPECT_FALSE(item->pMultiLineTextShadow);
  EXPECT_EQ(item->pGroup->numChildren(), 1u);
  EXPECT_EQ(item->pType, "simpletext");
  EXPECT_TRUE(item->pItemXML);
}

TEST_F(SimpleTextItemTest, AttributesOverrideTheDefaults) {
  auto item = make(
      "font=\"Andika\" fontsize=\"30\" color=\"#FF8000\" width=\"200\" rotation=\"-10\" "
      "align=\"left\"");
  const auto& text = item->pMultiLineText;
  EXPECT_EQ(text->font(), "Andika");
  EXPECT_FLOAT_EQ(text->fontSize(), 30);
  // Hex 80 is 128, so green is 128/255, about 0.502, and not exactly one half.
  expectColour(text->color(), 1, 128.f / 255, 0);
  EXPECT_FLOAT_EQ(text->wrapWidth(), 200);
  EXPECT_FLOAT_EQ(text->rotation(), -10);
  EXPECT_EQ(text->align(), engine::TextAlign::Left);
}

TEST_F(SimpleTextItemTest, AlignmentsChooseTheAnchor) {
  struct Case {
    const char* align;
    const char* vertical;
    float ax, ay;
  };
  // Left, center and right map to 0, 0.5 and 1, and so do top, center and bottom. "middle" is not
  // a recognised vertical value and falls back to the top, hence the 0 in that row.
  const Case cases[] = {{"left", "top", 0, 0},
                        {"center", "center", 0.5, 0.5},
                        {"right", "bottom", 1, 1},
                        {"right", "middle", 1, 0},
                        {"left", "bottom", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.align) + "/" + c.vertical);
    // The shadow is switched on so that both texts can be checked; with differing anchors they
    // would drift apart as soon as the text changed size.
    auto item = make(std::string("align=\"") + c.align + "\" verticalalign=\"" + c.vertical +
                     "\" shadow=\"1\"");
    EXPECT_FLOAT_EQ(item->pMultiLineText->anchorX(), c.ax);
    EXPECT_FLOAT_EQ(item->pMultiLineText->anchorY(), c.ay);
    EXPECT_FLOAT_EQ(item->pMultiLineTextShadow->anchorX(), c.ax);
    EXPECT_FLOAT_EQ(item->pMultiLineTextShadow->anchorY(), c.ay);
  }
}

TEST_F(SimpleTextItemTest, LineBreakMarkerOnlyInTheDescription) {
  auto item = make("width=\"600\"", "Once{linebreak}upon");
  EXPECT_EQ(item->pMultiLineText->text(), "Once\nupon");
  EXPECT_EQ(item->pMultiLineText->lines().size(), 2u);
  // The marker is replaced only while the item is built. changeText takes its string literally, so
  // a caller who wants a break must pass a real newline.
  item->changeText("Once{linebreak}upon");
  EXPECT_EQ(item->pMultiLineText->text(), "Once{linebreak}upon");
  EXPECT_EQ(item->pMultiLineText->lines().size(), 1u);
}

TEST_F(SimpleTextItemTest, ShadowIsABlackCopyUnderTheText) {
  auto item = make("shadow=\"1\" rotation=\"15\"");
  const auto& shadow = item->pMultiLineTextShadow;
  ASSERT_TRUE(shadow);
  ASSERT_EQ(item->pGroup->numChildren(), 2u);
  EXPECT_EQ(item->pGroup->child(0), shadow);  // drawn first, so under the text
  EXPECT_EQ(item->pGroup->child(1), item->pMultiLineText);
  expectColour(shadow->color(), 0, 0, 0);
  EXPECT_FLOAT_EQ(shadow->alpha(), 0.3);
  EXPECT_NEAR(shadow->x(), 0, 1e-4);
  // The default offset is 5 units straight down. The comparison allows a small tolerance because
  // the offset is derived from a distance and an angle.
  EXPECT_NEAR(shadow->y(), 5, 1e-4);
  EXPECT_FLOAT_EQ(shadow->rotation(), 15);
  EXPECT_EQ(shadow->text(), "Hello");

  // setTextColor recolours the shadow as well, so it doesn't stay black after the first colour
  // change.
  item->setTextColor(1, 0, 0);
  expectColour(item->pMultiLineText->color(), 1, 0, 0);
  expectColour(shadow->color(), 1, 0, 0);
  item->changeText("Bye");
  EXPECT_EQ(shadow->text(), "Bye");

  // Angle 0 points to the right: 10 times cos 0 gives x = 10, and 10 times sin 0 gives y = 0.
  auto sideways = make("shadow=\"1\" shadowdistance=\"10\" shadowangle=\"0\"");
  EXPECT_NEAR(sideways->pMultiLineTextShadow->x(), 10, 1e-4);
  EXPECT_NEAR(sideways->pMultiLineTextShadow->y(), 0, 1e-4);
  // None of these values turns the shadow on; "yes" and "2" count as off just like "0".
  for (const char* off : {"shadow=\"0\"", "shadow=\"2\"", "shadow=\"yes\""})
    EXPECT_FALSE(make(off)->pMultiLineTextShadow) << off;
}

TEST_F(SimpleTextItemTest, ChangeTextKeepsTheAlignmentPoint) {
  fabula::SceneLayer layer;
  // A layer is needed here because it applies left and top; an item built alone has no position to
  // keep.
  layer.build(
      *element("<layer><item type=\"simpletext\" id=\"t\" left=\"700\" top=\"400\" width=\"300\" "
               "fontsize=\"30\" align=\"right\" verticalalign=\"bottom\" shadow=\"1\">"
               "<translation lang=\"en\">Short</translation></item></layer>"),
      "s", nullptr, "", engine::Folder::Resource);
  auto item = std::static_pointer_cast<SimpleTextItem>(layer.getItemById("t")->item);
  const auto before = item->pMultiLineText->contentBounds();
  const auto shadowBefore = item->pMultiLineTextShadow->contentBounds();
  item->changeText("A much longer sentence that has to wrap over several lines of the box");
  // Without a real wrap the height would not change and the edge checks below would prove nothing,
  // so the test stops here in that case.
  ASSERT_GT(item->pMultiLineText->lines().size(), 1u);
  const auto after = item->pMultiLineText->contentBounds();
  // Aligned right and bottom, the text has its fixed point in the lower right corner: xMax and
  // yMax stay while the added lines push yMin upwards by more than 20.
  EXPECT_NEAR(after.xMax, before.xMax, 0.5);
  EXPECT_NEAR(after.yMax, before.yMax, 0.5);
  EXPECT_LT(after.yMin, before.yMin - 20);
  // The shadow has to be anchored the same way, or it would come away from the text once the text
  // wraps.
  EXPECT_NEAR(item->pMultiLineTextShadow->contentBounds().yMax, shadowBefore.yMax, 0.5);
  // The layer put the bottom-right corner at the item's position.
  const auto corner = layer.getDisplayGroup()->contentToLocal(after.xMax, after.yMax);
  EXPECT_NEAR(corner.x, 700, 0.5);
  EXPECT_NEAR(corner.y, 400, 0.5);
  layer.destroy();
}

TEST_F(SimpleTextItemTest, DestroyRemovesTextShadowAndGroup) {
  auto item = make("shadow=\"1\"");
  // Copies of the pointers, taken before destroy lets go of the objects, so that their removal can
  // be checked.
  auto text = item->pMultiLineText, shadow = item->pMultiLineTextShadow;
  auto group = item->pGroup;
  item->destroy();
  EXPECT_TRUE(text->isRemoved());
  EXPECT_TRUE(shadow->isRemoved());
  EXPECT_TRUE(group->isRemoved());
  EXPECT_FALSE(item->pDisplayGroup);
  // Both setters must cope with text and shadow being gone, since a caller may still hold the item
  // after it was destroyed.
  item->changeText("after");  // harmless once destroyed
  item->setTextColor(0, 0, 0);
}

// A wrap width (or font size) no text can have keeps the default, with one line; it once
// reached hit testing and drawing as a width of billions.
TEST_F(SimpleTextItemTest, ExtremeWidthsKeepTheDefaultWithOneLine) {
  // Covers a width in the billions, a negative one, one far beyond the range of a float, and a
  // hexadecimal number several lines long.
  for (const char* attr :
       {"width=\"3e9\"", "width=\"-1\"", "width=\"1e300\"",
        "width="
        "\"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFF\""}) {
    // The captured log is shared by all rounds of the loop; without clearing it, the second round
    // would count two lines.
    lines.clear();
    auto item = make(attr);
    // Falling back means the default of 500, not the nearest permitted width.
    EXPECT_DOUBLE_EQ(item->pWidth, 500) << attr;
    EXPECT_EQ(lines.size(), 1u) << attr;
    item->destroy();
  }
}
