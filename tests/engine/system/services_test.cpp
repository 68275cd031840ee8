// The services' start and per-frame pump as the headless runner uses them: the simulated
// mixer on the runtime's virtual clock with its audio log, and one pump for every queue.
#include "engine/app/services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/launch.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/net/http.h"
#include "engine/runtime/runtime.h"
#include "engine/system/alerts.h"
#include "engine/system/device.h"

namespace fs = std::filesystem;

namespace {

// Starts the services from headless launch options and checks that three queues are served by one
// pump: sound ends, alert answers and refused requests. Each frame first advances the virtual
// clock and then pumps, so every callback arrives from pumpServices at a known time. The mixer and
// the runtime are shared by the process, so the test resets the runtime first and clears both at
// the end.
TEST(Services, HeadlessStartUsesTheVirtualClockAndWritesTheAudioLog) {
  fs::path out = fs::path(FABULA_TEST_OUT) / "services";
  // The whole log is compared below, so a file from an earlier run must not survive.
  fs::remove_all(out);
  fs::create_directories(out);
  engine::resetRuntime();
  auto opts = engine::LaunchOptions::parse({"fabula", "--headless", "--script", "x", "--out",
                                            out.string(), "--store", "apple", "--lang", "fr"});
  engine::startServices(opts);
  EXPECT_EQ(engine::device().store, "apple");
  EXPECT_EQ(engine::device().interfaceLanguage, "fr");

  auto* sim = dynamic_cast<engine::SimulatedMixer*>(&engine::mixer());
  ASSERT_TRUE(sim) << "headless runs use the simulated mixer";
  std::vector<engine::ChannelEnd> ends;
  auto tap = sim->makeSound("tap.mp3", 110);
  sim->play(tap,
            {.channel = 5, .onComplete = [&](const engine::ChannelEnd& e) { ends.push_back(e); }});
  bool alerted = false;
  engine::alerts().show("Warning", "x", {"OK"}, [&](int) { alerted = true; });
  bool answered = false;
  engine::net::get("ftp://refused", [&](const engine::net::Response& r) { answered = r.isError; });

  for (int frame = 0; frame < 3; ++frame) {  // 100 ms of frames
    engine::runtime().advanceFrame();
    engine::pumpServices();
  }
  EXPECT_TRUE(alerted);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(ends.empty()) << "110 ms have not passed at frame 3 (100 ms)";
  // The fourth frame is at about 133 ms, the first one past the 110 ms length.
  engine::runtime().advanceFrame();
  engine::pumpServices();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].completed);

  // The end is stamped 110, when the sound ran out, not with the 133 ms of the frame that reported
  // it.
  auto log = engine::readFile((out / "audio.log").string()).value_or("");
  EXPECT_EQ(log, "0 load tap.mp3 110\n0 play 5 tap.mp3 loops=0\n110 end 5 completed\n");
  engine::setMixer(nullptr);
  engine::resetRuntime();
}

}  // namespace
