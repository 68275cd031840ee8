// Formula-driven decorations: ticker strips, floating loops and thunder flicker.
#include "app/core/booksystem/codeanimationmanager.h"

#include <cmath>
#include <numbers>

#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Moves display objects by formula, with one record per decoration in pAnimations. Both
// addAnimation forms turn their parameters into Param values and meet in add, which checks them,
// fills the record for its kind and stores it. Tickers and floats then advance by one step in
// onEnterFrame, so they need init to have registered it. Thunder runs on timers instead: a
// repeating main timer starts a burst, and one-shot secondary timers chain its flickers. destroy
// ends it all, and add refuses new records until the next init.
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr const char* kTag = "[Code Animations] - ";

// random(hi - lo) + lo when both are given and hi is above lo, else `otherwise`. A gap
// below one whole unit leaves nothing to draw from, so it counts as no gap.
double drawAbove(const std::optional<double>& lo, const std::optional<double>& hi,
                 double otherwise) {
  // Written as a negated comparison so that a NaN on either side also falls back to `otherwise`.
  if (!lo || !hi || !(*hi > *lo)) return otherwise;
  // For 20 and 50 the gap is 30 and the result random(30) + 20; for 2.5 and 5 it is 2 and
  // random(2) + 2.5. The cap below keeps a huge gap inside the range of int.
  const double gap = std::floor(*hi - *lo);
  if (gap < 1) return otherwise;
  return engine::random(static_cast<int>(std::min(gap, 2147483647.0))) + *lo;
}

std::string describe(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "\"" : ", \"") + t + "\"";
  return out.empty() ? "none" : out;
}

}  // namespace

// Until init is called the list accepts records, but no frame callback moves them, and init starts
// again with an empty list.
CodeAnimationManager::CodeAnimationManager() : pAnimations(std::vector<CodeAnimationPtr>{}) {}

CodeAnimationManager::~CodeAnimationManager() {
  // The runtime may already be gone at the very end of the program; only a live run has
  // anything registered with it.
  if (pEnterFrameHandler != 0 || pAnimations) destroy();
}

void CodeAnimationManager::init() {
  // A second init without destroy would leave the first run's timers and registration behind.
  if (pEnterFrameHandler != 0) destroy();
  // destroy leaves the list absent, so it has to be created again before add will accept anything.
  pAnimations.emplace();
  pEnterFrameHandler = engine::runtime().frameListeners().add(
      [this](const engine::FrameEvent& e) { onEnterFrame(e); }, pLifetime.lifetime());
}

CodeAnimationPtr CodeAnimationManager::addAnimation(const engine::ObjectPtr& displayObject,
                                                    const std::string& type,
                                                    const std::vector<std::string>& params) {
  std::vector<Param> p;
  p.reserve(params.size());
  // The text is kept beside the number because a ticker's direction is a word.
  for (const auto& t : params) p.push_back({toNumber(t), t});
  auto a = add(displayObject, type, p);
  // The parameters are printed only when they were the cause: a stopped manager or a missing
  // object has already been named by add.
  if (!a && pAnimations && displayObject)
    engine::log(std::string(kTag) + "parameters were " + describe(params));
  return a;
}

CodeAnimationPtr CodeAnimationManager::addAnimation(const engine::ObjectPtr& displayObject,
                                                    const std::string& type,
                                                    const std::vector<double>& params) {
  std::vector<Param> p;
  p.reserve(params.size());
  // A number that is not finite counts as missing, just like unreadable text. No text is passed
  // on, so a ticker added this way has no direction and stands still.
  for (double v : params)
    p.push_back({std::isfinite(v) ? std::optional<double>(v) : std::nullopt, {}});
  return add(displayObject, type, p);
}

CodeAnimationPtr CodeAnimationManager::add(const engine::ObjectPtr& displayObject,
                                           const std::string& type,
                                           const std::vector<Param>& params) {
  if (!pAnimations) {
    engine::log(std::string(kTag) + "Error: " + type + " added while the animations are stopped");
    return nullptr;
  }
  if (!displayObject) {
    engine::log(std::string(kTag) + "Error: " + type + " has no object to move");
    return nullptr;
  }
  auto a = std::make_shared<CodeAnimation>();
  a->displayObject = displayObject;
  a->type = type;
  bool ok = true;
  if (type == "ticker")
    ok = fillTicker(*a, *displayObject, params);
  else if (type == "thunder")
    ok = fillThunder(*a, params);
  else if (type == "float")
    ok = fillFloat(*a, *displayObject, params);
  // Any other kind is kept and never moves.
  if (!ok) return nullptr;
  // Stored only after its parameters passed, so a refused record never enters the list. It must be
  // there before a burst starts, because startFlicker looks for it in the list.
  pAnimations->push_back(a);
  if (type == "thunder") {
    // The timer holds the record weakly: a tick after the record is gone does nothing. The period
    // can be read without a test because fillThunder has refused a missing one.
    std::weak_ptr<CodeAnimation> weak = a;
    a->mainTimer = engine::runtime().timers().performWithDelay(
        *params[0].number,
        [this, weak](const engine::TimerEvent& e) {
          if (auto r = weak.lock()) onMainTimer(e, *r);
        },
        0, pLifetime.lifetime());
  }
  return a;
}

bool CodeAnimationManager::fillTicker(CodeAnimation& a, const engine::DisplayObject& o,
                                      const std::vector<Param>& p) {
  // A parameter that was not given reads the same as one that is not a number.
  auto num = [&](size_t i) { return i < p.size() ? p[i].number : std::nullopt; };
  if (!num(0) || !num(1) || !num(2)) {
    engine::log(std::string(kTag) + "Error: ticker needs numbers for its two bounds and its speed");
    return false;
  }
  a.leftBound = *num(0);
  a.rightBound = *num(1);
  // The order is two bounds, speed, optional upper speed, direction. The speed is in tenths of a
  // unit per frame: 20 alone moves 2 units, while 20 and 50 draw one speed between them for the
  // whole run.
  const double speed = drawAbove(num(2), num(3), *num(2)) / 10;
  a.speedX = a.speedY = 0;
  // The position is kept as a double here, so small steps do not gather the rounding of the
  // object's float coordinates.
  a.realX = o.x();
  a.realY = o.y();
  // Any other word, or none, leaves both speeds at 0 and the strip stays where it is.
  const std::string direction = p.size() > 4 ? p[4].text : std::string();
  if (direction == "left")
    a.speedX = -speed;
  else if (direction == "right")
    a.speedX = speed;
  else if (direction == "top")
    a.speedY = -speed;
  else if (direction == "bottom")
    a.speedY = speed;
  return true;
}

bool CodeAnimationManager::fillThunder(CodeAnimation& a, const std::vector<Param>& p) {
  // add uses this same first parameter as the main timer's delay, so zero and negative values must
  // be refused here.
  const auto period = p.empty() ? std::nullopt : p[0].number;
  if (!period || *period <= 0) {
    engine::log(std::string(kTag) + "Error: thunder needs a period in ms above 0");
    return false;
  }
  a.numFlashes = kNumFlashes;
  a.currentNumFlashes = 0;
  return true;
}

bool CodeAnimationManager::fillFloat(CodeAnimation& a, const engine::DisplayObject& o,
                                     const std::vector<Param>& p) {
  auto num = [&](size_t i) { return i < p.size() ? p[i].number : std::nullopt; };
  // The order is amplitude from and to, then speed from and to. The second and third are required;
  // without the first or fourth, the required value is used as it is.
  if (!num(1) || !num(2)) {
    engine::log(std::string(kTag) + "Error: float needs numbers for its amplitude and its speed");
    return false;
  }
  // The whole number is divided by 2 pi as it always was, so start angles reach about 57.
  a.yangle = engine::random(360) / kTwoPi;
  a.xangle = engine::random(360) / kTwoPi;
  // Each axis draws its own speed and amplitude, so the two need not move in step.
  const double sx = drawAbove(num(2), num(3), *num(2));
  const double sy = drawAbove(num(2), num(3), *num(2));
  // A speed of 20 gives 20 / 2 pi / 20, about 0.159 radians per frame, or roughly 40 frames for a
  // full swing.
  a.yangleSpeed = sy / kTwoPi / 20;
  a.xangleSpeed = sx / kTwoPi / 20;
  a.xamplitude = drawAbove(num(0), num(1), *num(1));
  a.yamplitude = drawAbove(num(0), num(1), *num(1));
  a.xinitial = o.x();
  a.yinitial = o.y();
  return true;
}

void CodeAnimationManager::onEnterFrame(const engine::FrameEvent&) {
  if (!pAnimations) return;
  for (const auto& a : *pAnimations) {
    auto o = a->displayObject.lock();
    // The record of a vanished object stays in the list, idle, until destroy.
    if (!o) continue;
    if (a->type == "ticker") {
      // An axis without speed is not written at all, so whatever else places the object on it
      // keeps its effect.
      if (a->speedX != 0) {
        a->realX += a->speedX;
        // Passing one bound jumps to the other and drops the overshoot: with bounds -100 and 500
        // and a speed of -2, -99 becomes -101 and then 500.
        if (a->realX < a->leftBound)
          a->realX = a->rightBound;
        else if (a->realX > a->rightBound)
          a->realX = a->leftBound;
        o->setX(static_cast<float>(a->realX));
      }
      if (a->speedY != 0) {
        a->realY += a->speedY;
        // The same two bounds serve vertical strips, the left one as the lower limit of y.
        if (a->realY < a->leftBound)
          a->realY = a->rightBound;
        else if (a->realY > a->rightBound)
          a->realY = a->leftBound;
        o->setY(static_cast<float>(a->realY));
      }
    } else if (a->type == "float") {
      // Computed from the starting position each time, so rounding cannot make the object wander
      // off.
      o->setX(static_cast<float>(a->xinitial + std::sin(a->xangle) * a->xamplitude));
      o->setY(static_cast<float>(a->yinitial + std::sin(a->yangle) * a->yamplitude));
      a->xangle += a->xangleSpeed;
      a->yangle += a->yangleSpeed;
      if (a->xangle > kTwoPi) a->xangle = 0;
      if (a->yangle > kTwoPi) a->yangle = 0;
    }
  }
}

void CodeAnimationManager::onMainTimer(const engine::TimerEvent&, CodeAnimation& a) {
  if (a.type != "thunder") return;
  // A period shorter than a burst would start a second burst inside the first; the single
  // flicker count cannot keep two apart, so the tick is let go while one runs.
  if (a.secondaryTimer != 0) return;
  startFlicker(a, engine::random(kLongestFlickerMs));
}

void CodeAnimationManager::onSecondaryTimer(const engine::TimerEvent&, CodeAnimation& a) {
  if (a.type != "thunder") return;
  // This one-shot timer is spent. A handle other than 0 means a burst is running, so it must be
  // cleared here or onMainTimer would skip each later burst.
  a.secondaryTimer = 0;
  auto o = a.displayObject.lock();
  if (o) o->setVisible(!o->isVisible());
  const int d = engine::random(kLongestFlickerMs);
  // With 10 flashes the first ten calls each start another timer and the eleventh ends the burst.
  if (a.currentNumFlashes < a.numFlashes) {
    startFlicker(a, d);
    a.currentNumFlashes += 1;
  } else {
    a.currentNumFlashes = 0;
    // However the toggles fell, the burst ends hidden, so the lightning is not left on the screen.
    if (o) o->setVisible(false);
  }
}

void CodeAnimationManager::startFlicker(CodeAnimation& a, double ms) {
  // Records live in shared pointers; the timer holds its record weakly.
  std::weak_ptr<CodeAnimation> weak;
  // Only a reference is at hand, so the list is searched for the shared pointer that owns the
  // record. If it is not found, the timer fires without effect.
  if (pAnimations)
    for (const auto& r : *pAnimations)
      if (r.get() == &a) weak = r;
  a.secondaryTimer = engine::runtime().timers().performWithDelay(
      ms,
      [this, weak](const engine::TimerEvent& e) {
        if (auto r = weak.lock()) onSecondaryTimer(e, *r);
      },
      1, pLifetime.lifetime());
}

void CodeAnimationManager::destroy() {
  if (!pAnimations) return;
  if (pEnterFrameHandler != 0) engine::runtime().frameListeners().remove(pEnterFrameHandler);
  pEnterFrameHandler = 0;
  auto& list = *pAnimations;
  while (!list.empty()) {
    auto& a = *list.back();
    if (a.mainTimer != 0) engine::runtime().timers().cancel(a.mainTimer);
    if (a.secondaryTimer != 0) engine::runtime().timers().cancel(a.secondaryTimer);
    // Callers may still hold a record returned by addAnimation, so its handles and object are
    // cleared before the list lets go of it.
    a.mainTimer = a.secondaryTimer = 0;
    a.displayObject.reset();
    list.pop_back();
  }
  // An absent list, unlike an empty one, marks the manager as stopped: onEnterFrame and a second
  // destroy return at once.
  pAnimations.reset();
}

}  // namespace fabula
