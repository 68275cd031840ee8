// Scene layer: building items from a layer element, the item registry, parallax moves.
#include "app/core/booksystem/scenelayer.h"

#include <type_traits>

#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/sceneitems/buttonitem.h"
#include "app/core/booksystem/sceneitems/imageitem.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/core/booksystem/sceneitems/textfielditem.h"
#include "app/core/booksystem/sceneitems/textitem.h"
#include "app/core/booksystem/triggersinterface.h"
#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"

namespace fabula {
namespace {

// Kinds written elsewhere are used once they take the common item shape.
template <class T>
SceneItemPtr makeKind(const char* type) {
  // The branch not taken is discarded at compile time, so a type that is abstract or lacks a
  // default constructor still compiles here. It then yields null, and parseItem skips the element.
  if constexpr (std::is_base_of_v<SceneItem, T> && std::is_default_constructible_v<T>) {
    return std::make_shared<T>();
  } else {
    engine::log(std::string("[Scene Layer] - Error: item kind not available: ") + type);
    return nullptr;
  }
}

// A copy of the element with its id replaced, for clone; children are shared, unchanged.
XmlNodePtr withId(const XmlNode& source, const std::string& newId) {
  auto copy = std::make_shared<XmlNode>(source.name());
  copy->setValue(source.value());
  for (const auto& c : source.children()) copy->addChild(c);
  // Counts how often a name has come up, so that a repeated attribute gets its own value in turn:
  // for a="1" a="2" the first pass copies values[0], the second values[1].
  std::map<std::string, size_t> seen;
  for (const auto& p : source.properties()) {
    // The old id is left out and the new one added after the loop, so the copy has exactly one.
    if (p.name == "id") continue;
    const auto& values = source.attrValues(p.name);
    size_t k = seen[p.name]++;
    if (k < values.size()) copy->addProperty(p.name, values[k]);
  }
  copy->addProperty("id", newId);
  return copy;
}

}  // namespace

GroupItem::GroupItem() : SceneItem("group") {}

engine::ObjectPtr GroupItem::build(const std::string& id, const XmlNodePtr& element,
                                   const std::string&, engine::Folder, const SceneItemPtr& parent) {
  pId = id;
  // Kept here because the group branch of parseItem does not store the element itself, and clone
  // needs it.
  pItemXML = element;
  pParentItem = parent;
  auto group = engine::Group::create();
  group->setAnchorChildren(true);
  pDisplayGroup = group;
  return group;
}

void GroupItem::destroy() {
  if (pDisplayGroup) pDisplayGroup->removeSelf();
  pDisplayGroup.reset();
  // The children are only let go, not destroyed: the layer lists them in pItems as well and
  // destroys them from there.
  pChildren.clear();
}

SceneLayer::SceneLayer() : pDisplayGroup(engine::Group::create()) {}

// Takes nothing off the display; that is the work of destroy, which the owner calls beforehand, as
// BookScene does in tearDown.
SceneLayer::~SceneLayer() = default;

// Groups are not made here: parseItem handles "group" itself because it must also build the
// children.
SceneItemPtr SceneLayer::makeItem(const std::string& type) const {
  if (type == "image") return std::make_shared<ImageItem>();
  if (type == "text") return std::make_shared<TextItem>();
  if (type == "simpletext") return std::make_shared<SimpleTextItem>();
  if (type == "button") {
    return makeKind<ButtonItem>("button");
  }
  if (type == "textfield") {
    return makeKind<TextFieldItem>("textfield");
  }
  if (type == "animation") {
    return makeKind<AnimationItem>("animation");
  }
  if (type == "scrolltext") return std::make_shared<ScrollTextItem>();
  return nullptr;  // unknown kinds are skipped without a word
}

engine::GroupPtr SceneLayer::build(const XmlNode& layer, const std::string& sceneId,
                                   TriggersInterface* triggers, const std::string& resourcesPath,
                                   engine::Folder resourcesBasePath) {
  // Lines about bad numbers name the scene when the caller has not named the file.
  const ReadingFile reading(sceneId.empty() ? ReadingFile::current() : "scene " + sceneId);
  // The triggers manager and both resource values must be in place before the loop below, since
  // parseItem reads them for each item.
  pTriggersManager = triggers;
  pResourcesPath = resourcesPath;
  pResourcesBasePath = resourcesBasePath;
  pDeep = boundedAttr(layer, "@deep").value_or(0);
  pId = layer.attr("@id").value_or("");
  if (auto y = boundedAttr(layer, "@yoffset")) pYOffset = *y;
  pSceneId = sceneId;

  for (const auto& element : layer["item"]) {
    // Top-level items are inserted here, and later elements lie above earlier ones. The children
    // of a group are inserted into that group inside parseItem.
    if (auto built = parseItem(element, nullptr)) pDisplayGroup->insert(built->first);
  }

  // The canvas centred on the visible area, cropped on the sides it overflows.
  const auto origin = engine::displayConfig().canvasToContent(0, 0);
  pDisplayGroup->setPosition(origin.x, origin.y);
  // Remembered because move computes absolute positions from it instead of nudging the group.
  pOrigin = origin;
  return pDisplayGroup;
}

std::optional<std::pair<engine::ObjectPtr, SceneItemPtr>> SceneLayer::parseItem(
    const XmlNodePtr& elementPtr, const SceneItemPtr& parent) {
  if (!elementPtr) return std::nullopt;
  const XmlNode& el = *elementPtr;
  const auto& cfg = engine::displayConfig();

  // Kinds the layer does not know are skipped before anything is read or said about them.
  const std::string type = el.attr("@type").value_or("");
  SceneItemPtr item;
  if (type != "group") {
    item = makeItem(type);
    if (!item) return std::nullopt;
  }

  const std::string id = el.attr("@id").value_or("");
  // Without @left and @top an item goes to the upper left corner of a canvas whose origin is its
  // centre: a content width of 960 gives -480.
  const double left = boundedAttr(el, "@left").value_or(-cfg.contentWidth / 2.0);
  double top = boundedAttr(el, "@top").value_or(-cfg.contentHeight / 2.0);
  if (auto fromTop = el.attr("@fromdevicetop")) {
    // Three cases: a number within the range replaces @top and is shifted by gYOffset, a number
    // outside it leaves @top in force, and text that is no number leaves @top too but is logged.
    if (auto n = toNumber(*fromTop);
        n && boundedNumber(*fromTop, ranges::kPosition, "@fromdevicetop"))
      top = *n + gYOffset;
    else if (!n)
      engine::log("[Scene Layer] - Error: fromdevicetop is not a number: \"" + *fromTop +
                  "\" (item " + id + ")");
  }
  const double rotation = boundedAttr(el, "@rotation").value_or(0);
  const double xScale = boundedAttr(el, "@xscale").value_or(1);
  const double yScale = boundedAttr(el, "@yscale").value_or(1);
  const double anchorX = boundedAttr(el, "@anchorx").value_or(0.5);
  const double anchorY = boundedAttr(el, "@anchory").value_or(0.5);
  const auto visibleAttr = el.attr("@visible");
  // No attribute means visible. Once it is written, only a value that reads as 1 shows the item; a
  // value that is not a number hides it.
  const bool visible = !visibleAttr || toNumber(*visibleAttr) == 1.0;
  double alpha = 1;
  if (auto a = el.attr("@alpha")) {
    // Handled like fromdevicetop above: a value that is refused leaves the item fully opaque.
    if (auto n = toNumber(*a); n && boundedNumber(*a, ranges::kUnit, "@alpha"))
      alpha = *n;
    else if (!n)
      engine::log("[Scene Layer] - Error: alpha is not a number: \"" + *a + "\" (item " + id + ")");
  }

  engine::ObjectPtr object;
  if (type == "group") {
    auto group = std::make_shared<GroupItem>();
    object = group->build(id, elementPtr, pResourcesPath, pResourcesBasePath, parent);
    item = group;
    // The group enters the list before its children, so its position is lower than theirs and
    // destroy, working from the back, reaches the children first.
    pItems.push_back(group);
    auto display = std::static_pointer_cast<engine::Group>(object);
    for (const auto& childElement : el["item"]) {
      // A child that is unknown or fails to build is left out, and the rest of the group goes on.
      // The recursion lets groups nest.
      if (auto child = parseItem(childElement, group)) {
        display->insert(child->first);
        group->pChildren.push_back(child->second);
      }
    }
  } else {
    object = item->build(id, elementPtr, pResourcesPath, pResourcesBasePath, parent);
    // A failed item has not been listed or given to the triggers yet, so returning here leaves no
    // trace of it in the layer.
    if (!object) {
      engine::log("[Scene Layer] - Error: item could not be built: " + id);
      return std::nullopt;
    }
    // Every kind keeps its element, so any item can be cloned.
    if (!item->pItemXML) item->pItemXML = elementPtr;
    pItems.push_back(item);
  }

  // Named after the item, so event logs and tests can tell what was touched.
  if (object->name.empty()) object->name = id;
  // These settings come after build and win over it: TextItem and TextFieldItem place their own
  // object, and the position is set again here with this method's defaults.
  object->setVisible(visible);
  object->setAnchorX(static_cast<float>(anchorX));
  object->setAnchorY(static_cast<float>(anchorY));
  object->setX(static_cast<float>(left));
  object->setY(static_cast<float>(top));
  object->setAlpha(static_cast<float>(alpha));
  object->setRotation(static_cast<float>(rotation));
  object->setXScale(static_cast<float>(xScale));
  object->setYScale(static_cast<float>(yScale));

  if (pTriggersManager) {
    // The item is made known before its actions are added. Children of a group have been through
    // this already, as the recursion above ran first.
    pTriggersManager->addItem(item);
    if (auto actions = el.attr("@actions")) pTriggersManager->addActions(item, *actions);
  }

  if (auto* transitions = el.first("transitions")) {
    TransitionMap map;
    // Of two transitions with the same id the later one stays; one without an id is filed under
    // the empty string.
    for (const auto& t : (*transitions)["transition"])
      map[t->attr("@id").value_or("")] = createTransition(*t);
    item->pTransitions = std::move(map);
  }
  return std::make_pair(object, item);
}

TransitionSpec SceneLayer::createTransition(const XmlNode& t) {
  // An attribute that is not given leaves its field without a value, so a transition can tell "not
  // mentioned" from 0.
  TransitionSpec s;
  s.x = boundedAttr(t, "@x");
  s.y = boundedAttr(t, "@y");
  s.xScale = boundedAttr(t, "@xscale");
  s.yScale = boundedAttr(t, "@yscale");
  s.rotation = boundedAttr(t, "@rotation");
  s.alpha = boundedAttr(t, "@alpha");
  s.time = boundedAttr(t, "@time");
  s.delay = boundedAttr(t, "@delay");
  if (auto curve = t.attr("@transition")) s.ease = transitionEase(*curve);
  return s;
}

// Searches from the front, so with duplicate ids the item built first wins. The position counts
// from 1.
std::optional<FoundItem> SceneLayer::getItemById(const std::string& id) const {
  for (size_t i = 0; i < pItems.size(); ++i)
    if (pItems[i]->pId == id) return FoundItem{pItems[i], static_cast<int>(i) + 1};
  return std::nullopt;
}

void SceneLayer::destroyItemById(const std::string& id) {
  auto found = getItemById(id);
  if (!found) return;
  // The result holds a shared pointer, so the item outlives its removal from the list below. The
  // erase takes one off the position to get back to an index from 0.
  found->item->destroy();
  pItems.erase(pItems.begin() + (found->position - 1));
}

SceneItemPtr SceneLayer::clone(const std::string& id, const std::string& newId,
                               std::optional<double> x, std::optional<double> y) {
  auto found = getItemById(id);
  if (!found) return nullptr;
  const auto& source = found->item;
  if (!source->pItemXML) return nullptr;
  // Without a given coordinate the clone takes the place where the source stands now, not the one
  // in its element, so earlier moves are kept.
  const double atX = x.value_or(source->pDisplayGroup ? source->pDisplayGroup->x() : 0);
  const double atY = y.value_or(source->pDisplayGroup ? source->pDisplayGroup->y() : 0);
  // With no parent given, the clone becomes a top-level item. In a cloned group only the group
  // gets the new id; the children's elements are shared, so their ids occur twice and getItemById
  // still finds the earlier ones.
  auto built = parseItem(withId(*source->pItemXML, newId), nullptr);
  if (!built) return nullptr;
  // Must follow parseItem, which has just placed the object by its @left and @top.
  built->first->setPosition(static_cast<float>(atX), static_cast<float>(atY));
  pDisplayGroup->insert(built->first);
  // The item just made, even when an earlier item already had the new id.
  return built->second;
}

void SceneLayer::dispatchOnLoadEvent() {
  const engine::ObjectEvent onLoad("onLoad");
  if (pDisplayGroup) pDisplayGroup->dispatchEvent(onLoad);
  // A handler may add or remove items; walk a copy.
  const auto items = pItems;
  for (const auto& item : items)
    if (item->pDisplayGroup) item->pDisplayGroup->dispatchEvent(onLoad);
}

void SceneLayer::move(double distance, int orientation, double xOffset, double yOffset) {
  if (!pDisplayGroup) return;
  // Accumulates over the calls, while the two offsets are taken afresh each time. With pDeep 0.5 a
  // distance of 100 shifts the layer 50 to the left; with pDeep 0 the layer stays put.
  pRealXPosition -= distance * pDeep;
  const double dx = xOffset * pDeep, dy = yOffset * pDeep;
  // Moves are counted from where build placed the canvas, so they keep it centred.
  const double ox = pOrigin.x, oy = pOrigin.y;
  // Orientation 0 scrolls along x; any other value applies the same accumulated distance along y.
  if (orientation == 0)
    pDisplayGroup->setPosition(static_cast<float>(ox + pRealXPosition + dx),
                               static_cast<float>(oy + dy + pYOffset));
  else
    pDisplayGroup->setPosition(static_cast<float>(ox + dx),
                               static_cast<float>(oy + pRealXPosition + dy + pYOffset));
}

void SceneLayer::destroy() {
  while (!pItems.empty()) {
    auto item = pItems.back();
    // Taken off the list before its destroy runs, so the list never offers a half-destroyed item.
    pItems.pop_back();
    item->destroy();
  }
  if (pDisplayGroup) pDisplayGroup->removeSelf();
  pDisplayGroup.reset();
}

}  // namespace fabula
