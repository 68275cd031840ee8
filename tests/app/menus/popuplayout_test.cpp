// Popups on every screen shape from 3:4 to 9:19.5: the panel, its controls and the figure keep
// the relation the description gives them, all of it stays a margin inside the screen, and the
// alert's question is centred on its panel. Also the placement rule itself, on plain boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/booksystem/scenelayer.h"
#include "app/scenes/popuppanel.h"
#include "app/scenes/popupplacement.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "support.h"

namespace {

using fabula::PopupPlacement;

// Boxes are given as xMin, yMin, xMax, yMax, and the composition is measured before the placement
// moves, turns or scales it.
struct PlacementCase {
  const char* name;
  engine::Rect composition;
  PopupPlacement designed;
  bool kept;  // the designed placement stands
};

TEST(PopupPlacement, KeptWhileItFitsElseShrunkOnlyAsNeededAndCentred) {
  const engine::Rect phone{0, 0, 750, 1334};  // visible area, content units
  // Inside a margin of 32 the phone leaves x from 32 to 718 and y from 32 to 1302. A turn of 90
  // sends a point (x, y) to (placement x - y, placement y + x), so the second box lands at x 100
  // to 600, y 300 to 1000 and fits. The third is 750 wide and has to shrink to 686 / 750, about
  // 0.915. The fourth is 660 wide and only has to move, as its right edge is at 740. The last
  // becomes 800 wide once turned and shrinks to about 0.858.
  const PlacementCase cases[] = {
      {"fits", {100, 300, 650, 1000}, {}, true},
      {"turned and fits", {300, 100, 1000, 600}, {700, 0, 90, 1}, true},
      {"too wide", {-5, 300, 745, 1000}, {}, false},
      {"fits in size, not in place", {80, 300, 740, 1000}, {}, false},
      {"turned and too tall for the width", {0, 100, 745, 900}, {1045, 201, 90, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PopupPlacement p = fabula::placePopup(c.composition, phone, c.designed, 32);
    // The box is computed back from the placement, so the checks below see where the content
    // really lands and not just the numbers returned.
    const engine::Rect box = fabula::placedBox(c.composition, p);
    // The turn survives in both outcomes; only position and scale may be changed to make a popup
    // fit.
    EXPECT_FLOAT_EQ(p.rotation, c.designed.rotation);
    if (c.kept) {
      EXPECT_FLOAT_EQ(p.x, c.designed.x);
      EXPECT_FLOAT_EQ(p.y, c.designed.y);
      EXPECT_FLOAT_EQ(p.scale, 1);
      continue;
    }
    EXPECT_LE(p.scale, 1);
    EXPECT_GE(box.xMin, 32 - 1e-3);
    EXPECT_LE(box.xMax, 750 - 32 + 1e-3);
    EXPECT_GE(box.yMin, 32 - 1e-3);
    EXPECT_LE(box.yMax, 1334 - 32 + 1e-3);
    EXPECT_NEAR((box.xMin + box.xMax) / 2, 375, 1e-2) << "centred";
    EXPECT_NEAR((box.yMin + box.yMax) / 2, 667, 1e-2);
    // Shrunk no more than needed: one side touches the margin, or nothing shrank.
    const bool snug = std::fabs(box.xMin - 32) < 1e-2 || std::fabs(box.yMin - 32) < 1e-2;
    // The box that only had to move keeps scale 1 and, centred, has 45 free on either side, so it
    // touches no margin and needs the second half of this condition.
    EXPECT_TRUE(snug || p.scale == 1) << p.scale;
  }
}

// The popup string does triple duty: scene name, file name of the description, and part of the
// test and picture names.
struct ShapeCase {
  const char* popup;
  int pixelWidth, pixelHeight;
};

// Gives for example "alertpopup_750x1334". GoogleTest accepts only letters, digits and underscores
// in a parameter name and needs each to be unique within the suite.
std::string nameOf(const ShapeCase& c) {
  return std::string(c.popup) + "_" + std::to_string(c.pixelWidth) + "x" +
         std::to_string(c.pixelHeight);
}
std::string shapeName(const ::testing::TestParamInfo<ShapeCase>& info) {
  return nameOf(info.param);
}

class PopupOnScreen : public menutest::MenuTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  // The order matters: the scenes go first, while the table helper and the runtime behind scenes()
  // still exist, and the base class ends that runtime last.
  void TearDown() override {
    scenes().removeAll();
    fabula::th.reset();
    MenuTest::TearDown();
  }
  // The item's @left and @top in the popup's description: its designed place on the canvas.
  static engine::Point designed(const std::string& popup, const std::string& id) {
    // The description is read afresh here, so the expected offsets do not come from the popup
    // whose layout is being checked.
    auto doc = fabula::XMLParser::newParser().loadFile("resource/common/" + popup + ".xml");
    const fabula::XmlNode* scene = doc ? doc->first("scene") : nullptr;
    const fabula::XmlNode* layer = scene ? scene->first("layer") : nullptr;
    if (layer)
      for (const auto& item : (*layer)["item"])
        if (item->attr("@id").value_or("") == id)
          return {static_cast<float>(item->attrNumber("@left").value_or(0)),
                  static_cast<float>(item->attrNumber("@top").value_or(0))};
    // Reached when the file, its scene, its layer or the item is missing. The failure does not
    // stop the test, which goes on with a default point.
    ADD_FAILURE() << "no item " << id << " in " << popup;
    return {};
  }
  static engine::Point centre(const engine::Rect& r) {
    return {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
  }
};

TEST_P(PopupOnScreen, KeepsItsDesignedShapeInsideTheScreen) {
  const ShapeCase c = GetParam();
  // SetUp has already started a 750 x 1334 device; this second start puts the shape under test in
  // its place, so it must come before the scenes are registered.
  start(c.pixelWidth, c.pixelHeight);
  fabula::th = std::make_shared<fabula::TableHelper>();
  scenes().registerScene<fabula::PuzzleFinishedPopup>("puzzlefinishedpopup");
  scenes().registerScene("below", [] { return std::make_shared<engine::Scene>(); });
  scenes().gotoScene("below");
  harness->frame();
  engine::SceneParams params;
  params.set("puzzleId", 2);
  params.set("message", std::string("Are you sure you want to leave?"));
  scenes().showOverlay(
      c.popup, engine::SceneOptions{.effect = "", .time = 0, .params = params, .isModal = true});
  harness->wait(1300);  // the whole entrance
  // Taken ahead of the assertions, so there is a picture to look at when they fail.
  harness->shot(std::string(FABULA_TEST_OUT) + "/" + nameOf(c) + ".png");
  auto popup = std::dynamic_pointer_cast<fabula::PopupPanel>(scenes().getScene(c.popup));
  ASSERT_TRUE(popup && popup->sceneLayer() && popup->figure());
  const auto& layer = popup->sceneLayer()->getDisplayGroup();
  const float scale = popup->popupGroup()->xScale();

  // The figure stands where the description puts it against the panel.
  const auto panel = popup->sceneLayer()->getItemById("panel")->item->pDisplayGroup;
  // Panel and figure hang under different parents, so both positions are converted to content
  // coordinates before they are compared.
  const engine::Point panelAt = layer->localToContent(panel->x(), panel->y());
  const engine::Point figureAt =
      popup->figure()->parent()->localToContent(popup->figure()->x(), popup->figure()->y());
  const std::string figureId =
      std::string(c.popup) == "puzzlefinishedpopup" ? "dragonanimation" : "dragonpopup";
  const engine::Point d0 = designed(c.popup, "panel"), d1 = designed(c.popup, figureId);
  // A popup shrunk to fit scales the distance too: at a scale of 0.9, items designed 100 apart
  // stand 90 apart.
  EXPECT_NEAR(figureAt.x - panelAt.x, (d1.x - d0.x) * scale, 0.05);
  EXPECT_NEAR(figureAt.y - panelAt.y, (d1.y - d0.y) * scale, 0.05);

  // Panel, controls and figure a margin inside the screen.
  const engine::Rect screen = engine::displayConfig().visibleArea();
  const float margin = static_cast<float>(fabula::PopupPanel::kScreenMargin) - 0.05f;
  // The figure is listed by hand because it is no longer among the layer's children, which the
  // loop below collects.
  std::vector<engine::ObjectPtr> shown{popup->figure()};
  for (const auto& child : layer->children())
    if (child->isVisible()) shown.push_back(child);
  for (const auto& object : shown) {
    SCOPED_TRACE(object->name);
    const engine::Rect box = object->contentBounds();
    EXPECT_GE(box.xMin, screen.xMin + margin);
    EXPECT_LE(box.xMax, screen.xMax - margin);
    EXPECT_GE(box.yMin, screen.yMin + margin);
    EXPECT_LE(box.yMax, screen.yMax - margin);
  }
  // Shrunk only on screens narrower than the design, and never much.
  if (c.pixelWidth * 4 == c.pixelHeight * 3)
    EXPECT_FLOAT_EQ(scale, 1);
  else
    EXPECT_GT(scale, 0.85f);

  if (std::string(c.popup) == "alertpopup") {
    const auto message = popup->sceneLayer()->getItemById("message")->item->pDisplayGroup;
    EXPECT_NEAR(centre(message->contentBounds()).x, centre(panel->contentBounds()).x, 0.5)
        << "the question is centred on its panel";
  }
}

// Three popups on five screens give fifteen tests. Of the two tablets only 1536 x 2048 is exactly
// 3:4 and must keep scale 1; for 2048 x 2732 the products are 8192 and 8196, so it falls under the
// looser bound of 0.85.
std::vector<ShapeCase> shapes() {
  std::vector<ShapeCase> out;
  for (const char* popup : {"chooselevelpopup", "alertpopup", "puzzlefinishedpopup"})
    for (auto [w, h] : {std::pair{1536, 2048}, std::pair{2048, 2732}, std::pair{750, 1334},
                        std::pair{1080, 1920}, std::pair{1125, 2436}})
      out.push_back({popup, w, h});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PopupOnScreen, ::testing::ValuesIn(shapes()), shapeName);

}  // namespace
