#pragma once
// Rich text of an imported shared string, kept in a cell's `rt` entry as
// JSON text: the plain text, its formatted runs and its phonetic data.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/cell_format.hpp"
#include "vek/json/record.hpp"

namespace vek::document {

struct RichTextRun {
  std::string text;
  std::optional<std::string> font_name;
  std::optional<double> font_size;
  bool bold = false;
  bool italic = false;
  std::optional<UnderlineType> underline_style;
  bool underline = false;
  bool strikethrough = false;
  std::optional<bool> outline;
  std::optional<bool> shadow;
  std::optional<bool> condense;
  std::optional<bool> extend;
  std::optional<std::string> color;
  std::optional<std::uint32_t> color_indexed;
  std::optional<std::uint32_t> color_theme;
  std::optional<double> color_tint;
  std::optional<std::uint32_t> charset;
  std::optional<std::uint32_t> family;
  std::optional<std::string> scheme;
  std::optional<std::string> vert_align;
  bool preserve_space = false;
};

struct PhoneticRun {
  std::string text;
  std::uint32_t start_index = 0;
  std::uint32_t end_index = 0;
};

struct PhoneticProperties {
  std::optional<std::uint32_t> font_id;
  std::optional<std::string> phonetic_type;
  std::optional<std::string> alignment;
};

struct RichSharedString {
  std::string plain_text;
  std::vector<RichTextRun> runs;
  std::vector<PhoneticRun> phonetic_runs;
  std::optional<PhoneticProperties> phonetic_properties;
  std::optional<std::vector<std::uint8_t>> phonetic_xml;
};

VEK_JSON_DECLARE(RichTextRun);
VEK_JSON_DECLARE(PhoneticRun);
VEK_JSON_DECLARE(PhoneticProperties);
VEK_JSON_DECLARE(RichSharedString);

// The compact JSON text stored under `rt`: members left out when absent
// (`underlineStyle`, `outline`, ... ) or empty (`runs`, `phoneticRuns`), the
// other optional ones written null; non-finite numbers are null.
std::string rich_shared_string_to_json(const RichSharedString& s);

// Writes `rt` into a cell's map.
void write_rich_text_cell(collab::MapRef cell, collab::WriteTxn& txn, const RichSharedString& s);

}  // namespace vek::document
