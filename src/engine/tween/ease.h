// The standard ease curves (Robert Penner's formulas) over normalised time: each maps
// t in [0, 1] to progress, 0 at t = 0 and 1 at t = 1; back and elastic curves overshoot.
// Descriptions name curves by text; easeByName maps those names.
#pragma once

#include <optional>
#include <string>

namespace engine {

using Ease = double (*)(double t);

namespace ease {
double linear(double t);
// Quadratic ("plain") curves.
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double outInQuad(double t);
// Back: overshoot s = 1.70158.
double inBack(double t);
double outBack(double t);
double inOutBack(double t);
double outInBack(double t);
// Elastic: period 0.3 (0.45 for in-out), amplitude 1.
double inElastic(double t);
double outElastic(double t);
double inOutElastic(double t);
double outInElastic(double t);
// Bounce: the 7.5625 / 2.75 bounces.
double inBounce(double t);
double outBounce(double t);
double inOutBounce(double t);
double outInBounce(double t);
// Exponential.
double inExpo(double t);
double outExpo(double t);
double inOutExpo(double t);
// A softer elastic ease-out for popups: longer period, lower rings, settles sooner.
double outElasticSoft(double t);
}  // namespace ease

// The curve of a description name: "linear", "easeIn", "easeOut", "easeInOut", "easeOutIn",
// and "easeInBack" ... "easeOutInBounce" (families Back, Elastic, Bounce), plus "easeInExpo",
// "easeOutExpo", "easeInOutExpo" and "easeOutElasticSoft". Unknown names give nothing.
std::optional<Ease> findEase(const std::string& name);
// As findEase, but an unknown name gives linear, the tweens' default curve.
Ease easeByName(const std::string& name);

}  // namespace engine
