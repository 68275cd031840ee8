// Shared set-up of the scene layer tests: a fresh runtime, a simulated device, the real
// resource folder, the console captured, and XML written inline.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/util/localize.h"
#include "app/util/xmlparser.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "support/appglobals.h"

namespace scenetest {

inline void useDevice(int pixelWidth, int pixelHeight) {
  engine::displayConfig() = engine::DisplayConfig::forDevice(pixelWidth, pixelHeight);
  fabula::gYOffset = engine::displayConfig().yOffset();
}

inline fabula::XmlNodePtr parse(const std::string& xml) {
  auto r = fabula::XMLParser::newParser().ParseXmlText(xml);
  EXPECT_TRUE(r) << r.error;
  return r.document;
}

// The first element named `name` of an inline document.
inline fabula::XmlNodePtr element(const std::string& xml, const std::string& name = "layer") {
  auto doc = parse(xml);
  if (!doc) return nullptr;
  for (const auto& c : doc->children())
    if (c->name() == name) return c;
  ADD_FAILURE() << "no " << name << " element";
  return nullptr;
}

class SceneTest : public ::testing::Test, protected testsupport::AppGlobals {
 protected:
  void SetUp() override {
    beginGlobals();
    engine::folders().setDocumentsDir(std::string(FABULA_TEST_OUT) + "/documents");
    useDevice(750, 1334);
    fabula::_ = std::make_shared<fabula::Localize>("en");
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::setLogSink({});
    endRuntime();
    endGlobals();
  }
  // Runs the frame loop for about ms milliseconds.
  void runFor(double ms) {
    const double until = engine::runtime().clock().nowMs() + ms - engine::kTimeEpsilonMs;
    while (engine::runtime().clock().nowMs() < until) engine::runtime().advanceFrame();
  }
  bool logged(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }

  std::vector<std::string> lines;
};

}  // namespace scenetest
