#include <gtest/gtest.h>

#include <expected>
#include <set>
#include <string>

#include "vek/types/compute_error.hpp"
#include "vek/types/hex_color.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/workbook_file_error.hpp"

namespace vek::types {
namespace {

TEST(HexColor, Table) {
  using K = HexColorError::Kind;
  struct Case {
    const char* text;
    std::expected<RgbaColor, HexColorError> result;
  };
  const Case cases[] = {
      {"#FFF", RgbaColor{255, 255, 255, 255}},
      {"fff", RgbaColor{255, 255, 255, 255}},
      {"#0f8", RgbaColor{0, 255, 136, 255}},
      {"#FF0000", RgbaColor{255, 0, 0, 255}},
      {"#a1B2c3", RgbaColor{0xa1, 0xb2, 0xc3, 255}},
      {"80FF0000", RgbaColor{255, 0, 0, 128}},
      {"#00112233", RgbaColor{0x11, 0x22, 0x33, 0}},
      {"", std::unexpected(HexColorError{K::InvalidLength, 0})},
      {"#", std::unexpected(HexColorError{K::InvalidLength, 0})},
      {"##FFF", std::unexpected(HexColorError{K::InvalidLength, 4})},
      {"#FFFF", std::unexpected(HexColorError{K::InvalidLength, 4})},
      {"#FFFFFFF", std::unexpected(HexColorError{K::InvalidLength, 7})},
      {" #FFF", std::unexpected(HexColorError{K::InvalidLength, 5})},
      {"#GG0000", std::unexpected(HexColorError{K::InvalidChar, 0})},
      {"\xC3\xA9" "a", std::unexpected(HexColorError{K::InvalidChar, 0})},  // three bytes
      {"#12345g", std::unexpected(HexColorError{K::InvalidChar, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.result) << c.text;
  EXPECT_EQ((RgbaColor{0x11, 0x22, 0x33, 0x44}).packed(), 0x44332211u);
  EXPECT_EQ((HexColorError{K::InvalidLength, 7}).to_string(),
            "invalid hex color length: expected 3, 6, or 8 hex digits, got 7");
  EXPECT_EQ((HexColorError{K::InvalidChar, 0}).to_string(), "invalid hex character in color string");
}

TEST(ComputeError, DisplayTexts) {
  using CE = ComputeError;
  struct Case {
    ComputeError error;
    std::string text;
  };
  const Case cases[] = {
      {CE::Parse{"unexpected token", 4}, "Parse error: unexpected token"},
      {CE::Eval{"bad"}, "Evaluation error: bad"},
      {CE::Cycle{3}, "Cycle detected involving 3 cells"},
      {CE::Cycle{1}, "Cycle detected involving 1 cells"},
      {CE::DocNotFound{"d1"}, "Document not found: d1"},
      {CE::SheetNotFound{"s1"}, "Sheet not found: s1"},
      {CE::CellNotFound{"c1"}, "Cell not found: c1"},
      {CE::UuidParse{"x"}, "UUID parse error: x"},
      {CE::Deserialize{"y"}, "Deserialization error: y"},
      {CE::InternalPanic{"boom"}, "Internal panic: boom"},
      {CE::OperationLimit{}, "Operation limit exceeded"},
      {CE::DepthLimit{}, "Depth limit exceeded"},
      {CE::DeadlineExceeded{}, "Deadline exceeded"},
      {CE::ExportError{"disk"}, "Export error: disk"},
      {CE::InvalidInput{"no"}, "Invalid input: no"},
      {CE::PartialArrayWrite{"s1", 4, 2, 3, 1},
       "You cannot change part of an array formula at (s1, row 4, col 2); anchor at row 3, col 1"},
      {CE::UnsupportedSchemaVersion{5, 3}, "Unsupported schema version 5 (max supported: 3). Update your application."},
      {CE::RangeGuardViolation{"s9", "insert rows"},
       "Cannot insert rows on Range-backed sheet s9: structural operations are not yet supported for Range-backed "
       "sheets"},
      {CE::SecurityDenied{"a,b", "Sheet1", "write", "read", "set_cell"},
       "Security denied: principal [a,b] lacks write access to Sheet1 (actual: read, operation: set_cell)"},
  };
  std::set<std::size_t> covered;
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    covered.insert(c.error.index());
  }
  EXPECT_EQ(covered.size(), 18u);  // every variant has its text
  EXPECT_EQ(std::variant_size_v<ComputeError::Variant>, 18u);
}

TEST(ComputeError, FromUuidFailureAndDebugForm) {
  auto bad = parse_uuid("xyz");
  ASSERT_FALSE(bad.has_value());
  ComputeError error = bad.error();
  EXPECT_EQ(error.to_string(),
            "UUID parse error: invalid character: expected an optional prefix of `urn:uuid:` followed by "
            "[0-9a-fA-F-], found `x` at 1");
  EXPECT_EQ(ComputeError(ComputeError::Parse{"secret", 7}).debug_string(), "Parse { position: 7 }");
  EXPECT_EQ(ComputeError(ComputeError::Cycle{2}).debug_string(), "Cycle { cell_count: 2 }");
  EXPECT_EQ(ComputeError(ComputeError::Eval{"e"}).debug_string(), "Eval(\"e\")");
  EXPECT_EQ(ComputeError(ComputeError::DeadlineExceeded{}).debug_string(), "DeadlineExceeded");
  EXPECT_EQ(ComputeError(ComputeError::UnsupportedSchemaVersion{5, 3}).debug_string(),
            "UnsupportedSchemaVersion { found: 5, max_supported: 3 }");
  std::expected<int, ComputeError> failed = std::unexpected(ComputeError::DepthLimit{});
  EXPECT_EQ(failed.error(), ComputeError(ComputeError::DepthLimit{}));
}

TEST(WorkbookFileError, DisplayTexts) {
  using E = WorkbookFileError;
  struct Case {
    WorkbookFileError error;
    std::string text;
  };
  const Case cases[] = {
      {E::ArchiveInvalid{"x"}, "invalid archive: x"},
      {E::ArchiveCorrupted{"Failed to open XLSX archive: Invalid ZIP archive"},
       "corrupted archive: Failed to open XLSX archive: Invalid ZIP archive"},
      {E::PartAbsent{"xl/workbook.xml"}, "missing part: xl/workbook.xml"},
      {E::XmlMalformed{"xl/styles.xml", "unexpected end"}, "malformed XML in xl/styles.xml: unexpected end"},
      {E::CellInvalid{7, 0, "bad ref"}, "invalid cell at row 7, col 0: bad ref"},
      {E::SheetNameUnknown{"Data"}, "sheet not found: Data"},
      {E::SheetIndexOutOfBounds{3, 2}, "sheet index out of bounds: 3 (count: 2)"},
      {E::CellLimitExceeded{20000000, 10000000}, "cell limit exceeded: 20000000 cells (limit: 10000000)"},
      {E::FeatureNotSupported{"macros"}, "unsupported feature: macros"},
      {E::OptionNotSupported{"strict", "not here"}, "unsupported option 'strict': not here"},
      {E::ExportFailed{"oops"}, "export error: oops"},
      {E::Zip{"Invalid ZIP archive"}, "ZIP error: Invalid ZIP archive"},
      {E::FatalParseErrors{{"one"}}, "parse failed with 1 fatal error(s)"},
      {E::FatalParseErrors{{}}, "parse failed with 0 fatal error(s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
  EXPECT_EQ(std::variant_size_v<WorkbookFileError::Variant>, 13u);
}

}  // namespace
}  // namespace vek::types
