// Temporary entry point: a small engine scene (a drawn image, text, a tween and a tappable
// button) shown in a window or by the headless runner, until the app's own start-up lands.
#include <cmath>
#include <vector>

#include "engine/engine.h"

namespace {
using namespace engine;

// A soft sun disc drawn into a texture, so the demo needs no files.
TexturePtr makeSun(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - size / 2.f, y + 0.5f - size / 2.f) / (size / 2.f);
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = 255, p[1] = static_cast<uint8_t>(200 - 80 * std::min(d, 1.f)), p[2] = 40;
      p[3] = static_cast<uint8_t>(255 * std::clamp((1 - d) * 8, 0.f, 1.f));
    }
  return Texture::fromPixels(size, size, px.data());
}

class DemoScene : public Scene {
 public:
  void create(const SceneParams&) override {
    const DisplayConfig& c = displayConfig();
    auto sky = Rectangle::create(c.actualContentWidth, c.actualContentHeight);
    sky->setAnchor(0, 0);
    sky->setPosition(c.screenOriginX, c.screenOriginY);
    sky->setFillColor({0.11f, 0.21f, 0.34f, 1});
    view->insert(sky);

    auto layer = Group::create();  // the design canvas, centred like the app's layers
    layer->setPosition((c.actualContentWidth - kCanvasWidth) / 2, (c.actualContentHeight - kCanvasHeight) / 2);
    view->insert(layer);
    auto page = Rectangle::create(kCanvasWidth, kCanvasHeight);
    page->setAnchor(0, 0);
    page->setFillColor({0.95f, 0.98f, 0.93f, 1});
    layer->insert(page);

    sun_ = Image::fromTexture(makeSun(256), 300, 300);
    sun_->name = "sun";
    sun_->setPosition(480, 420);
    layer->insert(sun_);
    TweenProps rise;
    rise.y = 220;
    rise.alpha = 0;
    TweenOptions slow;
    slow.time = 800;
    slow.ease = ease::outQuad;
    runtime().tweens().from(sun_, rise, slow);

    auto title = Text::create("Fabula", "Bariol-Bold", 96, 900, TextAlign::Center);
    title->setColor({0.11f, 0.21f, 0.34f, 1});
    title->setPosition(480, 720);
    layer->insert(title);

    button_ = Rectangle::create(360, 130);
    button_->name = "button";
    button_->setFillColor({0.9f, 0.42f, 0.2f, 1});
    button_->setPosition(480, 1050);
    layer->insert(button_);
    label_ = Text::create("Tap me", "Questrian", 48, 340, TextAlign::Center);
    label_->setColor({1, 1, 1, 1});
    label_->setPosition(480, 1050);
    label_->setHitTestable(false);
    layer->insert(label_);
    button_->setTapHandler([this](const TouchEvent&) {
      ++taps_;
      label_->setText("Tapped " + std::to_string(taps_));
      button_->setFillColor(taps_ % 2 ? Color{0.3f, 0.65f, 0.35f, 1} : Color{0.9f, 0.42f, 0.2f, 1});
      TweenProps turn;
      turn.rotation = taps_ % 2 ? 6.0 : 0.0;
      TweenOptions quick;
      quick.time = 250;
      quick.ease = ease::outBack;
      runtime().tweens().to(button_, turn, quick);
      return true;
    });
  }

 private:
  ImagePtr sun_;
  std::shared_ptr<Rectangle> button_;
  TextPtr label_;
  int taps_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  App app(LaunchOptions::parse(argc, argv));
  if (!app.init()) return 2;
  if (!app.options().resources.empty()) folders().setResourceDir(app.options().resources);
  runtime().scenes().registerScene<DemoScene>("demo");
  runtime().scenes().gotoScene("demo");
  runtime().events().addEventListener("key", [&app](const Event& e) {
    if (e.get("keyName") == "back" && !app.options().headless) app.requestQuit();
    return true;
  });
  return app.run();
}
