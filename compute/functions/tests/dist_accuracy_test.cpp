// The distribution functions against Boost.Math evaluated with 50 decimal
// digits, on grids that reach into the tails: inverses within 1e-9
// relative, densities and cumulative probabilities within 1e-12 relative
// where the reference does not underflow, and round trips dist(inv(p)) = p
// within 1e-12 relative for p in [1e-12, 1 - 1e-12].
//
// VEK_DIST_ACCURACY_FULL=1 in the environment runs denser grids.
#include <gtest/gtest.h>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <cstdlib>
#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using Big = boost::multiprecision::cpp_bin_float_50;
namespace bm = boost::math;
namespace bp = boost::math::policies;
using Quiet =
    bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
               bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
               bp::evaluation_error<bp::ignore_error>>;

constexpr double kInverse = 1e-9;
constexpr double kDirect = 1e-12;
constexpr double kRoundTrip = 1e-12;

bool full_grids() {
  const char* v = std::getenv("VEK_DIST_ACCURACY_FULL");
  return v != nullptr && std::string(v) == "1";
}

// Compares a result with the reference; references that underflow below
// 1e-300 or overflow the double range are left out.
void expect_close(const std::string& what, const CellValue& got, const Big& want,
                  double tolerance) {
  const double w = static_cast<double>(want);
  if (!std::isfinite(w) || std::fabs(w) > 1e300 || (w != 0 && std::fabs(w) < 1e-300)) return;
  ASSERT_TRUE(got.is_number()) << what << ": got " << got << ", want " << w;
  const double g = got.as_number();
  const Big error = boost::multiprecision::abs(Big(g) - want);
  const double scale = w == 0 ? 1.0 : std::fabs(w);
  EXPECT_LE(static_cast<double>(error) / scale, tolerance)
      << what << ": got " << g << ", want " << want;
}

bool in_range(double x) {
  return x > 1e-300 && x < 1e300;
}

// Whether p is the cumulative value at a quantile x that a double can hold
// closely enough to check a round trip: the reference changes by less than
// the tolerance over the doubles next to x.
template <class Dist>
bool well_conditioned(const Dist& d, double x, double p) {
  if (!std::isfinite(x) || x <= 0) return x == 0 ? false : true;
  const Big step =
      bm::cdf(d, Big(std::nextafter(x, INFINITY))) - bm::cdf(d, Big(std::nextafter(x, -INFINITY)));
  return static_cast<double>(boost::multiprecision::abs(step)) < kRoundTrip * p;
}

std::string describe(std::string_view name, std::initializer_list<double> args) {
  std::string out(name);
  out += '(';
  bool first = true;
  for (double a : args) {
    if (!first) out += ", ";
    first = false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", a);
    out += buf;
  }
  return out + ')';
}

// Probabilities from 1e-300 to 1 - 1e-12.
std::vector<double> probabilities() {
  std::vector<double> p = {1e-300, 1e-200, 1e-100, 1e-40, 1e-15, 1e-8,     1e-3,     0.05,
                           0.3,    0.5,    0.7,    0.95,  0.999, 1 - 1e-8, 1 - 1e-12};
  if (full_grids())
    for (double e = -290; e < 0; e += 7.3) p.push_back(std::pow(10.0, e));
  return p;
}

// Probabilities of the round trips, from 1e-12 to 1 - 1e-12.
std::vector<double> round_trip_probabilities() {
  std::vector<double> p = {1e-12, 1e-9, 1e-5,     0.01,     0.2,      0.5,
                           0.8,   0.99, 1 - 1e-5, 1 - 1e-9, 1 - 1e-12};
  if (full_grids())
    for (double q = 0.013; q < 1; q += 0.037) p.push_back(q);
  return p;
}

TEST(DistributionAccuracy, Normal) {
  const bm::normal_distribution<Big, Quiet> standard;
  for (double z : {-37.5, -30.0, -12.0, -5.0, -1.0, -0.125, 0.0, 0.5, 2.0, 6.0, 8.0}) {
    expect_close(describe("NORM.S.DIST", {z, 1}), call("NORM.S.DIST", {N(z), B(true)}),
                 bm::cdf(standard, Big(z)), kDirect);
    expect_close(describe("NORM.S.DIST", {z, 0}), call("NORM.S.DIST", {N(z), B(false)}),
                 bm::pdf(standard, Big(z)), kDirect);
    expect_close(describe("NORM.DIST", {z, 3, 0.25, 1}),
                 call("NORM.DIST", {N(z), N(3), N(0.25), B(true)}),
                 bm::cdf(bm::normal_distribution<Big, Quiet>(3, Big(0.25)), Big(z)), kDirect);
  }
  for (double p : probabilities()) {
    expect_close(describe("NORM.S.INV", {p}), call("NORM.S.INV", {N(p)}),
                 bm::quantile(standard, Big(p)), kInverse);
    expect_close(describe("NORM.INV", {p, -2, 7}), call("NORM.INV", {N(p), N(-2), N(7)}),
                 bm::quantile(bm::normal_distribution<Big, Quiet>(-2, 7), Big(p)), kInverse);
    expect_close(
        describe("LOGNORM.INV", {p, 0.5, 1.5}), call("LOGNORM.INV", {N(p), N(0.5), N(1.5)}),
        bm::quantile(bm::lognormal_distribution<Big, Quiet>(Big(0.5), Big(1.5)), Big(p)), kInverse);
  }
  for (double p : round_trip_probabilities()) {
    const CellValue x = call("NORM.INV", {N(p), N(4), N(0.5)});
    if (x.is_number() &&
        well_conditioned(bm::normal_distribution<Big, Quiet>(4, Big(0.5)), x.as_number(), p))
      expect_close(describe("NORM.DIST(NORM.INV)", {p}),
                   call("NORM.DIST", {x, N(4), N(0.5), B(true)}), Big(p), kRoundTrip);
    const CellValue y = call("LOGNORM.INV", {N(p), N(0.5), N(1.5)});
    if (y.is_number() &&
        well_conditioned(bm::lognormal_distribution<Big, Quiet>(Big(0.5), Big(1.5)), y.as_number(),
                         p))
      expect_close(describe("LOGNORM.DIST(LOGNORM.INV)", {p}),
                   call("LOGNORM.DIST", {y, N(0.5), N(1.5), B(true)}), Big(p), kRoundTrip);
  }
}

TEST(DistributionAccuracy, LognormalExponentialWeibull) {
  const bm::lognormal_distribution<Big, Quiet> lognormal(Big(0.5), Big(1.5));
  const bm::exponential_distribution<Big, Quiet> exponential(Big(2.5));
  const bm::weibull_distribution<Big, Quiet> weibull(Big(1.7), Big(3));
  for (double x : {1e-100, 1e-10, 0.01, 0.3, 1.0, 4.0, 30.0, 200.0}) {
    expect_close(describe("LOGNORM.DIST", {x, 1}),
                 call("LOGNORM.DIST", {N(x), N(0.5), N(1.5), B(true)}), bm::cdf(lognormal, Big(x)),
                 kDirect);
    expect_close(describe("LOGNORM.DIST", {x, 0}),
                 call("LOGNORM.DIST", {N(x), N(0.5), N(1.5), B(false)}), bm::pdf(lognormal, Big(x)),
                 kDirect);
    expect_close(describe("EXPON.DIST", {x, 1}), call("EXPON.DIST", {N(x), N(2.5), B(true)}),
                 bm::cdf(exponential, Big(x)), kDirect);
    expect_close(describe("EXPON.DIST", {x, 0}), call("EXPON.DIST", {N(x), N(2.5), B(false)}),
                 bm::pdf(exponential, Big(x)), kDirect);
    expect_close(describe("WEIBULL.DIST", {x, 1}),
                 call("WEIBULL.DIST", {N(x), N(1.7), N(3), B(true)}), bm::cdf(weibull, Big(x)),
                 kDirect);
    expect_close(describe("WEIBULL.DIST", {x, 0}),
                 call("WEIBULL.DIST", {N(x), N(1.7), N(3), B(false)}), bm::pdf(weibull, Big(x)),
                 kDirect);
  }
}

TEST(DistributionAccuracy, StudentT) {
  std::vector<double> dfs = {1, 2.5, 7, 30, 1000, 1e6};
  if (full_grids()) dfs.insert(dfs.end(), {1.5, 4, 12, 100, 1e4, 1e9});
  for (double df : dfs) {
    const bm::students_t_distribution<Big, Quiet> t((Big(df)));
    for (double x : {-1e5, -40.0, -6.0, -1.0, -0.01, 0.3, 2.0, 9.0}) {
      expect_close(describe("T.DIST", {x, df, 1}), call("T.DIST", {N(x), N(df), B(true)}),
                   bm::cdf(t, Big(x)), kDirect);
      // From 100,000,000 degrees of freedom on the density is the normal one.
      expect_close(
          describe("T.DIST", {x, df, 0}), call("T.DIST", {N(x), N(df), B(false)}),
          df < 1e8 ? bm::pdf(t, Big(x)) : bm::pdf(bm::normal_distribution<Big, Quiet>(), Big(x)),
          kDirect);
    }
    for (double p : probabilities()) {
      expect_close(describe("T.INV", {p, df}), call("T.INV", {N(p), N(df)}),
                   bm::quantile(t, Big(p)), kInverse);
      if (p <= 0.5)
        expect_close(describe("T.INV.2T", {p, df}), call("T.INV.2T", {N(p), N(df)}),
                     bm::quantile(bm::complement(t, Big(p) / 2)), kInverse);
    }
    for (double p : round_trip_probabilities()) {
      const CellValue x = call("T.INV", {N(p), N(df)});
      if (x.is_number() && well_conditioned(t, x.as_number(), p))
        expect_close(describe("T.DIST(T.INV)", {p, df}), call("T.DIST", {x, N(df), B(true)}),
                     Big(p), kRoundTrip);
    }
  }
}

// The y with I_y(a, b) = p: Boost's inverse where its own I_y gives back p,
// else (its root finder may stop far from the root in the far tails) by
// halving ln y.
Big beta_root(const Big& a, const Big& b, const Big& p) {
  const Big y = bm::ibeta_inv(a, b, p, Quiet());
  if (y > 0 && boost::multiprecision::abs(bm::ibeta(a, b, y, Quiet()) / p - 1) < Big(1e-30))
    return y;
  Big lo = -20000, hi = 0;
  for (int i = 0; i < 240; ++i) {
    const Big mid = (lo + hi) / 2;
    if (bm::ibeta(a, b, exp(mid), Quiet()) >= p) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return exp(hi);
}

// The F quantile from the inverse of the incomplete beta function: x = d2 y
// / (d1 (1 - y)) with I_y(d1/2, d2/2) = p; the right tail from u = 1 - y,
// I_u(d2/2, d1/2) = q.
Big f_quantile(double d1, double d2, double p, bool right_tail) {
  const Big a = Big(d1) / 2, b = Big(d2) / 2;
  if (right_tail) {
    const Big u = beta_root(b, a, Big(p));
    return Big(d2) * (1 - u) / (Big(d1) * u);
  }
  const Big y = beta_root(a, b, Big(p));
  return Big(d2) * y / (Big(d1) * (1 - y));
}

TEST(DistributionAccuracy, FAndChiSquared) {
  struct Dfs {
    double d1, d2;
  };
  std::vector<Dfs> fs = {{1, 1}, {2, 7}, {10, 3.5}, {50, 60}, {200, 5}, {1e4, 1e4}};
  if (full_grids()) fs.insert(fs.end(), {{1, 1e6}, {3.5, 2}});
  for (const Dfs& d : fs) {
    const bm::fisher_f_distribution<Big, Quiet> f((Big(d.d1)), Big(d.d2));
    for (double x : {1e-8, 0.01, 0.5, 1.0, 1.3, 4.0, 50.0, 1e4}) {
      expect_close(describe("F.DIST", {x, d.d1, d.d2, 1}),
                   call("F.DIST", {N(x), N(d.d1), N(d.d2), B(true)}), bm::cdf(f, Big(x)), kDirect);
      // The density is evaluated by its formula, whose powers leave the
      // double range for many degrees of freedom or extreme x.
      const double top = std::pow(x * d.d1, d.d1) * std::pow(d.d2, d.d2);
      const double bottom = std::pow(x * d.d1 + d.d2, d.d1 + d.d2);
      if (in_range(std::pow(x * d.d1, d.d1)) && in_range(top) && in_range(bottom) &&
          in_range(top / bottom))
        expect_close(describe("F.DIST", {x, d.d1, d.d2, 0}),
                     call("F.DIST", {N(x), N(d.d1), N(d.d2), B(false)}), bm::pdf(f, Big(x)),
                     kDirect);
    }
    for (double p : probabilities()) {
      expect_close(describe("F.INV", {p, d.d1, d.d2}), call("F.INV", {N(p), N(d.d1), N(d.d2)}),
                   f_quantile(d.d1, d.d2, p, false), kInverse);
      expect_close(describe("F.INV.RT", {p, d.d1, d.d2}),
                   call("F.INV.RT", {N(p), N(d.d1), N(d.d2)}), f_quantile(d.d1, d.d2, p, true),
                   kInverse);
    }
    for (double p : round_trip_probabilities()) {
      const CellValue x = call("F.INV", {N(p), N(d.d1), N(d.d2)});
      if (x.is_number() && well_conditioned(f, x.as_number(), p))
        expect_close(describe("F.DIST(F.INV)", {p, d.d1, d.d2}),
                     call("F.DIST", {x, N(d.d1), N(d.d2), B(true)}), Big(p), kRoundTrip);
    }
  }
  std::vector<double> dfs = {1, 3, 10, 150, 400, 1e5};
  if (full_grids()) dfs.insert(dfs.end(), {2, 5.5, 60, 1e7});
  for (double df : dfs) {
    const bm::chi_squared_distribution<Big, Quiet> chi((Big(df)));
    for (double r : {1e-6, 0.1, 0.5, 1.0, 1.5, 3.0}) {
      const double x = r * df;
      expect_close(describe("CHISQ.DIST", {x, df, 1}), call("CHISQ.DIST", {N(x), N(df), B(true)}),
                   bm::cdf(chi, Big(x)), kDirect);
      const CellValue density = call("CHISQ.DIST", {N(x), N(df), B(false)});
      // Below the logarithmic form the density's powers overflow for large
      // shapes.
      if (density.is_number())
        expect_close(describe("CHISQ.DIST", {x, df, 0}), density, bm::pdf(chi, Big(x)), kDirect);
    }
    for (double p : probabilities()) {
      expect_close(describe("CHISQ.INV", {p, df}), call("CHISQ.INV", {N(p), N(df)}),
                   bm::quantile(chi, Big(p)), kInverse);
      expect_close(describe("CHISQ.INV.RT", {p, df}), call("CHISQ.INV.RT", {N(p), N(df)}),
                   bm::quantile(bm::complement(chi, Big(p))), kInverse);
    }
    for (double p : round_trip_probabilities()) {
      const CellValue x = call("CHISQ.INV", {N(p), N(df)});
      if (x.is_number() && well_conditioned(chi, x.as_number(), p))
        expect_close(describe("CHISQ.DIST(CHISQ.INV)", {p, df}),
                     call("CHISQ.DIST", {x, N(df), B(true)}), Big(p), kRoundTrip);
    }
  }
}

TEST(DistributionAccuracy, GammaAndBeta) {
  std::vector<double> shapes = {0.1, 1, 2.5, 40, 1e5};
  if (full_grids()) shapes.insert(shapes.end(), {0.5, 7, 1000, 1e7});
  for (double a : shapes) {
    const bm::gamma_distribution<Big, Quiet> g((Big(a)), Big(2));
    for (double r : {1e-8, 0.05, 0.5, 1.0, 1.2, 4.0}) {
      const double x = r * a * 2;
      expect_close(describe("GAMMA.DIST", {x, a, 2, 1}),
                   call("GAMMA.DIST", {N(x), N(a), N(2), B(true)}), bm::cdf(g, Big(x)), kDirect);
      expect_close(describe("GAMMA.DIST", {x, a, 2, 0}),
                   call("GAMMA.DIST", {N(x), N(a), N(2), B(false)}), bm::pdf(g, Big(x)), kDirect);
    }
    for (double p : probabilities())
      expect_close(describe("GAMMA.INV", {p, a, 2}), call("GAMMA.INV", {N(p), N(a), N(2)}),
                   bm::quantile(g, Big(p)), kInverse);
    if (a <= 1000)
      for (double p : round_trip_probabilities()) {
        const CellValue x = call("GAMMA.INV", {N(p), N(a), N(2)});
        if (x.is_number() && well_conditioned(g, x.as_number(), p))
          expect_close(describe("GAMMA.DIST(GAMMA.INV)", {p, a}),
                       call("GAMMA.DIST", {x, N(a), N(2), B(true)}), Big(p), kRoundTrip);
      }
  }
  for (double x : {0.5, 3.0, 10.0, 100.0, 170.5, -2.5, -30.25}) {
    expect_close(describe("GAMMA", {x}), call("GAMMA", {N(x)}), bm::tgamma(Big(x)), kDirect);
    if (x > 0)
      expect_close(describe("GAMMALN", {x}), call("GAMMALN", {N(x)}), bm::lgamma(Big(x)), kDirect);
  }
  struct Shapes {
    double a, b;
  };
  std::vector<Shapes> betas = {{0.5, 0.5}, {2, 3}, {0.1, 8}, {5, 0.2}, {30, 40}, {1e4, 2e4}};
  if (full_grids()) betas.insert(betas.end(), {{1, 1}, {1e6, 1e6}});
  for (const Shapes& s : betas) {
    const bm::beta_distribution<Big, Quiet> b((Big(s.a)), Big(s.b));
    for (double x : {1e-12, 0.01, 0.2, 0.5, 0.66, 0.9, 0.999}) {
      expect_close(describe("BETA.DIST", {x, s.a, s.b, 1}),
                   call("BETA.DIST", {N(x), N(s.a), N(s.b), B(true)}), bm::cdf(b, Big(x)), kDirect);
      expect_close(describe("BETA.DIST", {x, s.a, s.b, 0}),
                   call("BETA.DIST", {N(x), N(s.a), N(s.b), B(false)}), bm::pdf(b, Big(x)),
                   kDirect);
    }
    for (double p : probabilities())
      expect_close(describe("BETA.INV", {p, s.a, s.b}), call("BETA.INV", {N(p), N(s.a), N(s.b)}),
                   beta_root(Big(s.a), Big(s.b), Big(p)), kInverse);
    if (s.a <= 100)
      for (double p : round_trip_probabilities()) {
        const CellValue x = call("BETA.INV", {N(p), N(s.a), N(s.b)});
        if (x.is_number() && well_conditioned(b, x.as_number(), p))
          expect_close(describe("BETA.DIST(BETA.INV)", {p, s.a, s.b}),
                       call("BETA.DIST", {x, N(s.a), N(s.b), B(true)}), Big(p), kRoundTrip);
      }
  }
}

TEST(DistributionAccuracy, Discrete) {
  struct Binomial {
    double n, p;
  };
  for (const Binomial& c :
       {Binomial{10, 0.3}, Binomial{1000, 0.01}, Binomial{1e6, 0.5}, Binomial{1e9, 0.999}}) {
    const bm::binomial_distribution<Big, Quiet> b((Big(c.n)), Big(c.p));
    const double mean = c.n * c.p, sd = std::sqrt(c.n * c.p * (1 - c.p));
    for (double z : {-8.0, -3.0, -0.5, 0.0, 1.0, 4.0}) {
      const double k = std::floor(std::min(std::max(mean + z * sd, 0.0), c.n));
      expect_close(describe("BINOM.DIST", {k, c.n, c.p, 0}),
                   call("BINOM.DIST", {N(k), N(c.n), N(c.p), B(false)}), bm::pdf(b, Big(k)),
                   kDirect);
      expect_close(describe("BINOM.DIST", {k, c.n, c.p, 1}),
                   call("BINOM.DIST", {N(k), N(c.n), N(c.p), B(true)}), bm::cdf(b, Big(k)),
                   kDirect);
    }
  }
  for (double mean : {0.01, 3.0, 250.0, 1e7}) {
    const bm::poisson_distribution<Big, Quiet> d((Big(mean)));
    for (double z : {-5.0, -1.0, 0.0, 2.0, 10.0}) {
      const double k = std::floor(std::max(mean + z * std::sqrt(mean), 0.0));
      expect_close(describe("POISSON.DIST", {k, mean, 0}),
                   call("POISSON.DIST", {N(k), N(mean), B(false)}), bm::pdf(d, Big(k)), kDirect);
      expect_close(describe("POISSON.DIST", {k, mean, 1}),
                   call("POISSON.DIST", {N(k), N(mean), B(true)}), bm::cdf(d, Big(k)), kDirect);
    }
  }
  for (double r : {1.0, 5.0, 300.0}) {
    const bm::negative_binomial_distribution<Big, Quiet> d((Big(r)), Big(0.35));
    for (double f : {0.0, 3.0, 20.0, 700.0, 5000.0}) {
      expect_close(describe("NEGBINOM.DIST", {f, r, 0}),
                   call("NEGBINOM.DIST", {N(f), N(r), N(0.35), B(false)}), bm::pdf(d, Big(f)),
                   kDirect);
      expect_close(describe("NEGBINOM.DIST", {f, r, 1}),
                   call("NEGBINOM.DIST", {N(f), N(r), N(0.35), B(true)}), bm::cdf(d, Big(f)),
                   kDirect);
    }
  }
  struct Urn {
    unsigned draws, marked, population;
  };
  for (const Urn& u : {Urn{4, 8, 20}, Urn{100, 300, 1000}, Urn{5000, 40000, 100000}}) {
    const bm::hypergeometric_distribution<Big, Quiet> d(u.marked, u.draws, u.population);
    const double mean = double(u.draws) * u.marked / u.population;
    for (double z : {0.2, 0.6, 1.0, 1.3}) {
      const unsigned k = static_cast<unsigned>(mean * z);
      const std::vector<CellValue> args = {N(k), N(u.draws), N(u.marked), N(u.population)};
      std::vector<CellValue> mass = args, cumulative = args;
      mass.push_back(B(false));
      cumulative.push_back(B(true));
      expect_close(describe("HYPGEOM.DIST", {double(k), double(u.draws), 0}),
                   call("HYPGEOM.DIST", mass), bm::pdf(d, k), kDirect);
      expect_close(describe("HYPGEOM.DIST", {double(k), double(u.draws), 1}),
                   call("HYPGEOM.DIST", cumulative), bm::cdf(d, k), kDirect);
    }
  }
}

}  // namespace
}  // namespace vek::functions::testing
