#pragma once
// A compact text of a tree's shape for table-driven tests:
//   (+ 1 (* 2 3))  SUM(A1:B2,_)  (isect A1:B2 C3)  cols($A:C)  rows(1:3)
#include <fmt/format.h>

#include <map>
#include <string>

#include "vek/parser/ast.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::parser::testing {

inline std::string corner_text(const CellRef& ref, bool abs_row, bool abs_col) {
  if (const auto* r = ref.as_resolved()) return fmt::format("<cell {}>", r->cell.low());
  const auto& p = *ref.as_positional();
  std::string s;
  if (abs_col) s += '$';
  types::col_to_letter(p.col, s);
  if (abs_row) s += '$';
  s += std::to_string(p.row + 1);
  if (p.sheet != SheetId{}) s += fmt::format("@{}", p.sheet.low());
  return s;
}

inline std::string shape(const ASTNode& n);

inline std::string shape_list(const NodeList& items, std::string_view sep = ",") {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += sep;
    s += shape(items[i]);
  }
  return s;
}

inline std::string shape(const ASTNode& n) {
  switch (n.kind()) {
    case NodeKind::Number:
      return fmt::format("{}", n.as<ASTNode::Number>().value);
    case NodeKind::Text:
      return fmt::format("\"{}\"", n.as<ASTNode::Text>().value);
    case NodeKind::Boolean:
      return n.as<ASTNode::Boolean>().value ? "TRUE" : "FALSE";
    case NodeKind::Error:
      return std::string(types::name_of(n.as<ASTNode::Error>().kind));
    case NodeKind::CellReference: {
      const auto& c = n.as<ASTNode::CellReference>();
      return corner_text(c.reference, c.abs_row, c.abs_col);
    }
    case NodeKind::Range: {
      const auto& r = n.as<ASTNode::Range>();
      std::string a = corner_text(r.start, r.abs_start.row, r.abs_start.col);
      std::string b = corner_text(r.end, r.abs_end.row, r.abs_end.col);
      const char* tag = r.range_type == RangeType::CellRange     ? "range"
                        : r.range_type == RangeType::ColumnRange ? "cols"
                                                                 : "rows";
      return fmt::format("{}({}:{})", tag, a, b);
    }
    case NodeKind::SheetRef: {
      const auto& s = n.as<ASTNode::SheetRef>();
      return fmt::format("(sheet #{} {})", s.sheet.low(), shape(*s.inner));
    }
    case NodeKind::UnresolvedSheetRef: {
      const auto& s = n.as<ASTNode::UnresolvedSheetRef>();
      return fmt::format("(sheet '{}' {})", s.sheet_name, shape(*s.inner));
    }
    case NodeKind::ThreeDRef: {
      const auto& s = n.as<ASTNode::ThreeDRef>();
      return fmt::format("(3d #{}:#{} {})", s.start_sheet.low(), s.end_sheet.low(),
                         shape(*s.inner));
    }
    case NodeKind::UnresolvedThreeDRef: {
      const auto& s = n.as<ASTNode::UnresolvedThreeDRef>();
      return fmt::format("(3d '{}':'{}' {})", s.start_name, s.end_name, shape(*s.inner));
    }
    case NodeKind::ExternalSheetRef: {
      const auto& s = n.as<ASTNode::ExternalSheetRef>();
      return fmt::format("(ext {} '{}' {})", s.workbook.raw, s.sheet_name, shape(*s.inner));
    }
    case NodeKind::ExternalThreeDRef: {
      const auto& s = n.as<ASTNode::ExternalThreeDRef>();
      return fmt::format("(ext3d {} '{}':'{}' {})", s.workbook.raw, s.start_sheet, s.end_sheet,
                         shape(*s.inner));
    }
    case NodeKind::ExternalNameRef: {
      const auto& s = n.as<ASTNode::ExternalNameRef>();
      return fmt::format("(extname {} '{}')", s.workbook.raw, s.name);
    }
    case NodeKind::StructuredRef: {
      const auto& s = n.as<ASTNode::StructuredRef>();
      std::string out = fmt::format("{}[", s.table_name);
      for (std::size_t i = 0; i < s.specifiers.size(); ++i) {
        if (i > 0) out += '|';
        std::visit(
            [&](const auto& v) {
              using T = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<T, StructuredRefSpecifier::Column>) {
                out += fmt::format("col:{}", v.name);
              } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ColumnRange>) {
                out += fmt::format("range:{}..{}", v.start, v.end);
              } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ThisRow>) {
                out += "thisrow";
              } else {
                out += fmt::format("special:{}", debug_text(v.item));
              }
            },
            s.specifiers[i].value);
      }
      return out + "]";
    }
    case NodeKind::BinaryOp: {
      static const char* kOps[] = {"+", "-", "*", "/", "^", "&", "=",
                                   "<>", "<", ">", "<=", ">=", "isect"};
      const auto& b = n.as<ASTNode::BinaryOp>();
      return fmt::format("({} {} {})", kOps[static_cast<int>(b.op)], shape(*b.left),
                         shape(*b.right));
    }
    case NodeKind::UnaryOp: {
      static const char* kOps[] = {"pos", "neg", "%", "@"};
      const auto& u = n.as<ASTNode::UnaryOp>();
      return fmt::format("({} {})", kOps[static_cast<int>(u.op)], shape(*u.operand));
    }
    case NodeKind::Function: {
      const auto& f = n.as<ASTNode::Function>();
      return fmt::format("{}({})", f.name.text(), shape_list(f.args));
    }
    case NodeKind::Paren:
      return fmt::format("(paren {})", shape(*n.as<ASTNode::Paren>().inner));
    case NodeKind::Identifier:
      return fmt::format("id:{}", n.as<ASTNode::Identifier>().name);
    case NodeKind::OptionalLambdaParam:
      return fmt::format("[{}]", n.as<ASTNode::OptionalLambdaParam>().name);
    case NodeKind::Array: {
      std::string s = "{";
      const auto& rows = n.as<ASTNode::Array>().rows;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) s += ';';
        s += shape_list(rows[i]);
      }
      return s + "}";
    }
    case NodeKind::CallExpression: {
      const auto& c = n.as<ASTNode::CallExpression>();
      return fmt::format("(invoke {} [{}])", shape(*c.callee), shape_list(c.args));
    }
    case NodeKind::Omitted:
      return "_";
    case NodeKind::RangeOp: {
      const auto& r = n.as<ASTNode::RangeOp>();
      return fmt::format("(: {} {})", shape(*r.start), shape(*r.end));
    }
    case NodeKind::Union:
      return fmt::format("(union {})", shape_list(n.as<ASTNode::Union>().ranges, " "));
  }
  return "?";
}

// Shape of a parse, or "error <kind-index> @<position>: <text>".
inline std::string parse_shape(std::string_view text, const ReferenceResolver* resolver = nullptr) {
  auto r = parse_formula(text, resolver);
  if (!r) return "error: " + r.error().text();
  return shape(r->ast.root());
}

// A resolver over a fixed set of sheets; cells listed in `cells` resolve to
// ids, every other position stays positional.
class FakeResolver : public ReferenceResolver {
 public:
  std::map<std::string, SheetId, std::less<>> sheets;
  std::map<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>, CellId> cells;
  std::optional<SheetId> current;

  CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const override {
    auto it = cells.find({sheet.low(), row, col});
    if (it != cells.end()) return CellRef::resolved(it->second);
    return CellRef::positional(sheet, row, col);
  }
  std::optional<SheetId> resolve_sheet(std::string_view name) const override {
    auto it = sheets.find(name);
    if (it == sheets.end()) return std::nullopt;
    return it->second;
  }
  std::optional<SheetId> current_sheet() const override { return current; }
};

}  // namespace vek::parser::testing
