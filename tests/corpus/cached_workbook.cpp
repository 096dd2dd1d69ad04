#include "cached_workbook.hpp"

#include <libdeflate.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "vek/types/cell_error_kind.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/text.hpp"

namespace vek::corpus {

namespace {

using types::CellValue;

constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

// ---------------------------------------------------------------------------
// Zip

std::uint32_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t le32(const std::string& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

class ZipArchive {
 public:
  std::expected<void, std::string> open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + path);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes_.size() < 22) return std::unexpected("not a zip archive");
    std::size_t eocd = bytes_.size() - 22;
    while (le32(bytes_, eocd) != 0x06054b50) {
      if (eocd == 0 || bytes_.size() - eocd > 22 + 65535) return std::unexpected("no end of central directory");
      --eocd;
    }
    const std::uint32_t count = le16(bytes_, eocd + 10);
    std::size_t at = le32(bytes_, eocd + 16);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (at + 46 > bytes_.size() || le32(bytes_, at) != 0x02014b50) return std::unexpected("bad central directory");
      Entry e;
      e.method = le16(bytes_, at + 10);
      e.compressed = le32(bytes_, at + 20);
      e.size = le32(bytes_, at + 24);
      const std::uint32_t name_len = le16(bytes_, at + 28);
      const std::uint32_t extra_len = le16(bytes_, at + 30);
      const std::uint32_t comment_len = le16(bytes_, at + 32);
      e.local = le32(bytes_, at + 42);
      entries_[bytes_.substr(at + 46, name_len)] = e;
      at += 46 + name_len + extra_len + comment_len;
    }
    return {};
  }

  std::expected<std::string, std::string> read(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::unexpected("no part " + name);
    const Entry& e = it->second;
    if (e.local + 30 > bytes_.size()) return std::unexpected("bad local header of " + name);
    const std::size_t data = e.local + 30 + le16(bytes_, e.local + 26) + le16(bytes_, e.local + 28);
    if (data + e.compressed > bytes_.size()) return std::unexpected("truncated part " + name);
    if (e.method == 0) return bytes_.substr(data, e.compressed);
    if (e.method != 8) return std::unexpected("unsupported compression of " + name);
    std::string out(e.size, '\0');
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                    libdeflate_free_decompressor);
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress(d.get(), bytes_.data() + data, e.compressed, out.data(), out.size(),
                                      &produced) != LIBDEFLATE_SUCCESS ||
        produced != e.size)
      return std::unexpected("cannot inflate " + name);
    return out;
  }

 private:
  struct Entry {
    std::uint32_t method = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t local = 0;
  };
  std::string bytes_;
  std::map<std::string, Entry> entries_;
};

std::expected<pugi::xml_document, std::string> xml_part(const ZipArchive& zip, const std::string& name) {
  auto text = zip.read(name);
  if (!text) return std::unexpected(text.error());
  pugi::xml_document doc;
  if (!doc.load_buffer(text->data(), text->size(), pugi::parse_default | pugi::parse_ws_pcdata))
    return std::unexpected("cannot parse " + name);
  return doc;
}

// A stored text with its _xHHHH_ escapes (characters XML cannot hold, and
// "_x005F_" for an underscore that would start one) decoded.
std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned code = 0;
    if (s[i] == '_' && i + 7 <= s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16).ptr == s.data() + i + 6) {
      types::append_utf8(out, code);
      i += 7;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// The text of a shared string or inline string: its own <t>, or the <t> of
// each rich-text run (phonetic runs left out).
std::string string_item_text(const pugi::xml_node& si) {
  std::string out;
  if (auto t = si.child("t")) return unescape(t.text().get());
  for (pugi::xml_node r : si.children("r")) out += r.child("t").text().get();
  return unescape(out);
}

CellValue cached_value(const pugi::xml_node& c, const std::vector<std::string>& strings) {
  const std::string_view type = c.attribute("t").as_string();
  const pugi::xml_node v = c.child("v");
  if (type == "inlineStr") return CellValue::from_text(string_item_text(c.child("is")));
  if (!v) return CellValue();
  const std::string_view text = v.text().get();
  if (type == "s") {
    const std::size_t i = v.text().as_ullong();
    return i < strings.size() ? CellValue::from_text(strings[i]) : CellValue();
  }
  if (type == "str") return CellValue::from_text(unescape(text));
  if (type == "b") return CellValue::boolean(text == "1");
  if (type == "e") {
    if (auto kind = types::error_kind_from_literal(text)) return CellValue::error(*kind);
    return CellValue::error(types::CellErrorKind::Value);
  }
  double x = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), x).ec != std::errc()) return CellValue();
  return CellValue::number(x);
}

// The target of a relationship, as a path inside the package.
std::string part_path(std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

struct SharedFormula {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
};

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '\\';
}

}  // namespace

bool parse_a1(std::string_view text, std::uint32_t& row, std::uint32_t& col) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
    c = c * 26 + static_cast<std::uint64_t>(types::ascii_upper(text[i]) - 'A' + 1);
    if (++i > 3) return false;
  }
  if (i == 0 || i == text.size()) return false;
  std::uint64_t r = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
    r = r * 10 + static_cast<std::uint64_t>(text[j] - '0');
    if (r > kMaxRows) return false;
  }
  if (r == 0 || c > kMaxCols) return false;
  row = static_cast<std::uint32_t>(r - 1);
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

std::string shift_formula(std::string_view f, std::int64_t rows, std::int64_t cols) {
  std::string out;
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"' || c == '\'') {  // a text or a quoted sheet name, doubled quotes inside
      const std::size_t start = i++;
      while (i < f.size()) {
        if (f[i] == c && i + 1 < f.size() && f[i + 1] == c) {
          i += 2;
        } else if (f[i++] == c) {
          break;
        }
      }
      out.append(f.substr(start, i - start));
      continue;
    }
    if (c == '[') {  // structured references and external workbooks stay as written
      const std::size_t end = f.find(']', i);
      const std::size_t stop = end == std::string_view::npos ? f.size() : end + 1;
      out.append(f.substr(i, stop - i));
      i = stop;
      continue;
    }
    const bool starts_token = i == 0 || !is_name_char(f[i - 1]);
    if (starts_token && (c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      // [$]letters[$]digits, not followed by a name character or "(".
      std::size_t j = i;
      const bool col_abs = f[j] == '$';
      if (col_abs) ++j;
      const std::size_t letters = j;
      while (j < f.size() && ((f[j] >= 'A' && f[j] <= 'Z') || (f[j] >= 'a' && f[j] <= 'z'))) ++j;
      const std::size_t letters_end = j;
      const bool row_abs = j < f.size() && f[j] == '$';
      if (row_abs) ++j;
      const std::size_t digits = j;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
      std::uint32_t r = 0;
      std::uint32_t k = 0;
      const bool is_ref = letters_end > letters && letters_end - letters <= 3 && j > digits &&
                          (j == f.size() || (!is_name_char(f[j]) && f[j] != '(' && f[j] != '!')) &&
                          parse_a1(std::string(f.substr(letters, letters_end - letters)) +
                                       std::string(f.substr(digits, j - digits)),
                                   r, k);
      if (is_ref) {
        const std::int64_t nr = row_abs ? r : r + rows;
        const std::int64_t nc = col_abs ? k : k + cols;
        if (nr < 0 || nc < 0 || nr >= kMaxRows || nc >= kMaxCols) {
          out += "#REF!";
        } else {
          if (col_abs) out += '$';
          types::col_to_letter(static_cast<std::uint32_t>(nc), out);
          if (row_abs) out += '$';
          out += std::to_string(nr + 1);
        }
        i = j;
        continue;
      }
      // Not a reference: copy the whole name so that its inner digits stay.
      std::size_t end = i + 1;
      while (end < f.size() && is_name_char(f[end])) ++end;
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::expected<CachedWorkbook, std::string> read_cached_workbook(const std::string& path) {
  ZipArchive zip;
  if (auto opened = zip.open(path); !opened) return std::unexpected(opened.error());

  std::vector<std::string> strings;
  if (auto sst = xml_part(zip, "xl/sharedStrings.xml")) {
    for (pugi::xml_node si : sst->child("sst").children("si")) strings.push_back(string_item_text(si));
  }

  auto rels = xml_part(zip, "xl/_rels/workbook.xml.rels");
  if (!rels) return std::unexpected(rels.error());
  std::map<std::string, std::string> targets;
  for (pugi::xml_node r : rels->child("Relationships").children("Relationship"))
    targets[r.attribute("Id").as_string()] = part_path(r.attribute("Target").as_string());

  auto workbook = xml_part(zip, "xl/workbook.xml");
  if (!workbook) return std::unexpected(workbook.error());
  CachedWorkbook out;
  const pugi::xml_node wb = workbook->child("workbook");
  for (pugi::xml_node n : wb.child("definedNames").children("definedName")) {
    if (n.attribute("localSheetId")) continue;
    out.names.push_back(CachedName{n.attribute("name").as_string(), n.text().get()});
  }
  for (pugi::xml_node s : wb.child("sheets").children("sheet")) {
    CachedSheet sheet;
    sheet.name = s.attribute("name").as_string();
    auto part = xml_part(zip, targets[s.attribute("r:id").as_string()]);
    if (!part) return std::unexpected(part.error());
    std::map<std::string, SharedFormula> shared;
    for (pugi::xml_node r : part->child("worksheet").child("sheetData").children("row")) {
      for (pugi::xml_node c : r.children("c")) {
        CachedCell cell;
        if (!parse_a1(c.attribute("r").as_string(), cell.row, cell.col)) continue;
        cell.value = cached_value(c, strings);
        if (pugi::xml_node f = c.child("f")) {
          const std::string_view kind = f.attribute("t").as_string();
          cell.formula = f.text().get();
          if (kind == "shared") {
            const std::string si = f.attribute("si").as_string();
            if (!cell.formula.empty()) {
              shared[si] = SharedFormula{cell.row, cell.col, cell.formula};
            } else if (auto it = shared.find(si); it != shared.end()) {
              cell.formula = shift_formula(it->second.text, static_cast<std::int64_t>(cell.row) - it->second.row,
                                           static_cast<std::int64_t>(cell.col) - it->second.col);
            }
          } else if (kind == "array") {
            cell.array_formula = true;
            const std::string_view ref = f.attribute("ref").as_string();
            const std::size_t colon = ref.find(':');
            std::uint32_t r1 = cell.row, c1 = cell.col;
            if (colon != std::string_view::npos && parse_a1(ref.substr(colon + 1), r1, c1) && r1 >= cell.row &&
                c1 >= cell.col) {
              cell.area_rows = r1 - cell.row + 1;
              cell.area_cols = c1 - cell.col + 1;
            }
          }
        }
        sheet.cells.push_back(std::move(cell));
      }
    }
    out.sheets.push_back(std::move(sheet));
  }
  return out;
}

}  // namespace vek::corpus
