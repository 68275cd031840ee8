// Penner's ease equations with start 0, change 1 and duration 1.
#include "engine/tween/ease.h"

#include <cmath>
#include <map>

namespace engine {
namespace ease {
namespace {
// Curves here are pure functions of normalised time, and a name table lets text descriptions pick
// one. In-out forms double t and switch formula halfway, while most out-in forms are assembled by
// one template from an existing out curve and in curve. Only the elastic and exponential curves
// pin their ends for t outside 0 to 1; the others extrapolate, so callers keep t in range.
constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;

// Out-in forms: the out curve over the first half, the in curve over the second.
template <double (*Out)(double), double (*In)(double)>
double outIn(double t) {
  // The halves meet at 0.5 because Out(1) is 1 and In(0) is 0. With the quadratic pair, t = 0.25
  // gives 0.75 / 2 = 0.375 and t = 0.75 gives 0.5 + 0.25 / 2 = 0.625.
  return t < 0.5 ? Out(2 * t) / 2 : 0.5 + In(2 * t - 1) / 2;
}

double elasticIn(double t, double period) {
  // Without this guard the decaying sine would leave a residue at the start, about -0.0005 for
  // period 0.3.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // The quarter-period shift puts the sine at -1 when t reaches 1, so the curve arrives at 1
  // without a jump.
  const double s = period / 4;
  t -= 1;
  return -(std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / period));
}

double elasticOut(double t, double period) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double s = period / 4;
  return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}
}  // namespace

double linear(double t) { return t; }

double inQuad(double t) { return t * t; }
double outQuad(double t) { return -t * (t - 2); }
double inOutQuad(double t) {
  t *= 2;
  if (t < 1) return 0.5 * t * t;
  t -= 1;
  return -0.5 * (t * (t - 2) - 1);
}
double outInQuad(double t) { return outIn<outQuad, inQuad>(t); }

// Negative until t passes about 0.63, dipping to roughly -0.1 near t = 0.42.
double inBack(double t) { return t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) {
  t -= 1;
  return t * t * ((kBack + 1) * t + kBack) + 1;
}
double inOutBack(double t) {
  // Each half is scaled by 0.5, so the larger s keeps the overshoot near 10 %.
  const double s = kBack * 1.525;
  t *= 2;
  if (t < 1) return 0.5 * (t * t * ((s + 1) * t - s));
  t -= 2;
  return 0.5 * (t * t * ((s + 1) * t + s) + 2);
}
double outInBack(double t) { return outIn<outBack, inBack>(t); }

double inElastic(double t) { return elasticIn(t, 0.3); }
double outElastic(double t) { return elasticOut(t, 0.3); }
double inOutElastic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double p = 0.3 * 1.5, s = p / 4;
  // Time now runs from -1 to 1, and both branches give 0.5 at 0.
  t = 2 * t - 1;
  if (t < 0) return -0.5 * std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / p);
  return 0.5 * std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
}
double outInElastic(double t) { return outIn<outElastic, inElastic>(t); }

double outBounce(double t) {
  // Four parabolas of equal steepness; since 7.5625 is 2.75 squared, this one reaches exactly 1 at
  // 1 / 2.75. Each later piece is centred on its own low point.
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}
double inBounce(double t) { return 1 - outBounce(1 - t); }
double inOutBounce(double t) {
  return t < 0.5 ? inBounce(2 * t) * 0.5 : outBounce(2 * t - 1) * 0.5 + 0.5;
}
double outInBounce(double t) { return outIn<outBounce, inBounce>(t); }

// The formula alone would start at 2^-10, about 0.001, rather than 0.
double inExpo(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : std::pow(2, 10 * (t - 1)); }
double outExpo(double t) { return t >= 1 ? 1 : t <= 0 ? 0 : 1 - std::pow(2, -10 * t); }
double inOutExpo(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  t *= 2;
  if (t < 1) return 0.5 * std::pow(2, 10 * (t - 1));
  return 0.5 * (2 - std::pow(2, -10 * (t - 1)));
}

// Twice the plain period: one overshoot of about 18 % and a small dip, instead of rings.
double outElasticSoft(double t) { return elasticOut(t, 0.5); }

}  // namespace ease

std::optional<Ease> findEase(const std::string& name) {
  // Built on the first call and then reused; matching is exact, including case.
  static const std::map<std::string, Ease> table = {
      {"linear", ease::linear},
      {"easeIn", ease::inQuad},
      {"easeOut", ease::outQuad},
      {"easeInOut", ease::inOutQuad},
      {"easeOutIn", ease::outInQuad},
      {"easeInBack", ease::inBack},
      {"easeOutBack", ease::outBack},
      {"easeInOutBack", ease::inOutBack},
      {"easeOutInBack", ease::outInBack},
      {"easeInElastic", ease::inElastic},
      {"easeOutElastic", ease::outElastic},
      {"easeInOutElastic", ease::inOutElastic},
      {"easeOutInElastic", ease::outInElastic},
      {"easeInBounce", ease::inBounce},
      {"easeOutBounce", ease::outBounce},
      {"easeInOutBounce", ease::inOutBounce},
      {"easeOutInBounce", ease::outInBounce},
      {"easeInExpo", ease::inExpo},
      {"easeOutExpo", ease::outExpo},
      {"easeInOutExpo", ease::inOutExpo},
      {"easeOutElasticSoft", ease::outElasticSoft},
  };
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

Ease easeByName(const std::string& name) {
  auto e = findEase(name);
  return e ? *e : ease::linear;
}

}  // namespace engine
