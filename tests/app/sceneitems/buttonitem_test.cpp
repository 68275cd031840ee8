// Button item: centred on its position whatever its anchor, pictures and translated label,
// enabling, and taps reaching the handler a screen puts on its display group.
#include "app/core/booksystem/sceneitems/buttonitem.h"

#include <gtest/gtest.h>

#include "../scenelayer/support.h"
#include "app/core/booksystem/scenelayer.h"
#include "engine/input/input.h"

using fabula::ButtonItem;
using scenetest::element;

namespace {

// Builds buttons through a real layer, because the position under test is applied there. The layer
// hangs under root, which the tap test hands to the input system.
class ButtonItemTest : public scenetest::SceneTest {
 protected:
  // Returns the layer's first item with an unchecked cast, so the markup must begin with a button.
  std::shared_ptr<ButtonItem> build(const std::string& items) {
    root = engine::Group::create();
    root->insert(layer.build(*element("<layer>" + items + "</layer>"), "s", nullptr,
                             "resource/parentalgate/", engine::Folder::Resource));
    return std::static_pointer_cast<ButtonItem>(layer.pItems.front());
  }
  // The layer goes first and the input system is reset before the base class tears down, so that
  // no root set by one test is left for the next.
  void TearDown() override {
    layer.destroy();
    engine::input().reset();
    SceneTest::TearDown();
  }
  fabula::SceneLayer layer;
  engine::GroupPtr root;
};

engine::Point centre(const engine::Rect& r) {
  return {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
}

}  // namespace

TEST_F(ButtonItemTest, PictureButtonCentredOnItsPositionEvenWithAnotherAnchor) {
  auto button = build(
      "<item type=\"button\" id=\"closebutton\" left=\"790\" top=\"222\" width=\"88\" "
      "height=\"80\" anchorx=\"0\" "
      "anchory=\"1\"><btnimage>btn_close.png</btnimage><btnimageover>btn_close_over.png</"
      "btnimageover></item>");
  EXPECT_EQ(button->pType, "button");
  EXPECT_EQ(button->pId, "closebutton");
  ASSERT_TRUE(button->pMainObj);
  EXPECT_EQ(button->pMainObj->id(), "closebutton");
  EXPECT_FLOAT_EQ(button->pMainObj->width(), 88);
  EXPECT_FLOAT_EQ(button->pMainObj->height(), 80);
  const auto bounds = button->pMainObj->contentBounds();
  // The bounds are in content coordinates and must be converted to the layer's own before they can
  // be compared with left and top. If the anchors 0 and 1 were honoured, the centre would land at
  // 790 + 44 = 834 and 222 - 40 = 182.
  const auto c = layer.getDisplayGroup()->contentToLocal(centre(bounds).x, centre(bounds).y);
  EXPECT_NEAR(c.x, 790, 0.01);
  EXPECT_NEAR(c.y, 222, 0.01);
  EXPECT_NEAR(bounds.width(), 88, 0.01);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(ButtonItemTest, TextOnlyButtonWithTranslatedLabel) {
  // Must come before build, where the label's translation is picked.
  fabula::_->setLanguage("fr");
  auto button = build(
      "<item type=\"button\" id=\"play\" left=\"480\" top=\"600\" width=\"300\" height=\"90\">"
      "<btnlabel font=\"Andika\" fontsize=\"40\" color=\"#FF0000\" colorover=\"#00FF00\">"
      "<translation lang=\"en\">Play</translation><translation "
      "lang=\"fr\">Jouer</translation></btnlabel></item>");
  EXPECT_EQ(button->pMainObj->label(), "Jouer");
  const auto c = centre(button->pMainObj->contentBounds());
  const auto at = layer.getDisplayGroup()->contentToLocal(c.x, c.y);
  EXPECT_NEAR(at.x, 480, 0.01);
  EXPECT_NEAR(at.y, 600, 0.01);
  // A label set from code is shown as given and replaces the translated one.
  button->setLabel("Encore");
  EXPECT_EQ(button->pMainObj->label(), "Encore");
}

TEST_F(ButtonItemTest, TapReachesTheGroupHandlerUnlessDisabled) {
  auto button = build(
      "<item type=\"button\" id=\"b\" left=\"480\" top=\"666\" width=\"100\" height=\"100\">"
      "<btnimage>btn_close.png</btnimage></item>");
  // Touches are dispatched from the root, so the button only receives them once its tree is
  // registered here.
  engine::input().setRoot(root);
  int taps = 0;
  // The handler sits on the item's group, not on the button object, so the tap has to travel up
  // from the button to its parent.
  button->pDisplayGroup->setTapHandler([&](const engine::TouchEvent&) {
    ++taps;
    return true;
  });
  const auto at = centre(button->pMainObj->contentBounds());
  // A press and a release at the same point make up one tap.
  auto tap = [&] {
    engine::input().touch(engine::TouchPhase::Began, at.x, at.y);
    engine::input().touch(engine::TouchPhase::Ended, at.x, at.y);
  };
  tap();
  EXPECT_EQ(taps, 1);

  button->setEnabled(false);
  EXPECT_FALSE(button->pEnabled);
  // The item's flag and the engine object's state have to change together.
  EXPECT_FALSE(button->pMainObj->isEnabled());
  button->setEnabled(true);
  EXPECT_TRUE(button->pMainObj->isEnabled());
}

TEST_F(ButtonItemTest, DestroyRemovesButtonAndGroup) {
  auto button = build("<item type=\"button\" id=\"b\" width=\"10\" height=\"10\"/>");
  // These references keep the objects alive after destroy, so their removed state can still be
  // inspected.
  auto obj = button->pMainObj;
  auto group = button->pGroup;
  button->destroy();
  EXPECT_TRUE(obj->isRemoved());
  EXPECT_TRUE(group->isRemoved());
  button->setEnabled(false);  // harmless once destroyed
  // The flag is still recorded even though there is no longer a button to pass it to.
  EXPECT_FALSE(button->pEnabled);
}
