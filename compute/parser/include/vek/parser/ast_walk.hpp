#pragma once
// Direct children of a node, in written order. Walkers over a whole tree
// should use these with an explicit stack: left-associative chains
// (1+1+1+...) make trees as deep as the formula is long, deeper than the call
// stack should go.
#include <cstddef>

#include "vek/parser/ast.hpp"

namespace vek::parser {

template <class F>
void for_each_child(const ASTNode& n, F&& f) {
  switch (n.kind()) {
    case NodeKind::SheetRef:
      f(*n.as<ASTNode::SheetRef>().inner);
      break;
    case NodeKind::UnresolvedSheetRef:
      f(*n.as<ASTNode::UnresolvedSheetRef>().inner);
      break;
    case NodeKind::ThreeDRef:
      f(*n.as<ASTNode::ThreeDRef>().inner);
      break;
    case NodeKind::UnresolvedThreeDRef:
      f(*n.as<ASTNode::UnresolvedThreeDRef>().inner);
      break;
    case NodeKind::ExternalSheetRef:
      f(*n.as<ASTNode::ExternalSheetRef>().inner);
      break;
    case NodeKind::ExternalThreeDRef:
      f(*n.as<ASTNode::ExternalThreeDRef>().inner);
      break;
    case NodeKind::BinaryOp: {
      const auto& b = n.as<ASTNode::BinaryOp>();
      f(*b.left);
      f(*b.right);
      break;
    }
    case NodeKind::UnaryOp:
      f(*n.as<ASTNode::UnaryOp>().operand);
      break;
    case NodeKind::Function:
      for (const ASTNode& a : n.as<ASTNode::Function>().args) f(a);
      break;
    case NodeKind::Paren:
      f(*n.as<ASTNode::Paren>().inner);
      break;
    case NodeKind::Array:
      for (const NodeList& row : n.as<ASTNode::Array>().rows) {
        for (const ASTNode& e : row) f(e);
      }
      break;
    case NodeKind::CallExpression: {
      const auto& c = n.as<ASTNode::CallExpression>();
      f(*c.callee);
      for (const ASTNode& a : c.args) f(a);
      break;
    }
    case NodeKind::RangeOp: {
      const auto& r = n.as<ASTNode::RangeOp>();
      f(*r.start);
      f(*r.end);
      break;
    }
    case NodeKind::Union:
      for (const ASTNode& m : n.as<ASTNode::Union>().ranges) f(m);
      break;
    default:
      break;
  }
}

inline std::size_t child_count(const ASTNode& n) {
  std::size_t count = 0;
  for_each_child(n, [&](const ASTNode&) { ++count; });
  return count;
}

}  // namespace vek::parser
