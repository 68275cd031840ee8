// Scene layer: placement on devices, common attributes, groups, the registry, clone,
// transitions, what the trigger engine is handed, onLoad, parallax moves and teardown.
#include "app/core/booksystem/scenelayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/booksystem/sceneitems/imageitem.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/core/booksystem/triggersinterface.h"
#include "support.h"

using fabula::SceneLayer;
using scenetest::element;
using scenetest::useDevice;

namespace {

// The bare file name is looked up under the base path given to build, which is
// resource/parentalgate/ in most of these tests.
constexpr const char* kSlot = "<file>slot.png</file>";

// The attrs text lands on the layer's own tag; the move tests use it for deep and yoffset.
std::string layerOf(const std::string& items, const std::string& attrs = "") {
  return "<layer id=\"l\" " + attrs + ">" + items + "</layer>";
}

// Makes an image of fixed size. The id and the attribute under test come in through attrs, so
// width and height must not be repeated there.
std::string image(const std::string& attrs) {
  return "<item type=\"image\" width=\"96\" height=\"110\" " + attrs + ">" + kSlot + "</item>";
}

// Records what a layer hands to the trigger engine, and what the item carried at that moment.
class RecordingTriggers : public fabula::TriggersInterface {
 public:
  // Looks at pTransitions at the moment of the call, so the record shows whether the item was
  // handed over before or after its transitions were attached.
  void addItem(const fabula::SceneItemPtr& item) override {
    calls.push_back("addItem " + item->pId + (item->pTransitions ? " with transitions" : ""));
  }
  void addActions(const fabula::SceneItemPtr& item, const std::string& actions) override {
    calls.push_back("addActions " + item->pId + " " + actions);
  }
  std::vector<std::string> calls;
};

// Holds one layer for the common case. Tests that need a second layer or another device make their
// own and destroy it themselves.
class SceneLayerTest : public scenetest::SceneTest {
 protected:
  // The parsed element is held in a local, because the layer takes it by reference and it has to
  // live through the build.
  engine::GroupPtr build(const std::string& xml, fabula::TriggersInterface* triggers = nullptr) {
    auto el = element(xml);
    return layer.build(*el, "scene", triggers, "resource/parentalgate/", engine::Folder::Resource);
  }
  // Gives null for an unknown id. The pointer is looked up anew on each call, so it follows what
  // the registry holds at that time.
  engine::ObjectPtr object(const std::string& id) {
    auto found = layer.getItemById(id);
    return found ? found->item->pDisplayGroup : nullptr;
  }
  SceneLayer layer;
};

}  // namespace

TEST_F(SceneLayerTest, LayerIsPlacedSoTheCanvasCentreIsTheVisibleCentre) {
  struct Case {
    int w, h;
    float layerX, layerY;
  };
  // The expected position is the visible centre minus (480, 666), the canvas centre. For 750 x
  // 1334 that is 375 - 480 = -105 and 667 - 666 = 1; for 750 x 1624 the height gives 812 - 666 =
  // 146; for 960 x 1280 it gives 0 and 640 - 666 = -26.
  const Case cases[] = {
      {750, 1334, -105, 1},       // logical 750 x 1334
      {1125, 2436, -105, 146},    // logical 750 x 1624
      {1536, 2048, 0, -26},       // a tablet: logical 960 x 1280
      {1080, 1920, -105, 0.67f},  // logical 750 x 1334, visible 750 x 1333.3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The device must be set before the layer is built, since the build works out the position
    // from the screen size.
    useDevice(c.w, c.h);
    SceneLayer l;
    auto group = l.build(*element(layerOf(image("id=\"centre\" left=\"480\" top=\"666\""))), "s",
                         nullptr, "resource/parentalgate/", engine::Folder::Resource);
    EXPECT_NEAR(group->x(), c.layerX, 0.5);
    EXPECT_NEAR(group->y(), c.layerY, 0.5);
    const auto& cfg = engine::displayConfig();
    auto at = l.getItemById("centre")->item->pDisplayGroup->localToContent(0, 0);
    // The centre of an item anchored at 0.5 lies at its position.
    auto bounds = l.getItemById("centre")->item->pDisplayGroup->contentBounds();
    // The item stands at the canvas centre, so its middle must land in the middle of the visible
    // area, whatever the device.
    EXPECT_NEAR((bounds.xMin + bounds.xMax) / 2, cfg.screenOriginX + cfg.actualContentWidth / 2,
                0.75);
    EXPECT_NEAR((bounds.yMin + bounds.yMax) / 2, cfg.screenOriginY + cfg.actualContentHeight / 2,
                0.75);
    (void)at;
    l.destroy();
  }
}

TEST_F(SceneLayerTest, ItemWithoutPositionSitsAtMinusHalfTheContentSize) {
  build(layerOf(image("id=\"a\"")));
  // Half of the 750 x 1334 content size, negated. These are coordinates inside the layer, not on
  // the screen.
  EXPECT_FLOAT_EQ(object("a")->x(), -375);
  EXPECT_FLOAT_EQ(object("a")->y(), -667);
}

TEST_F(SceneLayerTest, FromDeviceTopReplacesTopAndAddsTheOffset) {
  useDevice(1125, 2436);  // visible 750 x 1624, gYOffset 0
  ASSERT_EQ(fabula::gYOffset, 0);
  build(layerOf(image("id=\"a\" left=\"480\" top=\"900\" fromdevicetop=\"20\"") +
                image("id=\"bad\" left=\"480\" top=\"900\" fromdevicetop=\"twenty\"")));
  const auto& cfg = engine::displayConfig();
  // On this device the layer sits at 146, as in the placement test, and the item's own y is 20
  // plus an offset of 0, so it ends up at 146 + 20 = 166. Its top of 900 plays no part.
  EXPECT_NEAR(layer.getDisplayGroup()->localToContent(0, object("a")->y()).y - cfg.screenOriginY,
              166, 0.5);
  // A value that is no number is reported and leaves @top in force.
  EXPECT_FLOAT_EQ(object("bad")->y(), 900);
  EXPECT_TRUE(
      logged("[Scene Layer] - Error: fromdevicetop is not a number: \"twenty\" (item bad)"));

  // The shared offset is read during the build, so a new layer is needed to see it: 20 + (-12) =
  // 8.
  fabula::gYOffset = -12;
  SceneLayer other;
  other.build(*element(layerOf(image("id=\"b\" fromdevicetop=\"20\""))), "s", nullptr,
              "resource/parentalgate/", engine::Folder::Resource);
  EXPECT_FLOAT_EQ(other.getItemById("b")->item->pDisplayGroup->y(), 8);
  other.destroy();
}

TEST_F(SceneLayerTest, CommonAttributesAndTheirDefaults) {
  build(layerOf(
      image("id=\"set\" left=\"10\" top=\"20\" rotation=\"30\" xscale=\"2\" yscale=\"0.5\" "
            "anchorx=\"0\" anchory=\"1\" alpha=\"0.25\"") +
      image("id=\"junk\" left=\"x\" top=\"y\" rotation=\"r\" xscale=\"big\" anchorx=\"left\"")));
  auto set = object("set");
  EXPECT_FLOAT_EQ(set->x(), 10);
  EXPECT_FLOAT_EQ(set->y(), 20);
  EXPECT_FLOAT_EQ(set->rotation(), 30);
  EXPECT_FLOAT_EQ(set->xScale(), 2);
  EXPECT_FLOAT_EQ(set->yScale(), 0.5);
  EXPECT_FLOAT_EQ(set->anchorX(), 0);
  EXPECT_FLOAT_EQ(set->anchorY(), 1);
  EXPECT_FLOAT_EQ(set->alpha(), 0.25);
  // Values that are no numbers count as absent.
  auto junk = object("junk");
  // A bad left or top gives the same place as a missing one, so the item lands at minus half the
  // content size and not at 0.
  EXPECT_FLOAT_EQ(junk->x(), -375);
  EXPECT_FLOAT_EQ(junk->y(), -667);
  EXPECT_FLOAT_EQ(junk->rotation(), 0);
  EXPECT_FLOAT_EQ(junk->xScale(), 1);
  EXPECT_FLOAT_EQ(junk->anchorX(), 0.5);
}

// The value is compared as a number, so "1.0" counts as 1. An attribute that is present but empty
// is not the same as an absent one, and it hides the item.
TEST_F(SceneLayerTest, VisibleOnlyWhenAbsentOrTheNumberOne) {
  const std::pair<const char*, bool> cases[] = {{"", true},
                                                {"visible=\"1\"", true},
                                                {"visible=\"1.0\"", true},
                                                {"visible=\"0\"", false},
                                                {"visible=\"yes\"", false},
                                                {"visible=\"true\"", false},
                                                {"visible=\"2\"", false},
                                                {"visible=\"\"", false}};
  std::string items;
  // The index becomes the id, from i0 to i7, which ties each built item back to its case in the
  // second loop.
  for (size_t i = 0; i < std::size(cases); ++i)
    items += image("id=\"i" + std::to_string(i) + "\" " + cases[i].first);
  build(layerOf(items));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(object("i" + std::to_string(i))->isVisible(), cases[i].second) << cases[i].first;
}

TEST_F(SceneLayerTest, UnknownKindsAreSkippedSilentlyAlsoInGroups) {
  auto group = build(layerOf("<item type=\"hologram\" id=\"h\" alpha=\"x\" fromdevicetop=\"y\"/>" +
                             image("id=\"a\"") + "<item id=\"untyped\"/>" +
                             "<item type=\"group\" id=\"g\"><item type=\"hologram\" id=\"h2\"/>" +
                             image("id=\"b\"") + "</item>"));
  // Two direct children: the image "a" and the group "g".
  EXPECT_EQ(group->numChildren(), 2u);
  // The registry is flat, so the image inside the group counts too: a, g and b make three.
  ASSERT_EQ(layer.pItems.size(), 3u);
  EXPECT_FALSE(layer.getItemById("h"));
  EXPECT_FALSE(layer.getItemById("h2"));
  auto g = std::static_pointer_cast<fabula::GroupItem>(layer.getItemById("g")->item);
  EXPECT_EQ(g->pChildren.size(), 1u);
  // The unknown item carries a bad alpha and a bad fromdevicetop, and neither is reported: its
  // attributes are not examined once the kind is unknown.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(SceneLayerTest, GroupsOfOneAndThreeMoveTheirContentAsOneBlock) {
  build(layerOf("<item type=\"group\" id=\"one\" left=\"300\" top=\"400\">" +
                image("id=\"solo\" left=\"50\" top=\"50\"") +
                "</item>"
                "<item type=\"group\" id=\"three\" left=\"480\" top=\"666\" rotation=\"90\">" +
                image("id=\"c1\" left=\"0\" top=\"0\"") +
                image("id=\"c2\" left=\"200\" top=\"0\"") +
                image("id=\"c3\" left=\"400\" top=\"0\"") + "</item>"));
  // The registry lists each group before its children, in document order.
  std::vector<std::string> order;
  for (const auto& i : layer.pItems) order.push_back(i->pId);
  EXPECT_EQ(order, (std::vector<std::string>{"one", "solo", "three", "c1", "c2", "c3"}));
  auto three = std::static_pointer_cast<fabula::GroupItem>(layer.getItemById("three")->item);
  ASSERT_EQ(three->pChildren.size(), 3u);
  EXPECT_EQ(three->pType, "group");
  // A child points to its group weakly, while the group owns its children, so the two do not keep
  // each other alive.
  for (const auto& c : three->pChildren) EXPECT_EQ(c->pParentItem.lock(), three);
  EXPECT_EQ(layer.getItemById("c1")->item->pDisplayGroup->parent(), three->pDisplayGroup.get());
  EXPECT_FLOAT_EQ(object("c2")->x(), 200);  // relative to the group

  // With the default anchor the group's position is the centre of its content: the single
  // item's centre sits at (300, 400), and the middle one of the three at (480, 666) even
  // though the block is turned.
  auto centreInLayer = [&](const std::string& id) {
    auto b = object(id)->contentBounds();
    return layer.getDisplayGroup()->contentToLocal((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  };
  EXPECT_NEAR(centreInLayer("solo").x, 300, 0.01);
  EXPECT_NEAR(centreInLayer("solo").y, 400, 0.01);
  EXPECT_NEAR(centreInLayer("c2").x, 480, 0.01);
  EXPECT_NEAR(centreInLayer("c2").y, 666, 0.01);
  // Inside the group c1 lies 200 to the left of c2. Turning the block by 90 degrees clockwise
  // moves that to 200 above, so y is 666 - 200 = 466 and x stays 480.
  EXPECT_NEAR(centreInLayer("c1").x, 480, 0.01);
  EXPECT_NEAR(centreInLayer("c1").y, 466, 0.01);
  EXPECT_TRUE(layer.getItemById("solo")->item->pParentItem.lock() ==
              layer.getItemById("one")->item);
  // An item directly in the layer has no parent item, even though its display object does sit in
  // the layer's group.
  EXPECT_TRUE(layer.getItemById("one")->item->pParentItem.expired());
}

TEST_F(SceneLayerTest, GetItemByIdFindsTheFirstOfDuplicatesWithItsPosition) {
  build(layerOf(image("id=\"x\" left=\"1\"") + image("id=\"dup\" left=\"2\"") +
                image("id=\"dup\" left=\"3\"")));
  auto found = layer.getItemById("dup");
  ASSERT_TRUE(found);
  // Positions count from one in registry order. The second "dup" cannot be reached by its id while
  // the first is there.
  EXPECT_EQ(found->position, 2);
  EXPECT_FLOAT_EQ(found->item->pDisplayGroup->x(), 2);
  EXPECT_FALSE(layer.getItemById("nobody"));
  EXPECT_EQ(layer.getItemById("x")->position, 1);
}

TEST_F(SceneLayerTest, TriggerEngineGetsEveryItemAfterItsChildrenAndBeforeItsTransitions) {
  RecordingTriggers triggers;
  build(layerOf("<item type=\"group\" id=\"g\" actions=\"tap:playFX(g):boom\">" +
                image("id=\"a\" actions=\"onLoad:x\"") + image("id=\"b\"") + "</item>" +
                "<item type=\"image\" id=\"c\" width=\"10\" height=\"10\"><file>slot.png</file>"
                "<transitions><transition id=\"t\" x=\"5\"/></transitions></item>"),
        &triggers);
  // A group is handed over after its children, the reverse of its place in the registry. "b" has
  // no actions, so it gets no addActions call, and "addItem c" lacks the suffix because its
  // transitions are attached later.
  EXPECT_EQ(triggers.calls, (std::vector<std::string>{
                                "addItem a", "addActions a onLoad:x", "addItem b", "addItem g",
                                "addActions g tap:playFX(g):boom", "addItem c"}));
  EXPECT_TRUE(layer.getItemById("c")->item->pTransitions);
  EXPECT_EQ(layer.pTriggersManager, &triggers);

  // Without an engine the action texts are not read at all.
  SceneLayer plain;
  // The same kind of item with an action text, but a null engine, must build without trouble.
  plain.build(*element(layerOf(image("id=\"a\" actions=\"tap:x\""))), "s", nullptr, "",
              engine::Folder::Resource);
  EXPECT_EQ(plain.pTriggersManager, nullptr);
  plain.destroy();
}

TEST_F(SceneLayerTest, TransitionSpecsAndCurveNames) {
  struct Case {
    const char* curve;
    engine::Ease expected;  // null: no curve
  };
  // Names must match exactly, including case, so "EaseOutBounce" gives no curve. "linear" gives
  // none either, but options() falls back to linear, so the movement comes out the same.
  const Case cases[] = {{"easeOutBounce", engine::ease::outBounce},
                        {"easeIn", engine::ease::inQuad},
                        {"easeInOutElastic", engine::ease::inOutElastic},
                        {"easeOutInBack", engine::ease::outInBack},
                        {"linear", nullptr},
                        {"easeInExpo", nullptr},
                        {"EaseOutBounce", nullptr},
                        {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curve);
    auto t =
        element(std::string("<transition id=\"t\" time=\"500\" transition=\"") + c.curve + "\"/>",
                "transition");
    // This is a static function, so a transition can be read without building a layer.
    auto spec = SceneLayer::createTransition(*t);
    EXPECT_EQ(spec.time, 500);
    if (c.expected) {
      ASSERT_TRUE(spec.ease);
      // Curves are compared by identity, which also tells apart two curves that look alike.
      EXPECT_EQ(*spec.ease, c.expected);
      EXPECT_EQ(spec.options().ease, c.expected);
    } else {
      EXPECT_FALSE(spec.ease);
      EXPECT_EQ(spec.options().ease, engine::ease::linear);
    }
  }

  auto all = SceneLayer::createTransition(
      *element("<transition id=\"a\" x=\"1\" y=\"2\" xscale=\"3\" yscale=\"4\" rotation=\"5\" "
               "alpha=\"0.5\" delay=\"7\"/>",
               "transition"));
  EXPECT_EQ(all.x, 1);
  EXPECT_EQ(all.y, 2);
  EXPECT_EQ(all.xScale, 3);
  EXPECT_EQ(all.yScale, 4);
  EXPECT_EQ(all.rotation, 5);
  EXPECT_EQ(all.alpha, 0.5);
  EXPECT_EQ(all.delay, 7);
  // Time and curve were not in the element, so they stay unset here; a default comes in only when
  // options are made.
  EXPECT_FALSE(all.time);
  EXPECT_FALSE(all.ease);
  auto none = SceneLayer::createTransition(*element("<transition id=\"n\"/>", "transition"));
  EXPECT_FALSE(none.x || none.y || none.xScale || none.yScale || none.rotation || none.alpha);
  // An absent value stays unset in the tween properties as well. A 0 in its place would be a real
  // target and would move the item.
  EXPECT_FALSE(none.props().x);
}

TEST_F(SceneLayerTest, TransitionMapsKeepTheLaterOfDuplicateIds) {
  build(layerOf(
      "<item type=\"image\" id=\"a\" width=\"10\" height=\"10\"><file>slot.png</file><transitions>"
      "<transition id=\"in\" x=\"1\"/><transition id=\"out\" x=\"2\"/><transition id=\"in\" "
      "x=\"3\"/>"
      "</transitions></item>"
      "<item type=\"image\" id=\"empty\" width=\"10\" "
      "height=\"10\"><file>slot.png</file><transitions/></item>" +
      image("id=\"none\"")));
  const auto& map = *layer.getItemById("a")->item->pTransitions;
  // Three elements but two ids: the later "in" replaces the first, so its x is 3 and not 1.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("in").x, 3);
  EXPECT_EQ(map.at("out").x, 2);
  // An empty transitions element gives an empty map, while no element at all gives null. Code that
  // reads pTransitions has to check for null first.
  ASSERT_TRUE(layer.getItemById("empty")->item->pTransitions);
  EXPECT_TRUE(layer.getItemById("empty")->item->pTransitions->empty());
  EXPECT_FALSE(layer.getItemById("none")->item->pTransitions);
}

TEST_F(SceneLayerTest, CloneBuildsASecondItemOnTopOfTheLayer) {
  RecordingTriggers triggers;
  build(layerOf("<item type=\"group\" id=\"g\" left=\"100\" top=\"100\">" +
                image("id=\"star\" left=\"30\" top=\"40\" alpha=\"0.5\"") + "</item>" +
                image("id=\"top\" left=\"1\" top=\"1\"")),
        &triggers);
  // Forgets the calls made by the build, so the record below shows what cloning alone hands over.
  triggers.calls.clear();

  // The source sits inside a group, but the copy goes straight into the layer. Its numbers 30 and
  // 40 are taken over as they are, without adding the group's position.
  auto copy = layer.clone("star", "star2");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pId, "star2");
  EXPECT_NE(copy, layer.getItemById("star")->item);
  EXPECT_EQ(layer.getItemById("star2")->item, copy);
  // Same picture and attributes, the source's current position, above everything else.
  EXPECT_FLOAT_EQ(copy->pDisplayGroup->x(), 30);
  EXPECT_FLOAT_EQ(copy->pDisplayGroup->y(), 40);
  EXPECT_FLOAT_EQ(copy->pDisplayGroup->alpha(), 0.5);
  EXPECT_EQ(layer.getDisplayGroup()->children().back(), copy->pDisplayGroup);
  EXPECT_TRUE(copy->pParentItem.expired());
  // The copy has an XML element of its own with the new id in it.
  EXPECT_EQ(copy->pItemXML->attr("@id"), "star2");
  EXPECT_EQ(layer.getItemById("star")->item->pItemXML->attr("@id"),
            "star");  // the source's element is untouched
  EXPECT_EQ(triggers.calls, (std::vector<std::string>{"addItem star2"}));

  // Moves the source after the build, so its current x (70) differs from the one in its XML (30).
  object("star")->setX(70);
  // A position passed in wins over the source's.
  auto placed = layer.clone("star", "star3", 500, 600);
  EXPECT_FLOAT_EQ(placed->pDisplayGroup->x(), 500);
  EXPECT_FLOAT_EQ(placed->pDisplayGroup->y(), 600);
  // Without one, the copy follows where the source is now, which is 70.
  auto moved = layer.clone("star", "star4");
  EXPECT_FLOAT_EQ(moved->pDisplayGroup->x(), 70);

  EXPECT_FALSE(layer.clone("nobody", "x"));
  // The three built items plus three copies; the clone of an unknown id added nothing.
  EXPECT_EQ(layer.pItems.size(), 6u);
}

TEST_F(SceneLayerTest, OnLoadGoesToTheLayerThenEveryItemInOrder) {
  build(layerOf("<item type=\"group\" id=\"g\">" + image("id=\"a\"") + "</item>" +
                image("id=\"b\"")));
  std::vector<std::string> got;
  auto listen = [&](const engine::ObjectPtr& o, std::string name) {
    // The listener outlives this helper call, so it keeps its own copy of the name, while the
    // result list is shared by reference.
    o->addEventListener("onLoad", [&got, name](const engine::ObjectEvent& e) {
      got.push_back(name + ":" + e.name);
      return false;
    });
  };
  // The listeners are attached in a different order from the expected one, so the result shows the
  // order of sending and not that of attaching.
  listen(object("b"), "b");
  listen(layer.getDisplayGroup(), "layer");
  listen(object("a"), "a");
  listen(object("g"), "g");
  // Nothing is sent by the build itself, which leaves time to attach listeners between the two
  // steps.
  layer.dispatchOnLoadEvent();
  EXPECT_EQ(got, (std::vector<std::string>{"layer:onLoad", "g:onLoad", "a:onLoad", "b:onLoad"}));
}

TEST_F(SceneLayerTest, MoveAppliesDepthAndYOffset) {
  auto group = build(layerOf(image("id=\"a\""), "yoffset=\"40\""));
  EXPECT_FLOAT_EQ(group->x(), -105);  // build ignores the y offset
  EXPECT_FLOAT_EQ(group->y(), 1);
  EXPECT_EQ(layer.pDeep, 0);
  // Moves count from where build centred the canvas, so the layer stays centred.
  layer.move(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(group->x(), -105);
  EXPECT_FLOAT_EQ(group->y(), 41);

  SceneLayer deep;
  auto g = deep.build(*element(layerOf(image("id=\"a\""), "deep=\"0.5\"")), "s", nullptr, "",
                      engine::Folder::Resource);
  // Scrolling adds up over calls and is multiplied by the depth: 100 + 100 = 200, times 0.5, moves
  // the layer 100 to the left of -105.
  deep.move(100, 0, 0, 0);
  deep.move(100, 0, 0, 0);
  EXPECT_FLOAT_EQ(g->x(), -105 - 100);
  EXPECT_FLOAT_EQ(g->y(), 1);
  // The offsets replace the earlier ones and do not add up. With the scroll still at 200, x moves
  // by (20 - 200) * 0.5 = -90 and y by 10 * 0.5 = 5.
  deep.move(0, 0, 20, 10);  // offsets are scaled by the depth too
  EXPECT_FLOAT_EQ(g->x(), -105 - 90);
  EXPECT_FLOAT_EQ(g->y(), 1 + 5);
  // The second argument picks the axis the scroll works on. The same 200 now counts for y, (10 -
  // 200) * 0.5 = -95, while x keeps just its offset, 20 * 0.5 = 10.
  deep.move(0, 1, 20, 10);  // the other orientation scrolls vertically
  EXPECT_FLOAT_EQ(g->x(), -105 + 10);
  EXPECT_FLOAT_EQ(g->y(), 1 - 95);
  deep.destroy();
  deep.move(10, 0, 0, 0);  // a destroyed layer ignores moves
}

TEST_F(SceneLayerTest, DestroyRemovesEveryItemAndTheLayer) {
  auto group =
      build(layerOf("<item type=\"group\" id=\"g\">" + image("id=\"a\"") + image("id=\"b\"") +
                    "</item>" + image("id=\"c\" effect=\"animatedglow\"")));
  // The layer gets a parent, so that its removal from the scene can be seen in the parent's child
  // count.
  auto root = engine::Group::create();
  root->insert(group);
  std::vector<engine::ObjectPtr> objects;
  // Copies the display objects in registry order (g, a, b, c), which keeps them alive for the
  // checks and makes index 2 the item "b".
  for (const auto& i : layer.pItems) objects.push_back(i->pDisplayGroup);
  // The glow effect on "c" runs as a tween, so there is something for destroy to stop.
  EXPECT_GT(engine::runtime().tweens().count(), 0u);

  // Taking out one item also removes its display object, and the registry goes from four entries
  // to three.
  layer.destroyItemById("b");
  EXPECT_FALSE(layer.getItemById("b"));
  EXPECT_TRUE(objects[2]->isRemoved());
  EXPECT_EQ(layer.pItems.size(), 3u);
  // An unknown id is ignored.
  layer.destroyItemById("nobody");
  EXPECT_EQ(layer.pItems.size(), 3u);

  layer.destroy();
  EXPECT_TRUE(layer.pItems.empty());
  EXPECT_EQ(root->numChildren(), 0u);
  // Covers "b" as well, which was removed earlier, so destroying the layer afterwards must cope
  // with an item already gone.
  for (const auto& o : objects) EXPECT_TRUE(!o || o->isRemoved());
  // Gives the tween list time to drop what was stopped before it is counted.
  runFor(100);
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);
}
