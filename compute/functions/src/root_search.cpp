#include "vek/functions/root_search.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace vek::functions {

namespace {

// A residual as the outcome's message writes it: two decimals and an
// exponent without padding or plus sign (1.50e-9, 2.00e3).
std::string residual_text(double r) {
  if (std::isnan(r)) return "NaN";
  if (std::isinf(r)) return r > 0 ? "inf" : "-inf";
  const std::string s = fmt::format("{:.2e}", r);
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  return fmt::format("{}e{}", std::string_view(s).substr(0, e), exponent);
}

std::string outcome_message(bool converged, std::uint32_t evaluations, double residual) {
  return converged ? fmt::format("Root found ({} evals, residual {})", evaluations,
                                 residual_text(residual))
                   : fmt::format("Root not found ({} evals, best residual {})", evaluations,
                                 residual_text(residual));
}

constexpr double kSlopeStep = 1e-7;

// Brent's method on [a, b] with f(a) and f(b) of opposite signs: inverse
// quadratic interpolation and secant steps where they shrink the bracket
// fast enough, bisection otherwise. It stops when |f| <= tol at the best
// end or when half the bracket is within 2^-51 |b| + tol / 2; a trial point
// where f is not finite abandons the bracket.
std::optional<NewtonRoot> brent(RootObjective f, double a, double b, double fa, double fb,
                                double tol) {
  constexpr double kEps = 0x1p-52;
  double c = b;
  double fc = fb;
  double d = b - a;
  double e = d;
  for (std::uint32_t i = 0; i < kRootBrentLimit; ++i) {
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2 * kEps * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || std::fabs(fb) <= tol) return NewtonRoot{b, std::fabs(fb)};
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p = 0;
      double q = 0;
      if (a == c) {
        p = 2 * xm * s;
        q = 1 - s;
      } else {
        const double qa = fa / fc;
        const double r = fb / fc;
        p = s * (2 * xm * qa * (qa - r) - (b - a) * (r - 1));
        q = (qa - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      const double min1 = 3 * xm * q - std::fabs(tol1 * q);
      const double min2 = std::fabs(e * q);
      if (2 * p < std::min(min1, min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
    if (!std::isfinite(fb)) return std::nullopt;
  }
  return NewtonRoot{b, std::fabs(fb)};
}

// The best root found so far; none with the largest finite residual.
struct Best {
  std::optional<double> root;
  double residual = std::numeric_limits<double>::max();
  void offer(const std::optional<NewtonRoot>& candidate) {
    if (candidate && candidate->residual < residual) {
      root = candidate->root;
      residual = candidate->residual;
    }
  }
};

}  // namespace

std::uint32_t elapsed_ms(std::chrono::steady_clock::time_point instant) {
  const auto now = std::chrono::steady_clock::now();
  if (instant > now) return 0;
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - instant);
  const auto seconds = static_cast<std::uint64_t>(since.count() / 1'000'000'000);
  const auto nanos = static_cast<std::uint32_t>(since.count() % 1'000'000'000);
  return static_cast<std::uint32_t>(seconds * 1000) + nanos / 1'000'000;
}

RootOutcome root_outcome(bool converged, std::uint32_t elapsed, double root, double residual) {
  RootOutcome out;
  out.x = {root};
  out.message = outcome_message(converged, 0, residual);
  out.residual = residual;
  out.elapsed_ms = elapsed;
  out.converged = converged;
  out.failed = !converged;
  return out;
}

std::optional<NewtonRoot> newton_root(RootObjective f, std::uint32_t limit, double start,
                                      double lower, double upper, double step_tolerance) {
  double x = start;
  for (std::uint32_t i = 0; i < limit; ++i) {
    const double v = f(x);
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0) return NewtonRoot{x, 0};
    const double d = (f(x + kSlopeStep) - v) / kSlopeStep;
    if (!std::isfinite(d) || std::fabs(d) < 1e-30) return std::nullopt;
    const double next = x - v / d;
    if (next >= upper || next <= lower || !std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - x) < step_tolerance) {
      const double r = f(next);
      return NewtonRoot{next, std::isfinite(r) ? std::fabs(r) : std::fabs(v)};
    }
    x = next;
  }
  return std::nullopt;
}

RootOutcome yield_root_search(RootObjective f, const RootSearchConfig& config) {
  const auto started = std::chrono::steady_clock::now();
  const double lower = config.lower;
  const double upper = config.upper;
  const double step = config.step_tolerance > 0 ? config.step_tolerance : 1e-12;
  const double tau = config.residual_tolerance > 0 ? config.residual_tolerance : 1e-8;
  const auto inside = [&](double x) { return lower < x && x < upper; };
  Best best;
  const auto done = [&](bool converged) {
    return root_outcome(converged, elapsed_ms(started),
                        best.root.value_or(std::numeric_limits<double>::quiet_NaN()),
                        best.residual);
  };

  if (inside(config.start)) {
    best.offer(newton_root(f, kRootNewtonLimit, config.start, lower, upper, step));
    if (best.residual < tau) return done(true);
  }
  for (const double s : {0.0, 0.05, 0.1, 0.5}) {
    if (!inside(s)) continue;
    best.offer(newton_root(f, kRootNewtonLimit, s, lower, upper, step));
    if (best.residual < tau) return done(true);
  }

  constexpr std::array<double, kRootGridPoints - 1> kGrid = {
      0,    0.05, 0.1,  0.5,  -0.999, -0.99, -0.98, -0.95, -0.9, -0.8, -0.7,
      -0.6, -0.5, -0.4, -0.3, -0.2,   -0.1,  -0.05, 0,     0.05, 0.1,  0.15,
      0.2,  0.25, 0.3,  0.4,  0.5,    0.75,  1,     2,     5,    10,   100};
  std::array<double, kRootGridPoints> points{};
  std::size_t n = 0;
  if (inside(config.start)) points[n++] = config.start;
  for (const double p : kGrid)
    if (inside(p)) points[n++] = p;
  std::sort(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
  std::array<double, kRootGridPoints> xs{};
  std::array<double, kRootGridPoints> fs{};
  std::size_t m = 0;
  bool kept_any = false;
  double last_kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (kept_any && std::fabs(points[i] - last_kept) < 1e-15) continue;
    kept_any = true;
    last_kept = points[i];
    const double v = f(points[i]);
    if (!std::isfinite(v)) continue;
    xs[m] = points[i];
    fs[m++] = v;
  }

  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (!(fs[i] * fs[i + 1] < 0)) continue;
    const double a = xs[i];
    const double b = xs[i + 1];
    const double fa = f(a);
    const double fb = f(b);
    if (!std::isfinite(fa) || !std::isfinite(fb) || fa * fb > 0) continue;
    std::optional<NewtonRoot> candidate;
    if (std::fabs(fa) < tau) {
      candidate = NewtonRoot{a, std::fabs(fa)};
    } else if (std::fabs(fb) < tau) {
      candidate = NewtonRoot{b, std::fabs(fb)};
    } else {
      candidate = brent(f, a, b, fa, fb, tau);
    }
    best.offer(candidate);
    if (best.residual < tau) {
      best.offer(newton_root(f, kRootPolishLimit, *best.root, lower, upper, step));
      return done(true);
    }
  }
  if (best.root && !std::isnan(*best.root)) {
    best.offer(newton_root(f, kRootPolishLimit, *best.root, lower, upper, step));
  }
  return done(best.residual < tau);
}

}  // namespace vek::functions
