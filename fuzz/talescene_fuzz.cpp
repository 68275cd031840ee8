// Fuzz target for a tale scene built from its description, as the tale view builds one: any
// bytes that parse as a `scene` element give a view that shows, answers a swipe, a tap and a
// few seconds of frames, and goes again, never a crash.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenes/bookscene.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "fuzzfiles.h"

namespace {

// Drives one tale scene by hand through its whole life: parse, create, show, touches, hide,
// destroy. The app's global managers and the harness are built once, on the first input, and stay
// for the later ones. Each input then makes its own view, puts it on the shared stage and plays
// frames between the touch events. The closing steps empty that shared state again, so the order
// from show to clean-up matters.
void setUpApp() {
  static const bool done = [] {
    fuzz::setUp();
    static engine::Harness harness(90, 160, 1);
    engine::setMixer(
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); }));
    fabula::th = std::make_shared<fabula::TableHelper>();
    fabula::gConfig = std::make_shared<fabula::Config>("en");
    fabula::gConfig->init();
    fabula::_ = std::make_shared<fabula::Localize>("en");
    fabula::_->init();
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
    fabula::gCodeAnimationsManager = std::make_shared<fabula::CodeAnimationManager>();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->loadFromFile("book.xml", "library/chispa/", engine::Folder::Resource);
    return true;
  }();
  (void)done;
}

void frames(int n) {
  for (int i = 0; i < n; ++i) engine::runtime().advanceFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpApp();
  fabula::XMLParser parser;
  fabula::XmlParseResult r =
      parser.ParseXmlText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r) return 0;
  fabula::XmlNodePtr scene;
  // The loop has no break, so the last `scene` child wins: of two, the second is built.
  for (const auto& child : r.document->children())
    if (child->name() == "scene") scene = child;
  if (!scene) return 0;

  auto view = std::make_shared<fabula::BookScene>();
  // The view's group is made and put on the stage here, not by the scene manager, and so is also
  // removed by hand at the end.
  view->view = engine::Group::create();
  engine::runtime().scenes().stage()->insert(view->view);
  engine::SceneParams params;
  params.set("sceneXML", scene);
  view->create(params);
  view->show(engine::Phase::Will, params);
  view->show(engine::Phase::Did, params);
  frames(3);
  // A swipe across the middle, then a tap where figures usually stand.
  const engine::Point a = engine::displayConfig().canvasToContent(800, 600);
  const engine::Point b = engine::displayConfig().canvasToContent(150, 600);
  engine::input().touch(engine::TouchPhase::Began, a.x, a.y, 0);
  // A frame runs before each move, so the scene sees the drag in steps: at i = 3 the finger is
  // halfway from a to b, at i = 6 it has reached b.x.
  for (int i = 1; i <= 6; ++i) {
    frames(1);
    engine::input().touch(engine::TouchPhase::Moved, a.x + (b.x - a.x) * i / 6, a.y, 0);
  }
  engine::input().touch(engine::TouchPhase::Ended, b.x, b.y, 0);
  const engine::Point t = engine::displayConfig().canvasToContent(480, 800);
  engine::input().touch(engine::TouchPhase::Began, t.x, t.y, 0);
  // No frame runs between the two phases of the tap, unlike in the swipe.
  engine::input().touch(engine::TouchPhase::Ended, t.x, t.y, 0);
  frames(90);
  view->hide(engine::Phase::Will);
  view->hide(engine::Phase::Did);
  view->destroy();
  // The stage, timers and touch state outlive this call; what stayed in them would carry over into
  // the next input.
  view->view->removeSelf();
  engine::runtime().scenes().removeAll();
  engine::runtime().timers().cancelAll();
  engine::input().reset();
  return 0;
}
