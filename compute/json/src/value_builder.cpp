#include "vek/json/value_builder.hpp"

#include <cmath>

#include "vek/types/panic.hpp"

namespace vek::json {

void ValueBuilder::f64(double d) {
  if (std::isfinite(d)) {
    place(Value(d));
  } else {
    place(Value());
  }
}

Value& ValueBuilder::place(Value v) {
  if (open_.empty()) {
    root_ = std::move(v);
    return root_;
  }
  Value& parent = *open_.back();
  if (parent.is_array()) {
    parent.as_array().push_back(std::move(v));
    return parent.as_array().back();
  }
  return parent.as_object().insert(key_, std::move(v));
}

void ValueBuilder::begin_object(std::size_t members) {
  Object o;
  o.reserve(members);
  open_.push_back(&place(Value(std::move(o))));
}

void ValueBuilder::begin_array(std::size_t elements) {
  Array a;
  a.reserve(elements);
  open_.push_back(&place(Value(std::move(a))));
}

void ValueBuilder::close(Value::Kind kind) {
  if (open_.empty() || open_.back()->kind() != kind) {
    vek::panic("ValueBuilder: end of an object or array that is not open");
  }
  open_.pop_back();
}

Value ValueBuilder::take() {
  open_.clear();
  Value out = std::move(root_);
  root_ = Value();
  return out;
}

}  // namespace vek::json
