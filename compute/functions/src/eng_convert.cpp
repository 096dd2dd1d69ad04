// CONVERT: a measurement from one unit to another of the same category,
// units written as symbols with an optional decimal or binary prefix;
// temperatures by their own formulas.
#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>

#include "eng_units.hpp"
#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::functions {

namespace {

using namespace detail;

// The unit symbols and single-letter decimal prefixes by their texts, built
// once.
struct UnitIndex {
  absl::flat_hash_map<std::string_view, const UnitSymbol*> symbols;
  double letter_prefix[128] = {};  // 0: not a prefix letter

  UnitIndex() {
    for (const UnitSymbol& u : unit_symbols()) symbols.emplace(u.symbol, &u);
    for (const UnitPrefix& p : decimal_prefixes())
      if (p.prefix.size() == 1) letter_prefix[static_cast<unsigned char>(p.prefix[0])] = p.multiplier;
  }
};

const UnitIndex& unit_index() {
  static const UnitIndex& index = *new UnitIndex();
  return index;
}

const UnitSymbol* base_unit(std::string_view text) {
  const auto& symbols = unit_index().symbols;
  auto it = symbols.find(text);
  return it == symbols.end() ? nullptr : it->second;
}

struct ResolvedUnit {
  const UnitSymbol* unit;
  double multiplier;
};

// A prefixed unit: the prefix scales a length, so a square or cube of a
// length takes its multiplier squared or cubed (a square kilometre is a
// million square metres).
ResolvedUnit prefixed(const UnitSymbol* u, double multiplier) {
  double m = multiplier;
  for (int i = 1; i < u->power; ++i) m *= multiplier;
  return ResolvedUnit{u, m};
}

// A unit text: an exact symbol; else "da" or a decimal prefix letter before
// a symbol whose category takes prefixes; else a binary prefix before an
// information unit.
std::optional<ResolvedUnit> lookup_unit(std::string_view text) {
  if (const UnitSymbol* u = base_unit(text)) return ResolvedUnit{u, 1};
  if (text.size() > 2 && text.substr(0, 2) == "da") {
    const UnitSymbol* u = base_unit(text.substr(2));
    if (u != nullptr && takes_prefix(u->category)) return prefixed(u, 10);
  }
  if (text.size() >= 2) {
    const auto first = static_cast<unsigned char>(text[0]);
    const double multiplier = first < 128 ? unit_index().letter_prefix[first] : 0;
    if (multiplier != 0) {
      const UnitSymbol* u = base_unit(text.substr(1));
      if (u != nullptr && takes_prefix(u->category)) return prefixed(u, multiplier);
    }
  }
  if (text.size() > 2) {
    for (const UnitPrefix& p : binary_prefixes()) {
      if (text.substr(0, 2) != p.prefix) continue;
      const UnitSymbol* u = base_unit(text.substr(2));
      if (u != nullptr && u->category == UnitCategory::Information) return ResolvedUnit{u, p.multiplier};
      break;
    }
  }
  return std::nullopt;
}

enum class Temperature { C, F, K, Rank, Reau };

std::optional<Temperature> temperature_unit_name(std::string_view text) {
  if (text == "C" || text == "cel") return Temperature::C;
  if (text == "F" || text == "fah") return Temperature::F;
  if (text == "K" || text == "kel") return Temperature::K;
  if (text == "Rank") return Temperature::Rank;
  if (text == "Reau") return Temperature::Reau;
  return std::nullopt;
}

double to_celsius(double v, Temperature from) {
  switch (from) {
    case Temperature::C:
      return v;
    case Temperature::F:
      return (v - 32) * 5 / 9;
    case Temperature::K:
      return v - 273.15;
    case Temperature::Rank:
      return (v - 491.67) * 5 / 9;
    case Temperature::Reau:
      return v * 5 * 0.25;
  }
  return v;
}

double from_celsius(double c, Temperature to) {
  switch (to) {
    case Temperature::C:
      return c;
    case Temperature::F:
      return c * 9 / 5 + 32;
    case Temperature::K:
      return c + 273.15;
    case Temperature::Rank:
      return c * 9 / 5 + 491.67;
    case Temperature::Reau:
      return c * 4 / 5;
  }
  return c;
}

CellValue unrecognized(std::string_view unit) {
  return error_with(CellErrorKind::Na, fmt::format("CONVERT: unrecognized unit '{}'", unit));
}

CellValue convert_body(std::span<const CellValue> args) {
  auto v = number_arg(args, 0);
  if (!v) return v.error();
  auto from_text = text_arg(args, 1);
  if (!from_text) return from_text.error();
  auto to_text = text_arg(args, 2);
  if (!to_text) return to_text.error();
  const std::string_view from = from_text->view();
  const std::string_view to = to_text->view();
  const auto t_from = temperature_unit_name(from);
  const auto t_to = temperature_unit_name(to);
  if (t_from && t_to) return finite_number_result(from_celsius(to_celsius(*v, *t_from), *t_to));
  auto a = lookup_unit(from);
  if (!a) return unrecognized(from);
  auto b = lookup_unit(to);
  if (!b) return unrecognized(to);
  if (a->unit->category != b->unit->category)
    return error_with(CellErrorKind::Na, fmt::format("CONVERT: cannot convert from '{}' ({}) to '{}' ({})", from,
                                                     types::name_of(a->unit->category), to,
                                                     types::name_of(b->unit->category)));
  return finite_number_result(*v * a->unit->factor * a->multiplier / (b->unit->factor * b->multiplier));
}

constexpr BodyRow kBodies[] = {
    over_values("CONVERT", convert_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> eng_convert_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
