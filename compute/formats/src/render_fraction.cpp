#include <algorithm>
#include <charconv>

#include "renderers.hpp"

namespace vek::formats::detail {
namespace {

struct Fraction {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
  std::uint64_t carry = 0;
};

// floor(x) as a count of steps; a non-positive or NaN x gives 0.
std::uint64_t floor_steps(double x) { return saturating_u64(std::floor(x)); }

// The best approximation of frac (0 < frac < 1) with a denominator of at most
// max_den: a Stern-Brocot descent that jumps over runs of steps on one side,
// so its rounds follow the continued fraction of frac, not max_den.
Fraction best_approximation(double frac, std::uint64_t max_den) {
  std::uint64_t ln = 0, ld = 1, un = 1, ud = 1;
  // The continued fraction of a double has fewer terms than this.
  constexpr int kMaxRounds = 4096;
  for (int round = 0; round < kMaxRounds && ld + ud <= max_den; ++round) {
    const double mn = static_cast<double>(ln + un);
    const double md = static_cast<double>(ld + ud);
    const double err = mn - frac * md;
    if (std::fabs(err) < md * 1e-12) {
      ln += un;
      ld += ud;
      return ln < ld ? Fraction{ln, ld, 0} : Fraction{0, 1, 1};
    }
    if (err < 0) {
      const double g = static_cast<double>(un) - static_cast<double>(ud) * frac;
      std::uint64_t steps = (max_den - ld) / ud;
      if (g > 1e-15) steps = std::min(steps, floor_steps((static_cast<double>(ld) * frac - static_cast<double>(ln)) / g));
      steps = std::max<std::uint64_t>(steps, 1);
      ln += un * steps;
      ld += ud * steps;
    } else {
      const double h = static_cast<double>(ld) * frac - static_cast<double>(ln);
      std::uint64_t steps = (max_den - ud) / ld;
      if (h > 1e-15) steps = std::min(steps, floor_steps((static_cast<double>(un) - static_cast<double>(ud) * frac) / h));
      steps = std::max<std::uint64_t>(steps, 1);
      un += ln * steps;
      ud += ld * steps;
    }
  }
  const bool upper = ud <= max_den && std::fabs(frac - static_cast<double>(un) / static_cast<double>(ud)) <=
                                          std::fabs(frac - static_cast<double>(ln) / static_cast<double>(ld));
  const std::uint64_t n = upper ? un : ln;
  const std::uint64_t d = upper ? ud : ld;
  return n < d ? Fraction{n, d, 0} : Fraction{0, 1, 1};
}

void append_decimal(std::string& out, std::uint64_t v) { append_padded(out, v, 0); }

}  // namespace

void render_fraction(std::string& out, std::span<const Token> tokens, double value, std::size_t section_count) {
  const double a = std::fabs(value);
  const double whole_part = std::trunc(a);
  const std::uint64_t whole = saturating_u64(whole_part);
  const double frac = a - whole_part;

  std::size_t bar = 0;
  while (tokens[bar].kind != Kind::FractionBar) ++bar;
  std::size_t nd = 0;
  while (nd < bar && is_placeholder(tokens[bar - 1 - nd].kind)) ++nd;
  const std::size_t ns = bar - nd;
  const bool fixed = bar + 1 < tokens.size() && tokens[bar + 1].kind == Kind::Denominator;
  std::string_view fixed_text;
  std::uint64_t fixed_value = 0;
  std::size_t dd = 0;
  if (fixed) {
    fixed_text = tokens[bar + 1].text;
    std::from_chars(fixed_text.data(), fixed_text.data() + fixed_text.size(), fixed_value);
    dd = fixed_text.size();
  } else {
    while (bar + 1 + dd < tokens.size() && is_placeholder(tokens[bar + 1 + dd].kind)) ++dd;
  }
  std::uint64_t max_den = 1;
  for (std::size_t k = 0; k < std::min<std::size_t>(dd, 9); ++k) max_den *= 10;
  max_den -= 1;

  Fraction fr;
  if (fixed) {
    fr.denominator = fixed_value;
    if (frac >= 1e-12) {
      fr.numerator = saturating_u64(round_half_away(frac * static_cast<double>(fixed_value)));
      if (fr.numerator >= fixed_value) {
        fr.numerator = 0;
        fr.carry = 1;
      }
    }
  } else if (frac < 1e-12) {
  } else if (std::fabs(frac - 1) < 1e-12) {
    fr.carry = 1;
  } else {
    fr = best_approximation(frac, max_den);
  }
  const std::uint64_t shown_whole = whole == UINT64_MAX ? whole : whole + fr.carry;

  if (value < 0 && section_count == 1 && !(fr.numerator == 0 && shown_whole == 0)) out += '-';

  std::size_t before = 0;  // digit placeholders before the numerator
  for (std::size_t i = 0; i < ns; ++i) before += is_placeholder(tokens[i].kind) ? 1 : 0;

  bool whole_written = false;
  bool denominator_written = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (i >= ns && i < bar) continue;  // the numerator placeholders
    if (i == bar) {
      if (fr.numerator != 0) {
        append_decimal(out, fr.numerator);
      } else if (before == 0) {
        out += '0';
      } else {
        append_repeat(out, std::min(nd, kMaxField), ' ');
      }
      out += '/';
      continue;
    }
    const bool digit_like = is_placeholder(t.kind) || (i > bar && t.kind == Kind::Denominator);
    if (digit_like) {
      if (i < ns && !whole_written) {
        whole_written = true;
        if (shown_whole == 0 && t.kind == Kind::DigitHash) {
          append_repeat(out, std::min(before, kMaxField), ' ');
        } else {
          append_decimal(out, shown_whole);
        }
      } else if (i > bar && !denominator_written) {
        denominator_written = true;
        if (fr.numerator != 0) {
          append_decimal(out, fr.denominator);
        } else if (fixed) {
          out += fixed_text;
        } else {
          append_repeat(out, std::min(dd, kMaxField), ' ');
        }
      }
      continue;
    }
    switch (t.kind) {
      case Kind::Percent: out += '%'; break;
      case Kind::Literal: append_literal(out, t); break;
      case Kind::Skip: out += ' '; break;
      default: break;
    }
  }
}

}  // namespace vek::formats::detail
