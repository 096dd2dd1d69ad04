#pragma once
// The binary forms: lib0 variable-length numbers and values, the version-1
// update (structs and delete set) and state vectors.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <expected>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store.hpp"

namespace vek::collab::detail {

// Runs `fn`; a failure to allocate, or any other standard exception, comes
// back as the error of `kind`.
template <class F>
auto guarded(DocErrorKind kind, F&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return std::unexpected(DocError{kind, "out of memory"});
  } catch (const std::exception& e) {
    return std::unexpected(DocError{kind, e.what()});
  }
}

class Writer {
 public:
  std::vector<std::uint8_t> out;
  void u8(std::uint8_t b) { out.push_back(b); }
  void varuint(std::uint64_t v) {
    while (v > 0x7F) {
      out.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
  }
  void bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void string(std::string_view s) {
    varuint(s.size());
    bytes(s.data(), s.size());
  }
};

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : begin_(p), p_(p), end_(p + n) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string_view msg) {
    if (error_.empty()) error_ = std::string(msg) + " at byte " + std::to_string(p_ - begin_);
    p_ = end_;
  }
  bool at_end() const { return p_ >= end_; }
  std::size_t pos() const { return static_cast<std::size_t>(p_ - begin_); }
  void seek(std::size_t pos) { p_ = begin_ + pos; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  std::uint8_t u8() {
    if (p_ >= end_) {
      fail("unexpected end of input");
      return 0;
    }
    return *p_++;
  }
  std::uint64_t varuint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
      if (p_ >= end_) {
        fail("unexpected end of input");
        return 0;
      }
      std::uint8_t b = *p_++;
      v |= std::uint64_t(b & 0x7F) << shift;
      if (b < 0x80) {
        if (v > (std::uint64_t(1) << 53)) fail("integer out of range");
        return ok() ? v : 0;
      }
    }
    fail("integer out of range");
    return 0;
  }
  std::string_view take(std::size_t n) {
    if (remaining() < n) {
      fail("unexpected end of input");
      return {};
    }
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  std::string_view string() {
    std::uint64_t n = varuint();
    if (!ok()) return {};
    return take(n);
  }

 private:
  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::string error_;
};

// One struct as read from an update, its content left in the bytes.
struct RawStruct {
  enum class Kind : std::uint8_t { GC, Skip, Item } kind = Kind::GC;
  std::uint8_t info = 0;
  std::uint64_t len = 0;
  bool has_origin = false, has_rorigin = false;
  std::uint64_t origin_client = 0, origin_clock = 0, rorigin_client = 0, rorigin_clock = 0;
  enum class Parent : std::uint8_t { None, Root, Id } parent = Parent::None;
  std::string_view parent_name;
  std::uint64_t parent_client = 0, parent_clock = 0;
  bool has_sub = false;
  std::string_view sub;
  std::size_t content_pos = 0;  // where the content starts
};

// Reads one struct header and, with `content`, checks its content and leaves
// the reader after it; without, leaves it at the content (len is then 0 for items).
bool read_struct(Reader& r, RawStruct& s, bool content = true);
// Checks one item content and gives its length.
bool check_content(Reader& r, std::uint8_t info, std::uint64_t& len);
// Reads the content of an item into the store's cells (the first `offset`
// units left out). Returns the content reference, sets kind and length.
std::uint32_t load_content(Store& store, Reader& r, std::uint8_t info, std::uint32_t offset, CK& kind,
                           std::uint32_t& length);

// Writes the structs of every client whose state is above `from(client index)`;
// with `remote`, also the pending structs that `remote` lacks.
template <class From>
void write_structs(Writer& w, const Store& store, From from, const StateVector* remote = nullptr);
void write_item(Writer& w, const Store& store, std::uint32_t item, std::uint32_t offset);
// Writes one struct as it stands in an update's bytes, its first `offset`
// clocks left out.
void write_raw_struct(Writer& w, const PendingStruct& p, std::uint64_t offset);
// Writes the delete set and, keyed by client id, the pending deletions.
void write_delete_set(Writer& w, const Store& store, const DeleteSet& ds,
                      std::span<const DecodedDsRange> pending = {});
void write_cell(Writer& w, const Store& store, std::uint32_t cell);

template <class From>
void write_structs(Writer& w, const Store& store, From from, const StateVector* remote) {
  struct Client {
    ClientId id;
    std::uint32_t index;  // kNone: known from pending structs only
    std::size_t pending_begin = 0, pending_end = 0;
  };
  std::vector<Client> clients;
  for (std::uint32_t c = 0; c < store.client_count(); ++c) {
    if (store.state(c) > from(c)) clients.push_back({store.client_id(c), c});
  }
  // Pending structs lie sorted by client id and clock, one per entry.
  const auto& pending = store.pending;
  if (remote) {
    std::sort(clients.begin(), clients.end(), [](const Client& a, const Client& b) { return a.id < b.id; });
    for (std::size_t i = 0; i < pending.size();) {
      std::size_t j = i;
      bool wanted = false;
      while (j < pending.size() && pending[j].client == pending[i].client) {
        wanted |= pending[j].clock + pending[j].len > remote->get(pending[j].client);
        ++j;
      }
      if (wanted) {
        auto it = std::lower_bound(clients.begin(), clients.end(), pending[i].client,
                                   [](const Client& c, ClientId id) { return c.id < id; });
        if (it == clients.end() || it->id != pending[i].client) it = clients.insert(it, {pending[i].client, kNone});
        it->pending_begin = i;
        it->pending_end = j;
      }
      i = j;
    }
  }
  std::sort(clients.begin(), clients.end(), [](const Client& a, const Client& b) { return a.id > b.id; });
  w.varuint(clients.size());
  Writer tail;
  for (const Client& cl : clients) {
    std::uint64_t start = 0, cursor = 0, count = 0;
    std::uint32_t pos = kNone;
    bool written = false;
    if (cl.index != kNone && store.state(cl.index) > from(cl.index)) {
      start = from(cl.index);
      cursor = store.state(cl.index);
      pos = store.find_pos(cl.index, static_cast<std::uint32_t>(start));
      count = store.structs(cl.index).size() - pos;
      written = true;
    } else {
      cursor = remote ? remote->get(cl.id) : 0;
    }
    // Pending structs after what the store holds: a skip over each gap, the
    // first struct cut where the remote (or the store) already has its clocks.
    tail.out.clear();
    for (std::size_t k = cl.pending_begin; k < cl.pending_end; ++k) {
      const PendingStruct& p = pending[k];
      if (p.clock + p.len <= cursor) continue;
      if (p.clock > cursor && written) {
        tail.u8(10);
        tail.varuint(p.clock - cursor);
        ++count;
      }
      if (!written) start = std::max(cursor, p.clock);
      write_raw_struct(tail, p, cursor > p.clock ? cursor - p.clock : 0);
      ++count;
      cursor = p.clock + p.len;
      written = true;
    }
    w.varuint(count);
    w.varuint(cl.id);
    w.varuint(start);
    if (pos != kNone) {
      const auto& v = store.structs(cl.index);
      write_item(w, store, v[pos], static_cast<std::uint32_t>(start) - store.item(v[pos]).clock);
      for (std::size_t i = pos + 1; i < v.size(); ++i) write_item(w, store, v[i], 0);
    }
    w.bytes(tail.out.data(), tail.out.size());
  }
}

}  // namespace vek::collab::detail
