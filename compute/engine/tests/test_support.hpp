#pragma once
// Renders evaluation results compactly for table-driven expectations:
// 3, "a", TRUE, #N/A, #VALUE!(message), {1,2;3,4}, !Depth limit exceeded.
#include <cstdio>
#include <string>

#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/range_store.hpp"
#include "vek/engine/testing/memory_workbook.hpp"
#include "vek/types/value_display.hpp"

namespace vek::engine::testing {

inline std::string show(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", v.as_number());
      return buf;
    }
    case CellValue::Kind::Text:
      return "\"" + std::string(v.text()) + "\"";
    case CellValue::Kind::Boolean:
      return v.as_boolean() ? "TRUE" : "FALSE";
    case CellValue::Kind::Null:
      return "<empty>";
    case CellValue::Kind::Error: {
      std::string s(types::error_display_text(v.error_kind()));
      if (auto m = v.error_message()) s += "(" + std::string(*m) + ")";
      return s;
    }
    case CellValue::Kind::Array: {
      const auto& a = v.as_array();
      std::string s = "{";
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) s += (a.cols() > 0 && i % a.cols() == 0) ? ";" : ",";
        s += show(a.data()[i]);
      }
      return s + "}";
    }
    default:
      return types::display_text(v);
  }
}

inline std::string show(const std::expected<CellValue, ComputeError>& r) {
  if (!r) return "!" + r.error().to_string();
  return show(*r);
}

// The computed-value context of a recalculation pass (with the pass's range
// store and lookup index, and a data stamp of its own) and the one outside a
// pass, over one workbook at its current cell.
class PassContexts {
 public:
  explicit PassContexts(const MemoryWorkbook& wb)
      : wb_(wb), pass_(wb.mirror(), options(wb, &store_)), plain_(wb.mirror(), options(wb, nullptr)) {}
  const MirrorContext& pass() const { return pass_; }
  const MirrorContext& plain() const { return plain_; }
  std::string eval(const EvalContext& ctx, std::string_view formula) const {
    auto parsed = wb_.parse(formula);
    if (!parsed) return "parse error";
    return show(sync_block_on(parsed->ast.root(), ctx));
  }

 private:
  static MirrorContext::Options options(const MemoryWorkbook& wb, RangeStore* store) {
    MirrorContext::Options o;
    o.current_sheet = wb.sheet();
    o.own_cell = wb.current_cell();
    o.range_store = store;
    if (store != nullptr) o.data_epoch = EvalDataAccess::new_data_epoch();
    return o;
  }
  const MemoryWorkbook& wb_;
  RangeStore store_;
  MirrorContext pass_;
  MirrorContext plain_;
};

}  // namespace vek::engine::testing
