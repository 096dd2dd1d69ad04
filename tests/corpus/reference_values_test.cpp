// Reference values: the formula cells of a workbook saved by another
// spreadsheet program, evaluated by the engine and compared with the values
// that program cached in the file. Every cell's cached value is loaded into
// the in-memory workbook first, so a formula reads what the other program
// computed for its inputs.
//
// Numbers agree to 1e-9 relative, errors by kind, texts and booleans
// exactly. Cells calling a function without a body yet are skipped by name;
// the cells that still disagree are listed below, each with its reason.
// Later function families add their sheets to kChecks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cached_workbook.hpp"
#include "vek/engine/testing/memory_workbook.hpp"
#include "vek/functions/registry.hpp"
#include "vek/parser/ast_walk.hpp"
#include "vek/parser/normalize.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/value_display.hpp"

namespace vek::corpus {
namespace {

using engine::testing::MemoryWorkbook;
using parser::ASTNode;
using types::CellValue;
using types::SheetId;

// The sheets checked and, for each, the functions whose cells are checked
// there (none listed: every formula cell of the sheet).
struct SheetCheck {
  std::string_view sheet;
  std::vector<std::string_view> functions;
};

const std::vector<std::string_view> kCriteriaAggregates = {"COUNTIF",    "COUNTIFS", "SUMIF",  "SUMIFS",
                                                           "AVERAGEIF",  "AVERAGEIFS", "MAXIFS", "MINIFS"};

const std::vector<SheetCheck> kChecks = {
    {"INFORMATION", {}},
    {"LOGICAL", {}},
    {"TEXT",
     {"CHAR", "CODE", "EXACT", "LEFT", "LEFTB", "LEN", "LENB", "MID", "MIDB", "REPT", "RIGHT", "RIGHTB", "T", "UNICHAR",
      "UNICODE"}},
    {"STATISTICAL", kCriteriaAggregates},
    {"MATH & TRIG", kCriteriaAggregates},
};

// Formula cells that disagree with the cached value, and why.
struct KnownDisagreement {
  std::string_view sheet;
  std::vector<std::string_view> cells;
  std::string_view reason;
};

const std::vector<KnownDisagreement> kKnownDisagreements = {
    {"INFORMATION",
     {"AI6", "AH7", "AH8", "AO11", "AH12", "AO13", "AH14", "AO18"},
     "an IS function in an array formula whose area is larger than its range: the area past the result is #N/A "
     "here; the other program tests the cells past the range's end"},
    {"INFORMATION",
     {"AG9", "AH9", "AK9", "AO9", "AG15", "AH15", "AK15", "AO15"},
     "ISEVEN and ISODD are lifted over a range here; the other program answers #VALUE! for a range"},
    {"INFORMATION", {"AG10", "AH10"},
     "ISFORMULA of a range: the evaluator's ISFORMULA answers #VALUE!; the other program tests the range's cells"},
    {"INFORMATION", {"R17", "W17"},
     "ISREF sees values only, and any value that is not an error is TRUE; the other program is TRUE for references "
     "only"},
    {"INFORMATION", {"Z17", "AA17", "AB17", "AC17", "AD17", "AE17", "AF17", "AH17"},
     "ISREF of a reference to an error cell sees the error value (FALSE); the other program is TRUE for any "
     "reference"},
    {"INFORMATION", {"AH19"}, "N is lifted over a range here; the other program takes the range's first cell"},
    {"INFORMATION", {"AG24", "AH24", "AI24"},
     "TYPE is lifted over a range here (the codes of its cells); the other program gives 64 for a range"},
    {"INFORMATION", {"S24"},
     "the eta-reduced function _xleta.SUM is an undefined name here; the other program types it as a function "
     "(128)"},
    {"LOGICAL", {"S5", "T5", "U5", "V5", "W5", "X5", "Y5", "Z5", "AA5", "AB5", "AC5", "AE5", "AF5"},
     "the eta-reduced function _xleta.SUM is an undefined name here"},
    {"LOGICAL", {"X8"}, "IF with a text condition: the evaluator reads it as FALSE; the other program answers #VALUE!"},
    {"LOGICAL", {"AN8"},
     "IF over an array condition holding a text: the evaluator reads the text as FALSE; the other program answers "
     "#VALUE!"},
    {"LOGICAL", {"AH9", "AH10"},
     "IFERROR and IFNA with an array value and an array fallback: the evaluator puts the whole fallback into an "
     "element; the other program pairs the elements"},
    {"LOGICAL", {"R14"},
     "MAKEARRAY with a range as its row count: the evaluator answers #VALUE!; the other program lifts the count over "
     "the range"},
    {"LOGICAL", {"T15"},
     "MAKEARRAY with the text 1 as its column count: the evaluator reads it as 1; the other program answers #VALUE!"},
    {"LOGICAL", {"W18"}, "MAP with two lambdas: the evaluator answers #CALC!, the other program #VALUE!"},
    {"LOGICAL", {"R25", "AG25", "AH25"},
     "an omitted SWITCH value is the empty value, which the number 0 does not match; the other program reads it as "
     "0"},
    {"TEXT", {"AH42", "AL42", "AO42"}, "T is lifted over a range here; the other program takes the range's first cell"},
    {"STATISTICAL", {"W6", "W7", "W24", "W25", "W64", "W68"},
     "an empty cell as criterion matches the empty cells; the other program matches none"},
    {"MATH & TRIG", {"W73", "W74"}, "an empty cell as criterion matches the empty cells; the other program matches none"},
    {"STATISTICAL", {"Y6", "Y7", "Y64", "Y68"},
     "the criterion <=TRUE compares texts and matches text cells only; the other program compares booleans"},
    {"MATH & TRIG", {"Y73", "Y74"},
     "the criterion <=TRUE compares texts and matches text cells only; the other program compares booleans"},
    {"STATISTICAL", {"AG7", "AG25", "AG64", "AG68"},
     "criteria ranges of different sizes pair up by position; the other program answers #VALUE!"},
    {"MATH & TRIG", {"AG74"}, "criteria ranges of different sizes pair up by position; the other program answers #VALUE!"},
};

std::string corpus_path() { return std::string(VEK_CORPUS_DIR) + "/excel-cached/test.xlsx"; }

std::string a1(std::uint32_t row, std::uint32_t col) {
  std::string out;
  types::col_to_letter(col, out);
  return out + std::to_string(row + 1);
}

std::string show(const CellValue& v) {
  if (v.is_text()) return "\"" + std::string(v.text()) + "\"";
  if (v.is_null()) return "<empty>";
  if (v.is_error()) {
    std::string s(types::error_display_text(v.error_kind()));
    if (auto m = v.error_message()) s += "(" + std::string(*m) + ")";
    return s;
  }
  return types::display_text(v);
}

bool same_number(double want, double got) {
  if (want == got) return true;
  return std::fabs(want - got) <= 1e-9 * std::max(std::fabs(want), std::fabs(got));
}

// Whether a computed value agrees with the cached one. A formula that gives
// an empty value is stored as 0 (or as the empty text in a text context).
bool agrees(const CellValue& want, const CellValue& got) {
  if (got.is_null()) return want.is_null() || (want.is_number() && want.as_number() == 0) ||
                            (want.is_text() && want.text().empty());
  if (want.kind() != got.kind()) return false;
  switch (want.kind()) {
    case CellValue::Kind::Number:
      return same_number(want.as_number(), got.as_number());
    case CellValue::Kind::Text:
      return want.text() == got.text();
    case CellValue::Kind::Boolean:
      return want.as_boolean() == got.as_boolean();
    case CellValue::Kind::Error:
      return types::error_display_text(want.error_kind()) == types::error_display_text(got.error_kind());
    default:
      return false;
  }
}

// The value an array formula shows in the cell (r, c) of its area: a row or
// column of one stretches across the area, places beyond the result are #N/A.
CellValue area_element(const CellValue& result, std::uint32_t r, std::uint32_t c) {
  if (!result.is_array()) return result;
  const types::CellArray& array = result.as_array();
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  const std::size_t rr = rows == 1 ? 0 : r;
  const std::size_t cc = cols == 1 ? 0 : c;
  if (rr >= rows || cc >= cols) return CellValue::error(types::CellErrorKind::Na);
  return array.data()[rr * cols + cc];
}

// The names a formula calls that have no body yet, and every name it calls.
struct Calls {
  std::set<std::string> names;
  std::set<std::string> not_built;
};

bool has_body(const catalog::FunctionRow& row) {
  const functions::FunctionRegistry& registry = functions::FunctionRegistry::global();
  if (row.body == catalog::BodyKind::Workbook && registry.node_body(row) != nullptr) return true;
  if (!row.registered) return row.body == catalog::BodyKind::SpecialForm || row.body == catalog::BodyKind::Operator;
  const functions::RegisteredFunction* entry = registry.entry(row);
  return entry != nullptr && entry->has_body();
}

Calls calls_of(const ASTNode& root) {
  Calls out;
  std::vector<const ASTNode*> stack{&root};
  while (!stack.empty()) {
    const ASTNode* n = stack.back();
    stack.pop_back();
    if (const auto* f = n->get_if<ASTNode::Function>()) {
      const catalog::FunctionRow* row = f->name.row();
      std::string name = row != nullptr ? std::string(row->name) : catalog::dispatched_name(f->name.text());
      if (f->name.match() == catalog::NameMatch::None || row == nullptr || !has_body(*row)) out.not_built.insert(name);
      out.names.insert(std::move(name));
    }
    parser::for_each_child(*n, [&](const ASTNode& child) { stack.push_back(&child); });
  }
  return out;
}

struct Tally {
  std::size_t formulas = 0;
  std::size_t checked = 0;
  std::size_t agreed = 0;
  std::map<std::string, std::size_t> skipped;  // by the first name without a body
  std::vector<std::string> disagreements;      // "SHEET!A1: ..."
  std::set<std::string> disagreeing_cells;     // "SHEET!A1"
};

TEST(ReferenceValues, CachedFormulaResults) {
  if (!std::filesystem::exists(corpus_path())) GTEST_SKIP() << "reference workbook not found: " << corpus_path();
  auto book = read_cached_workbook(corpus_path());
  ASSERT_TRUE(book) << book.error();

  MemoryWorkbook wb;
  std::map<std::string, SheetId> ids;
  for (const CachedSheet& sheet : book->sheets) ids[sheet.name] = wb.add_sheet(sheet.name);
  std::map<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>, CellValue> cached;
  for (const CachedSheet& sheet : book->sheets) {
    for (const CachedCell& cell : sheet.cells) {
      cached[{sheet.name, {cell.row, cell.col}}] = cell.value;
      if (!cell.value.is_null()) wb.set_at(ids[sheet.name], types::GridPosition{cell.row, cell.col}, cell.value);
      if (!cell.formula.empty()) wb.set_formula_record(ids[sheet.name], a1(cell.row, cell.col), "=" + cell.formula);
    }
  }
  for (const CachedName& name : book->names)
    wb.define_name(engine::NameScope::workbook(), name.name, "=" + parser::strip_function_prefixes(name.formula));

  Tally tally;
  for (const SheetCheck& check : kChecks) {
    const CachedSheet* sheet = nullptr;
    for (const CachedSheet& s : book->sheets)
      if (s.name == check.sheet) sheet = &s;
    ASSERT_NE(sheet, nullptr) << check.sheet;
    for (const CachedCell& cell : sheet->cells) {
      if (cell.formula.empty()) continue;
      const std::string place = std::string(check.sheet) + "!" + a1(cell.row, cell.col);
      const std::string formula = "=" + parser::strip_function_prefixes(cell.formula);
      wb.at(ids[sheet->name], a1(cell.row, cell.col));
      auto parsed = wb.parse(formula);
      if (!parsed) {
        tally.disagreements.push_back(place + ": " + formula + " does not parse: " + std::string(parsed.error().text()));
        tally.disagreeing_cells.insert(place);
        continue;
      }
      const Calls calls = calls_of(parsed->ast.root());
      if (!check.functions.empty() &&
          std::none_of(check.functions.begin(), check.functions.end(),
                       [&](std::string_view f) { return calls.names.contains(std::string(f)); }))
        continue;
      if (!calls.not_built.empty()) {
        ++tally.skipped[*calls.not_built.begin()];
        continue;
      }
      ++tally.formulas;
      const auto result = engine::sync_block_on(parsed->ast.root(), wb);
      const CellValue got = result ? *result : CellValue::error(types::CellErrorKind::Calc);
      bool all_agree = true;
      std::string detail;
      for (std::uint32_t r = 0; r < cell.area_rows; ++r) {
        for (std::uint32_t c = 0; c < cell.area_cols; ++c) {
          const auto it = cached.find({sheet->name, {cell.row + r, cell.col + c}});
          const CellValue want = it == cached.end() ? CellValue() : it->second;
          const CellValue shown = cell.array_formula ? area_element(got, r, c) : area_element(got, 0, 0);
          ++tally.checked;
          if (agrees(want, shown)) {
            ++tally.agreed;
          } else if (all_agree) {
            all_agree = false;
            detail = a1(cell.row + r, cell.col + c) + " cached " + show(want) + ", computed " + show(shown);
          }
        }
      }
      if (!all_agree) {
        tally.disagreements.push_back(place + ": " + formula + ": " + detail +
                                      (result ? "" : " (" + result.error().to_string() + ")"));
        tally.disagreeing_cells.insert(place);
      }
    }
  }

  std::size_t skipped = 0;
  std::string by_name;
  for (const auto& [name, count] : tally.skipped) {
    skipped += count;
    by_name += " " + name + " " + std::to_string(count);
  }
  std::cout << "reference values: " << tally.formulas << " formulas checked (" << tally.checked << " cells, "
            << tally.agreed << " agree), " << tally.disagreeing_cells.size() << " formulas disagree, " << skipped
            << " formulas skipped (no body yet:" << by_name << ")\n";

  std::set<std::string> known;
  for (const KnownDisagreement& k : kKnownDisagreements)
    for (std::string_view cell : k.cells) known.insert(std::string(k.sheet) + "!" + std::string(cell));
  for (const std::string& d : tally.disagreements)
    if (!known.contains(d.substr(0, d.find(':')))) ADD_FAILURE() << "disagrees: " << d;
  for (const std::string& k : known)
    EXPECT_TRUE(tally.disagreeing_cells.contains(k)) << k << " is listed as disagreeing but agrees now";
}

}  // namespace
}  // namespace vek::corpus
