#pragma once
// An owned plain value to be stored in the document (null, boolean, number,
// text), for writers that build entries before they insert them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vek/collab/value.hpp"

namespace vek::document {

class DocValue {
 public:
  DocValue() = default;  // null
  static DocValue null() { return DocValue(); }
  static DocValue boolean(bool b) { return DocValue(Storage(b)); }
  static DocValue number(double d) { return DocValue(Storage(d)); }
  static DocValue text(std::string s) { return DocValue(Storage(std::move(s))); }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_number() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool as_bool() const { return std::get<bool>(v_); }
  double as_number() const { return std::get<double>(v_); }
  const std::string& as_text() const { return std::get<std::string>(v_); }

  // The value to insert; valid while this object lives.
  collab::InValue in() const;

  friend bool operator==(const DocValue&, const DocValue&) = default;

 private:
  using Storage = std::variant<std::monostate, bool, double, std::string>;
  explicit DocValue(Storage v) : v_(std::move(v)) {}
  Storage v_;
};

// One (key, value) entry of a map to be written.
struct DocEntry {
  std::string_view key;  // keys are the fixed names of the layout
  DocValue value;
  friend bool operator==(const DocEntry&, const DocEntry&) = default;
};

}  // namespace vek::document
