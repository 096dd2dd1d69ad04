#include "vek/types/workbook_file_error.hpp"

#include <fmt/format.h>

#include <ostream>

#include "overloaded.hpp"

namespace vek::types {

std::string WorkbookFileError::to_string() const {
  using E = WorkbookFileError;
  return std::visit(
      Overloaded{
          [](const E::ArchiveInvalid& e) { return "invalid archive: " + e.detail; },
          [](const E::ArchiveCorrupted& e) { return "corrupted archive: " + e.detail; },
          [](const E::PartAbsent& e) { return "missing part: " + e.part; },
          [](const E::XmlMalformed& e) { return fmt::format("malformed XML in {}: {}", e.part, e.detail); },
          [](const E::CellInvalid& e) { return fmt::format("invalid cell at row {}, col {}: {}", e.row, e.col, e.detail); },
          [](const E::SheetNameUnknown& e) { return "sheet not found: " + e.name; },
          [](const E::SheetIndexOutOfBounds& e) {
            return fmt::format("sheet index out of bounds: {} (count: {})", e.index, e.count);
          },
          [](const E::CellLimitExceeded& e) {
            return fmt::format("cell limit exceeded: {} cells (limit: {})", e.cells, e.limit);
          },
          [](const E::FeatureNotSupported& e) { return "unsupported feature: " + e.detail; },
          [](const E::OptionNotSupported& e) { return fmt::format("unsupported option '{}': {}", e.option, e.detail); },
          [](const E::ExportFailed& e) { return "export error: " + e.detail; },
          [](const E::Zip& e) { return "ZIP error: " + e.zip_error; },
          [](const E::FatalParseErrors& e) { return fmt::format("parse failed with {} fatal error(s)", e.errors.size()); },
      },
      variant_);
}

std::ostream& operator<<(std::ostream& os, const WorkbookFileError& error) { return os << error.to_string(); }

}  // namespace vek::types
