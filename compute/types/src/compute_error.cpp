#include "vek/types/compute_error.hpp"

#include <fmt/format.h>

#include <ostream>

#include "overloaded.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {
namespace {

// Quoted as the debug form quotes texts.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

ComputeError::ComputeError(const UuidError& error) : variant_(UuidParse{error.message}) {}

std::string ComputeError::to_string() const {
  using CE = ComputeError;
  return std::visit(
      Overloaded{
          [](const CE::Parse& e) { return "Parse error: " + e.message; },
          [](const CE::Eval& e) { return "Evaluation error: " + e.message; },
          [](const CE::Cycle& e) { return fmt::format("Cycle detected involving {} cells", e.cell_count); },
          [](const CE::DocNotFound& e) { return "Document not found: " + e.doc_id; },
          [](const CE::SheetNotFound& e) { return "Sheet not found: " + e.sheet_id; },
          [](const CE::CellNotFound& e) { return "Cell not found: " + e.cell_id; },
          [](const CE::UuidParse& e) { return "UUID parse error: " + e.message; },
          [](const CE::Deserialize& e) { return "Deserialization error: " + e.message; },
          [](const CE::InternalPanic& e) { return "Internal panic: " + e.message; },
          [](const CE::OperationLimit&) { return std::string("Operation limit exceeded"); },
          [](const CE::DepthLimit&) { return std::string("Depth limit exceeded"); },
          [](const CE::DeadlineExceeded&) { return std::string("Deadline exceeded"); },
          [](const CE::ExportError& e) { return "Export error: " + e.message; },
          [](const CE::InvalidInput& e) { return "Invalid input: " + e.message; },
          [](const CE::PartialArrayWrite& e) {
            return fmt::format("You cannot change part of an array formula at ({}, row {}, col {}); anchor at row {}, "
                               "col {}",
                               e.sheet_id, e.row, e.col, e.anchor_row, e.anchor_col);
          },
          [](const CE::UnsupportedSchemaVersion& e) {
            return fmt::format("Unsupported schema version {} (max supported: {}). Update your application.", e.found,
                               e.max_supported);
          },
          [](const CE::RangeGuardViolation& e) {
            return fmt::format(
                "Cannot {} on Range-backed sheet {}: structural operations are not yet supported for Range-backed "
                "sheets",
                e.operation, e.sheet_id);
          },
          [](const CE::SecurityDenied& e) {
            return fmt::format("Security denied: principal [{}] lacks {} access to {} (actual: {}, operation: {})",
                               e.principal_tags, e.required, e.target, e.actual, e.operation);
          },
      },
      variant_);
}

std::string ComputeError::debug_string() const {
  using CE = ComputeError;
  return std::visit(
      Overloaded{
          [](const CE::Parse& e) { return fmt::format("Parse {{ position: {} }}", e.position); },
          [](const CE::Eval& e) { return "Eval(" + quoted(e.message) + ")"; },
          [](const CE::Cycle& e) { return fmt::format("Cycle {{ cell_count: {} }}", e.cell_count); },
          [](const CE::DocNotFound& e) { return "DocNotFound { doc_id: " + quoted(e.doc_id) + " }"; },
          [](const CE::SheetNotFound& e) { return "SheetNotFound { sheet_id: " + quoted(e.sheet_id) + " }"; },
          [](const CE::CellNotFound& e) { return "CellNotFound { cell_id: " + quoted(e.cell_id) + " }"; },
          [](const CE::UuidParse& e) { return "UuidParse(" + quoted(e.message) + ")"; },
          [](const CE::Deserialize& e) { return "Deserialize(" + quoted(e.message) + ")"; },
          [](const CE::InternalPanic& e) { return "InternalPanic { message: " + quoted(e.message) + " }"; },
          [](const CE::OperationLimit&) { return std::string("OperationLimit"); },
          [](const CE::DepthLimit&) { return std::string("DepthLimit"); },
          [](const CE::DeadlineExceeded&) { return std::string("DeadlineExceeded"); },
          [](const CE::ExportError& e) { return "ExportError(" + quoted(e.message) + ")"; },
          [](const CE::InvalidInput& e) { return "InvalidInput(" + quoted(e.message) + ")"; },
          [](const CE::PartialArrayWrite& e) {
            return fmt::format("PartialArrayWrite {{ sheet_id: {}, row: {}, col: {}, anchor_row: {}, anchor_col: {} }}",
                               quoted(e.sheet_id), e.row, e.col, e.anchor_row, e.anchor_col);
          },
          [](const CE::UnsupportedSchemaVersion& e) {
            return fmt::format("UnsupportedSchemaVersion {{ found: {}, max_supported: {} }}", e.found,
                               e.max_supported);
          },
          [](const CE::RangeGuardViolation& e) {
            return fmt::format("RangeGuardViolation {{ sheet_id: {}, operation: {} }}", quoted(e.sheet_id),
                               quoted(e.operation));
          },
          [](const CE::SecurityDenied& e) {
            return fmt::format(
                "SecurityDenied {{ principal_tags: {}, target: {}, required: {}, actual: {}, operation: {} }}",
                quoted(e.principal_tags), quoted(e.target), quoted(e.required), quoted(e.actual), quoted(e.operation));
          },
      },
      variant_);
}

std::ostream& operator<<(std::ostream& os, const ComputeError& error) { return os << error.to_string(); }

}  // namespace vek::types
