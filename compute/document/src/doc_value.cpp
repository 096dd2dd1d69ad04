#include "vek/document/doc_value.hpp"

namespace vek::document {

collab::InValue DocValue::in() const {
  struct Visitor {
    collab::InValue operator()(std::monostate) const { return collab::InValue::null(); }
    collab::InValue operator()(bool b) const { return collab::InValue::boolean(b); }
    collab::InValue operator()(double d) const { return collab::InValue::number(d); }
    collab::InValue operator()(const std::string& s) const { return collab::InValue::text(s); }
  };
  return std::visit(Visitor{}, v_);
}

}  // namespace vek::document
