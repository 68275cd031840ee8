// Fuzz target for the tale's action texts: the reader accounts for every piece, and the
// trigger engine reads, attaches and runs whatever comes out (on a few plain items and as a
// sequence task) for some frames without a crash, a hang or a console line that breaks.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/core/booksystem/actionsreader.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/booksystem/triggersmanager.h"
#include "app/globals.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/audio/simmixer.h"
#include "engine/runtime/runtime.h"
#include "fuzzfiles.h"

namespace {

std::shared_ptr<engine::SimulatedMixer> gMixer;

// Builds the globals that the reader and the trigger engine work with. The mixer is installed
// before the sound manager's init, and it takes its time from the runtime's clock, so the frames
// advanced below move it too.
void setUpServices() {
  gMixer =
      std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
  engine::setMixer(gMixer);
  fabula::th = std::make_shared<fabula::TableHelper>();
  fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
  fabula::gSoundManager->init();
  fabula::gCodeAnimationsManager = std::make_shared<fabula::CodeAnimationManager>();
  fabula::gBookManager = std::make_shared<fabula::BookManager>();
}

// Counts separators plus one, so empty text is one piece and "a;b;" is three, the last one empty.
size_t pieces(const std::string& text) {
  size_t n = 1;
  for (char c : text) n += c == ';';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  // The static initializer runs on the first input only. Later inputs share these services, which
  // is why each one has to clear up after itself below.
  static const bool ready = (setUpServices(), true);
  (void)ready;
  // Built from pointer and length, because the input has no terminator and may hold zero bytes.
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto read = fabula::readActions(text);
  if (read.actions.size() + read.problems.size() != pieces(text))
    fuzz::fail("a piece neither read nor reported");
  for (const auto& a : read.actions)
    if (a.callback.empty()) fuzz::fail("an action without a name");

  fabula::gCodeAnimationsManager->init();
  {
    // The inner block ends the life of the triggers and their items before the animation manager
    // is destroyed.
    fabula::TriggersManager triggers(nullptr);
    auto view = engine::Group::create();
    // Event names taken from the input join three fixed ones; the set keeps each name once.
    std::set<std::string> events{"tap", "touch", "onLoad"};
    for (const auto& a : read.actions) events.insert(a.event);
    for (const char* id : {"mainScene", "a", "b"}) {
      auto item = std::make_shared<fabula::PlainItem>("plain", id, engine::Group::create());
      view->insert(item->pDisplayGroup);
      triggers.addItem(item);
      triggers.addActions(item, text);
    }
    // The same raw text also goes in as a task at time 0, so it passes through the sequence path
    // as well as the items.
    auto sequence = std::make_shared<fabula::XmlNode>("sequence");
    sequence->addProperty("id", "s");
    sequence->addProperty("loop", "0");
    auto task = std::make_shared<fabula::XmlNode>("task");
    task->addProperty("time", "0");
    task->addProperty("actions", text);
    sequence->addChild(task);
    triggers.addSequence(*sequence);

    triggers.enableTriggers();
    triggers.playSequence("s");
    int dispatched = 0;
    for (const auto& event : events) {
      // At most 16 events are sent, in the set's sorted order, which bounds the work when an input
      // names hundreds.
      if (++dispatched > 16) break;
      for (const auto& item : triggers.pItems)
        if (item->pDisplayGroup) item->pDisplayGroup->dispatchEvent(event);
    }
    // A few frames let timers and tweens started by the actions run.
    for (int frame = 0; frame < 6; ++frame) engine::runtime().advanceFrame();
    triggers.disableTriggers();
    triggers.destroy();
  }
  fabula::gCodeAnimationsManager->destroy();
  // The runtime outlives this input, so anything left over would fire during the next one and make
  // a failure hard to reproduce.
  engine::runtime().tweens().cancelAll();
  engine::runtime().timers().cancelAll();
  gMixer->clearCalls();  // the record of mixer calls would grow over the whole run
  return 0;
}
