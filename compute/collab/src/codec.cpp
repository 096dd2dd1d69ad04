#include "codec.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "vek/types/text.hpp"

namespace vek::collab::detail {

namespace {

constexpr int kMaxDepth = 256;

constexpr const char* kErrorPrefix[] = {
    "Failed to decode state vector: ",
    "Failed to decode update: ",
    "Failed to encode diff: ",
    "Failed to apply update: ",
};

bool valid_utf8(std::string_view s) { return types::is_valid_utf8(s); }

double read_f32(Reader& r) {
  auto s = r.take(4);
  if (!r.ok()) return 0;
  std::uint32_t v = 0;
  for (char c : s) v = (v << 8) | static_cast<unsigned char>(c);
  return static_cast<double>(std::bit_cast<float>(v));
}

std::uint64_t read_be64(Reader& r) {
  auto s = r.take(8);
  if (!r.ok()) return 0;
  std::uint64_t v = 0;
  for (char c : s) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

double read_varint(Reader& r) {
  std::uint8_t b = r.u8();
  if (!r.ok()) return 0;
  bool negative = b & 0x40;
  double num = b & 0x3F;
  double mult = 64;
  int guard = 0;
  while (b & 0x80) {
    b = r.u8();
    if (!r.ok()) return 0;
    num += (b & 0x7F) * mult;
    mult *= 128;
    if (++guard > 8) {
      r.fail("integer out of range");
      return 0;
    }
  }
  return negative ? -num : num;
}

// Reads one lib0 value into `cell` (or only checks it when store is null).
void load_any(Store* store, Reader& r, std::uint32_t cell, int depth) {
  if (depth > kMaxDepth) {
    r.fail("value nested too deeply");
    return;
  }
  std::uint8_t tag = r.u8();
  if (!r.ok()) return;
  Cell c;
  switch (tag) {
    case 127:
      c.tag = CT::Undefined;
      break;
    case 126:
      c.tag = CT::Null;
      break;
    case 125:
      c.tag = CT::Double;
      c.data = std::bit_cast<std::uint64_t>(read_varint(r));
      break;
    case 124:
      c.tag = CT::Double;
      c.data = std::bit_cast<std::uint64_t>(read_f32(r));
      break;
    case 123:
      c.tag = CT::Double;
      c.data = read_be64(r);
      break;
    case 122:
      c.tag = CT::Int64;
      c.data = read_be64(r);
      break;
    case 121:
      c.tag = CT::False;
      break;
    case 120:
      c.tag = CT::True;
      break;
    case 119:
    case 116: {
      std::string_view s = r.string();
      if (!r.ok()) return;
      if (store && tag == 119)
        store->set_text_value(c, s);
      else if (store)
        store->set_string(c, CT::Bytes, s);
      break;
    }
    case 118:
    case 117: {
      std::uint64_t n = r.varuint();
      if (!r.ok()) return;
      // Every element takes at least one byte (an object entry two).
      if (n > r.remaining()) {
        r.fail("unexpected end of input");
        return;
      }
      std::uint32_t per = tag == 118 ? 2 : 1;
      std::uint32_t first = store ? store->add_cells(static_cast<std::uint32_t>(n * per)) : 0;
      c.tag = tag == 118 ? CT::Object : CT::List;
      c.len = static_cast<std::uint32_t>(n);
      c.data = first;
      for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        if (tag == 118) {
          std::string_view k = r.string();
          if (!r.ok()) return;
          if (store) store->set_string(store->cell(first + 2 * i), CT::String, k);
          load_any(store, r, first + 2 * i + 1, depth + 1);
        } else {
          load_any(store, r, first + i, depth + 1);
        }
      }
      break;
    }
    default:
      r.fail("unknown value type " + std::to_string(tag));
      return;
  }
  if (store && r.ok()) store->cell(cell) = c;
}

}  // namespace

// ---------------------------------------------------------------- structs

bool check_content(Reader& r, std::uint8_t info, std::uint64_t& len) {
  switch (info & 0x1F) {
    case 1:  // deleted
      len = r.varuint();
      break;
    case 2: {  // JSON
      std::uint64_t n = r.varuint();
      if (n > r.remaining()) r.fail("unexpected end of input");
      for (std::uint64_t i = 0; i < n && r.ok(); ++i) r.string();
      len = n;
      break;
    }
    case 3:  // binary
      r.string();
      len = 1;
      break;
    case 4: {  // string
      std::string_view s = r.string();
      if (r.ok() && !valid_utf8(s)) r.fail("invalid UTF-8 in string content");
      len = utf16_length(s);
      break;
    }
    case 5:  // embed
      r.string();
      len = 1;
      break;
    case 6:  // format
      r.string();
      r.string();
      len = 1;
      break;
    case 7: {  // type
      std::uint64_t ref = r.varuint();
      if (!r.ok()) break;
      if (ref > 6) r.fail("unknown type reference " + std::to_string(ref));
      if (ref == 3 || ref == 5) r.string();
      len = 1;
      break;
    }
    case 8: {  // any
      std::uint64_t n = r.varuint();
      if (n > r.remaining()) r.fail("unexpected end of input");
      for (std::uint64_t i = 0; i < n && r.ok(); ++i) load_any(nullptr, r, 0, 0);
      len = n;
      break;
    }
    case 9:  // doc
      r.string();
      load_any(nullptr, r, 0, 0);
      len = 1;
      break;
    default:
      r.fail("unknown content type " + std::to_string(info & 0x1F));
      return false;
  }
  return r.ok();
}

bool read_struct(Reader& r, RawStruct& s, bool content) {
  s = RawStruct{};
  s.info = r.u8();
  if (!r.ok()) return false;
  switch (s.info & 0x1F) {
    case 0:
      s.kind = RawStruct::Kind::GC;
      s.len = r.varuint();
      break;
    case 10:
      s.kind = RawStruct::Kind::Skip;
      s.len = r.varuint();
      break;
    default: {
      s.kind = RawStruct::Kind::Item;
      if (s.info & 0x80) {
        s.has_origin = true;
        s.origin_client = r.varuint();
        s.origin_clock = r.varuint();
      }
      if (s.info & 0x40) {
        s.has_rorigin = true;
        s.rorigin_client = r.varuint();
        s.rorigin_clock = r.varuint();
      }
      if ((s.info & 0xC0) == 0) {
        std::uint64_t parent_info = r.varuint();
        if (!r.ok()) return false;
        if (parent_info == 1) {
          s.parent = RawStruct::Parent::Root;
          s.parent_name = r.string();
        } else {
          s.parent = RawStruct::Parent::Id;
          s.parent_client = r.varuint();
          s.parent_clock = r.varuint();
        }
        if (s.info & 0x20) {
          s.has_sub = true;
          s.sub = r.string();
        }
      }
      if (!r.ok()) return false;
      s.content_pos = r.pos();
      if (!content) return true;
      check_content(r, s.info, s.len);
      break;
    }
  }
  if (r.ok() && s.len == 0) r.fail("struct of length 0");
  return r.ok();
}

std::uint32_t load_content(Store& store, Reader& r, std::uint8_t info, std::uint32_t offset, CK& kind,
                           std::uint32_t& length) {
  kind = static_cast<CK>(info & 0x1F);
  switch (kind) {
    case CK::Deleted:
      length = static_cast<std::uint32_t>(r.varuint()) - offset;
      return kNone;
    case CK::Json: {
      auto n = static_cast<std::uint32_t>(r.varuint());
      std::uint32_t first = store.add_cells(n);
      for (std::uint32_t i = 0; i < n; ++i) store.set_string(store.cell(first + i), CT::Raw, r.string());
      length = n - offset;
      return first + offset;
    }
    case CK::Any: {
      auto n = static_cast<std::uint32_t>(r.varuint());
      std::uint32_t first = store.add_cells(n);
      for (std::uint32_t i = 0; i < n; ++i) load_any(&store, r, first + i, 0);
      length = n - offset;
      return first + offset;
    }
    case CK::Binary:
    case CK::Embed: {
      std::uint32_t c = store.add_cells(1);
      store.set_string(store.cell(c), kind == CK::Binary ? CT::Bytes : CT::Raw, r.string());
      length = 1;
      return c;
    }
    case CK::String: {
      std::string_view s = r.string();
      bool pair = false;
      std::size_t at = utf16_to_byte(s, offset, &pair);
      std::uint32_t c = store.add_cells(1);
      if (pair) {
        std::string fixed = "\xEF\xBF\xBD";
        fixed += s.substr(std::min(s.size(), at + 4));
        store.set_string(store.cell(c), CT::String, fixed);
      } else {
        store.set_string(store.cell(c), CT::String, s.substr(at));
      }
      length = utf16_length(s) - offset;
      return c;
    }
    case CK::Format: {
      std::uint32_t c = store.add_cells(2);
      store.set_string(store.cell(c), CT::String, r.string());
      store.set_string(store.cell(c + 1), CT::Raw, r.string());
      length = 1;
      return c;
    }
    case CK::Type: {
      auto ref = static_cast<TK>(r.varuint());
      std::uint32_t t = store.new_type(ref);
      if (ref == TK::XmlElement || ref == TK::XmlHook) {
        std::uint32_t c = store.add_cells(1);
        store.set_string(store.cell(c), CT::String, r.string());
        store.type(t).name = c;
      }
      length = 1;
      return t;
    }
    case CK::Doc: {
      std::uint32_t c = store.add_cells(2);
      store.set_string(store.cell(c), CT::String, r.string());
      load_any(&store, r, c + 1, 0);
      length = 1;
      return c;
    }
    default:
      length = 0;
      return kNone;
  }
}

// ---------------------------------------------------------------- writing

static void write_double(Writer& w, double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 2147483647.0) {
    w.u8(125);
    bool negative = std::signbit(d);
    auto n = static_cast<std::uint64_t>(std::fabs(d));
    w.u8(static_cast<std::uint8_t>((n > 0x3F ? 0x80 : 0) | (negative ? 0x40 : 0) | (n & 0x3F)));
    n >>= 6;
    while (n > 0) {
      w.u8(static_cast<std::uint8_t>((n > 0x7F ? 0x80 : 0) | (n & 0x7F)));
      n >>= 7;
    }
    return;
  }
  auto f = static_cast<float>(d);
  if (static_cast<double>(f) == d) {
    w.u8(124);
    std::uint32_t v = std::bit_cast<std::uint32_t>(f);
    for (int s = 24; s >= 0; s -= 8) w.u8(static_cast<std::uint8_t>(v >> s));
    return;
  }
  w.u8(123);
  std::uint64_t v = std::bit_cast<std::uint64_t>(d);
  for (int s = 56; s >= 0; s -= 8) w.u8(static_cast<std::uint8_t>(v >> s));
}

void write_cell(Writer& w, const Store& store, std::uint32_t cell) {
  // Containers are written with an explicit stack: stored values may nest deeply.
  struct Frame {
    std::uint32_t next, end;
    bool object;
  };
  std::vector<Frame> stack;
  auto one = [&](std::uint32_t ci) {
    const Cell& c = store.cell(ci);
    switch (c.tag) {
      case CT::Undefined:
        w.u8(127);
        break;
      case CT::Null:
        w.u8(126);
        break;
      case CT::False:
        w.u8(121);
        break;
      case CT::True:
        w.u8(120);
        break;
      case CT::Double:
        write_double(w, std::bit_cast<double>(c.data));
        break;
      case CT::Int64:
        w.u8(122);
        for (int s = 56; s >= 0; s -= 8) w.u8(static_cast<std::uint8_t>(c.data >> s));
        break;
      case CT::String:
      case CT::Raw:
        w.u8(119);
        w.string(store.cell_string(c));
        break;
      case CT::Bytes:
        w.u8(116);
        w.string(store.cell_string(c));
        break;
      case CT::List:
        w.u8(117);
        w.varuint(c.len);
        stack.push_back({static_cast<std::uint32_t>(c.data), static_cast<std::uint32_t>(c.data) + c.len, false});
        break;
      case CT::Object:
        w.u8(118);
        w.varuint(c.len);
        stack.push_back(
            {static_cast<std::uint32_t>(c.data), static_cast<std::uint32_t>(c.data) + 2 * c.len, true});
        break;
    }
  };
  one(cell);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.end) {
      stack.pop_back();
      continue;
    }
    std::uint32_t ci = f.next;
    if (f.object) {
      w.string(store.cell_string(store.cell(ci)));
      f.next += 2;
      one(ci + 1);
    } else {
      f.next += 1;
      one(ci);
    }
  }
}

// String content without its first `offset` UTF-16 units; a surrogate pair
// cut in two leaves U+FFFD.
static void write_string_from(Writer& w, std::string_view s, std::uint64_t offset) {
  if (offset == 0) {
    w.string(s);
    return;
  }
  bool pair = false;
  std::size_t at = utf16_to_byte(s, static_cast<std::uint32_t>(offset), &pair);
  if (pair) {
    std::string fixed = "\xEF\xBF\xBD";
    fixed += s.substr(std::min(s.size(), at + 4));
    w.string(fixed);
  } else {
    w.string(s.substr(at));
  }
}

void write_raw_struct(Writer& w, const PendingStruct& p, std::uint64_t offset) {
  Reader r(p.bytes->data(), p.bytes->size());
  r.seek(p.pos);
  RawStruct s;
  if (!read_struct(r, s, false)) vek::panic("collab: checked update failed to read again");
  if (s.kind != RawStruct::Kind::Item) {  // GC: pending skips are dropped
    w.u8(0);
    w.varuint(s.len - offset);
    return;
  }
  std::uint64_t len = 0;
  if (offset == 0) {
    Reader end = r;
    check_content(end, s.info, len);
    w.bytes(p.bytes->data() + p.pos, end.pos() - p.pos);
    return;
  }
  // Cut: the origin becomes the clock before the cut, which also names the parent.
  w.u8(static_cast<std::uint8_t>(s.info | 0x80));
  w.varuint(p.client);
  w.varuint(p.clock + offset - 1);
  if (s.has_rorigin) {
    w.varuint(s.rorigin_client);
    w.varuint(s.rorigin_clock);
  }
  switch (s.info & 0x1F) {
    case 1:  // deleted
      w.varuint(r.varuint() - offset);
      break;
    case 2:  // JSON
    case 8: {  // any
      std::uint64_t n = r.varuint();
      for (std::uint64_t i = 0; i < offset; ++i) {
        if ((s.info & 0x1F) == 2)
          r.string();
        else
          load_any(nullptr, r, 0, 0);
      }
      w.varuint(n - offset);
      std::size_t from = r.pos();
      Reader end = r;
      end.seek(s.content_pos);
      check_content(end, s.info, len);
      w.bytes(p.bytes->data() + from, end.pos() - from);
      break;
    }
    case 4:  // string
      write_string_from(w, r.string(), offset);
      break;
    default:  // contents of length one are never cut
      vek::panic("collab: cut of a struct of length one");
  }
}

void write_item(Writer& w, const Store& store, std::uint32_t i, std::uint32_t offset) {
  const Item& it = store.item(i);
  if (it.kind == CK::GC) {
    w.u8(0);
    w.varuint(it.length - offset);
    return;
  }
  const Origins o = store.origins(i);
  bool has_origin = offset > 0 || o.origin_client != kNone;
  std::uint32_t oc = offset > 0 ? it.client : o.origin_client;
  std::uint32_t ok = offset > 0 ? it.clock + offset - 1 : o.origin_clock;
  bool has_rorigin = o.rorigin_client != kNone;
  std::uint8_t info = static_cast<std::uint8_t>(it.kind) | (has_origin ? 0x80 : 0) | (has_rorigin ? 0x40 : 0) |
                      (it.parent_sub != kNone ? 0x20 : 0);
  w.u8(info);
  if (has_origin) {
    w.varuint(store.client_id(oc));
    w.varuint(ok);
  }
  if (has_rorigin) {
    w.varuint(store.client_id(o.rorigin_client));
    w.varuint(o.rorigin_clock);
  }
  if (!has_origin && !has_rorigin) {
    const Type& pt = store.type(it.parent);
    if (pt.item == kNone) {
      w.varuint(1);
      w.string(store.root_name(it.parent));
    } else {
      const Item& pi = store.item(pt.item);
      w.varuint(0);
      w.varuint(store.client_id(pi.client));
      w.varuint(pi.clock);
    }
    if (it.parent_sub != kNone) w.string(store.key(it.parent_sub));
  }
  switch (it.kind) {
    case CK::Deleted:
      w.varuint(it.length - offset);
      break;
    case CK::Json:
      w.varuint(it.length - offset);
      for (std::uint32_t k = offset; k < it.length; ++k) w.string(store.cell_string(store.cell(it.content + k)));
      break;
    case CK::Any:
      w.varuint(it.length - offset);
      for (std::uint32_t k = offset; k < it.length; ++k) write_cell(w, store, it.content + k);
      break;
    case CK::Binary:
    case CK::Embed:
      w.string(store.cell_string(store.cell(it.content)));
      break;
    case CK::String:
      write_string_from(w, store.cell_string(store.cell(it.content)), offset);
      break;
    case CK::Format:
      w.string(store.cell_string(store.cell(it.content)));
      w.string(store.cell_string(store.cell(it.content + 1)));
      break;
    case CK::Type: {
      const Type& t = store.type(it.content);
      w.varuint(static_cast<std::uint8_t>(t.kind == TK::Undefined ? TK::Map : t.kind));
      if (t.kind == TK::XmlElement || t.kind == TK::XmlHook) w.string(store.cell_string(store.cell(t.name)));
      break;
    }
    case CK::Doc:
      w.string(store.cell_string(store.cell(it.content)));
      write_cell(w, store, it.content + 1);
      break;
    default:
      break;
  }
}

void write_delete_set(Writer& w, const Store& store, const DeleteSet& ds, std::span<const DecodedDsRange> pending) {
  // Keyed by client id: pending deletions may name clients the store lacks.
  std::vector<DecodedDsRange> all(pending.begin(), pending.end());
  all.reserve(all.size() + ds.ranges().size());
  for (const DsRange& r : ds.ranges()) all.push_back({store.client_id(r.client), r.clock, r.len});
  merge_ranges(all);
  std::size_t groups = 0;
  for (std::size_t i = 0; i < all.size(); ++i) groups += i == 0 || all[i].client != all[i - 1].client;
  w.varuint(groups);
  // Clients from the highest id down, as yjs writes them.
  for (std::size_t end = all.size(); end > 0;) {
    std::size_t begin = end;
    while (begin > 0 && all[begin - 1].client == all[end - 1].client) --begin;
    w.varuint(all[begin].client);
    w.varuint(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      w.varuint(all[i].clock);
      w.varuint(all[i].len);
    }
    end = begin;
  }
}

}  // namespace vek::collab::detail

namespace vek::collab {

using detail::Reader;
using detail::Writer;

std::string DocError::display() const {
  return std::string(detail::kErrorPrefix[static_cast<int>(kind)]) + message;
}

std::uint64_t StateVector::get(ClientId client) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), client,
                             [](const auto& e, ClientId c) { return e.first < c; });
  return it != entries_.end() && it->first == client ? it->second : 0;
}

void StateVector::set(ClientId client, std::uint64_t clock) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), client,
                             [](const auto& e, ClientId c) { return e.first < c; });
  if (it != entries_.end() && it->first == client)
    it->second = clock;
  else
    entries_.insert(it, {client, clock});
}

std::vector<std::uint8_t> StateVector::encode() const {
  Writer w;
  w.varuint(entries_.size());
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    w.varuint(it->first);
    w.varuint(it->second);
  }
  return std::move(w.out);
}

std::expected<StateVector, DocError> StateVector::decode(std::span<const std::uint8_t> bytes) {
  return detail::guarded(DocErrorKind::DecodeStateVector, [&]() -> std::expected<StateVector, DocError> {
    Reader r(bytes.data(), bytes.size());
    StateVector sv;
    std::uint64_t n = r.varuint();
    if (r.ok() && n > r.remaining()) r.fail("unexpected end of input");
    if (r.ok()) sv.entries_.reserve(n);
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
      std::uint64_t client = r.varuint();
      std::uint64_t clock = r.varuint();
      if (r.ok()) sv.entries_.emplace_back(client, clock);
    }
    if (!r.ok()) return std::unexpected(DocError{DocErrorKind::DecodeStateVector, r.error()});
    // Sorted by client; of a client named twice, the later entry counts.
    auto& e = sv.entries_;
    std::stable_sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t w = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (w > 0 && e[w - 1].first == e[i].first)
        e[w - 1] = e[i];
      else
        e[w++] = e[i];
    }
    e.resize(w);
    return sv;
  });
}

Update::Update() : impl_(std::make_unique<detail::DecodedUpdate>()) {}
Update::Update(Update&&) noexcept = default;
Update& Update::operator=(Update&&) noexcept = default;
Update::~Update() = default;

std::size_t Update::struct_count() const { return impl_ ? impl_->structs : 0; }
std::size_t Update::delete_range_count() const { return impl_ ? impl_->ds.size() : 0; }

std::expected<Update, DocError> Update::decode(std::span<const std::uint8_t> bytes) {
  return detail::guarded(DocErrorKind::DecodeUpdate, [&] { return decode_unguarded(bytes); });
}

std::expected<Update, DocError> Update::decode_unguarded(std::span<const std::uint8_t> bytes) {
  auto fail = [](std::string msg) { return std::unexpected(DocError{DocErrorKind::DecodeUpdate, std::move(msg)}); };
  if (bytes.empty()) return fail("empty input");
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  Reader r(copy->data(), copy->size());
  Update u;
  u.impl_->bytes = copy;
  std::uint64_t clients = r.varuint();
  if (r.ok() && clients > r.remaining()) r.fail("unexpected end of input");
  detail::RawStruct s;
  for (std::uint64_t c = 0; c < clients && r.ok(); ++c) {
    detail::StructStream st;
    st.bytes = copy;
    st.remaining = r.varuint();
    st.client = r.varuint();
    st.clock = r.varuint();
    st.pos = r.pos();
    if (!r.ok()) break;
    if (st.remaining > r.remaining()) {
      r.fail("unexpected end of input");
      break;
    }
    std::uint64_t clock = st.clock;
    for (std::uint64_t i = 0; i < st.remaining && r.ok(); ++i) {
      if (!detail::read_struct(r, s)) break;
      clock += s.len;
      if (clock >= detail::kNone) r.fail("clock out of range");
      if (s.has_origin && s.origin_clock >= detail::kNone) r.fail("clock out of range");
      if (s.has_rorigin && s.rorigin_clock >= detail::kNone) r.fail("clock out of range");
      if (s.parent == detail::RawStruct::Parent::Id && s.parent_clock >= detail::kNone) r.fail("clock out of range");
      ++u.impl_->structs;
    }
    if (st.remaining > 0) u.impl_->streams.push_back(std::move(st));
  }
  std::uint64_t ds_clients = r.varuint();
  if (r.ok() && ds_clients > r.remaining()) r.fail("unexpected end of input");
  for (std::uint64_t c = 0; c < ds_clients && r.ok(); ++c) {
    std::uint64_t client = r.varuint();
    std::uint64_t n = r.varuint();
    if (r.ok() && n > r.remaining()) r.fail("unexpected end of input");
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
      std::uint64_t clock = r.varuint();
      std::uint64_t len = r.varuint();
      if (!r.ok()) break;
      if (clock >= detail::kNone || len >= detail::kNone || clock + len >= detail::kNone) {
        r.fail("clock out of range");
        break;
      }
      if (len > 0) u.impl_->ds.push_back({client, clock, len});
    }
  }
  if (!r.ok()) return fail(r.error());
  return u;
}

}  // namespace vek::collab
