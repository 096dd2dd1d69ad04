// References that name a sheet, a span of sheets or another workbook.
#include "parser_state.hpp"

namespace vek::parser::detail {

namespace {

bool is_sheet_name_char(char c) noexcept { return is_ascii_alnum(c) || c == '_'; }

std::string_view read_sheet_name(ParserState& st) noexcept {
  std::size_t start = st.pos;
  while (st.pos < st.text.size() && is_sheet_name_char(st.text[st.pos])) ++st.pos;
  return st.text.substr(start, st.pos - start);
}

std::optional<SheetId> resolve_sheet(const ParserState& st, std::string_view name) {
  if (st.resolver == nullptr) return std::nullopt;
  return st.resolver->resolve_sheet(name);
}

// The target of a 3-D or external prefix is read without the resolver: its
// corners are positional on the zero sheet.
Res parse_detached_target(ParserState& st, ASTNode& out) {
  const ReferenceResolver* saved = st.resolver;
  st.resolver = nullptr;
  Res r = parse_sheet_target(st, std::nullopt, out);
  st.resolver = saved;
  return r;
}

Res three_d_ref(ParserState& st, std::string_view n1, std::string_view n2, ASTNode& out) {
  std::optional<SheetId> s1 = resolve_sheet(st, n1);
  std::optional<SheetId> s2 = st.resolver != nullptr ? resolve_sheet(st, n2) : std::nullopt;
  ASTNode target;
  if (parse_detached_target(st, target) != Res::Ok) return Res::Back;
  if (s1 && s2) {
    out = ASTNode{ASTNode::ThreeDRef{*s1, *s2, st.arena.node(target)}};
  } else {
    out = ASTNode{ASTNode::UnresolvedThreeDRef{st.arena.text(n1), st.arena.text(n2),
                                               st.arena.node(target)}};
  }
  return Res::Ok;
}

Res single_sheet_ref(ParserState& st, std::string_view name, ASTNode& out) {
  std::optional<SheetId> id = resolve_sheet(st, name);
  ASTNode target;
  if (parse_sheet_target(st, id, target) != Res::Ok) return Res::Back;
  if (id) {
    out = ASTNode{ASTNode::SheetRef{*id, st.arena.node(target)}};
  } else {
    out = ASTNode{ASTNode::UnresolvedSheetRef{st.arena.text(name), st.arena.node(target)}};
  }
  return Res::Ok;
}

Res external_sheet_ref(ParserState& st, std::string_view workbook, std::string_view sheet,
                       ASTNode& out) {
  ASTNode target;
  if (parse_detached_target(st, target) != Res::Ok) return Res::Back;
  ExternalWorkbookToken wb{st.arena.text(workbook)};
  std::size_t colon = sheet.find(':');
  if (colon != std::string_view::npos) {
    out = ASTNode{ASTNode::ExternalThreeDRef{wb, st.arena.text(sheet.substr(0, colon)),
                                             st.arena.text(sheet.substr(colon + 1)),
                                             st.arena.node(target)}};
  } else {
    out = ASTNode{ASTNode::ExternalSheetRef{wb, st.arena.text(sheet), st.arena.node(target)}};
  }
  return Res::Ok;
}

}  // namespace

Res parse_unquoted_sheet_ref(ParserState& st, ASTNode& out) {
  const std::size_t start = st.pos;
  auto back = [&]() {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  };
  std::string_view n1 = read_sheet_name(st);
  if (n1.empty()) return back();
  if (st.next_is(':')) {
    ++st.pos;
    std::string_view n2 = read_sheet_name(st);
    if (n2.empty() || !st.next_is('!')) return back();
    ++st.pos;
    if (three_d_ref(st, n1, n2, out) != Res::Ok) return back();
    return Res::Ok;
  }
  if (!st.next_is('!')) return back();
  ++st.pos;
  if (single_sheet_ref(st, n1, out) != Res::Ok) return back();
  return Res::Ok;
}

Res parse_quoted_sheet_ref(ParserState& st, ASTNode& out) {
  const std::size_t start = st.pos;
  auto back = [&]() {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  };
  auto span = scan_quoted_span(st.text, st.pos, '\'');
  if (!span || !st.next_is('!')) return back();
  ++st.pos;
  std::string q;
  std::string_view qv = span->raw;
  if (span->has_doubled) {
    q = unquote_span(*span, '\'');
    qv = q;
  }

  std::size_t open = qv.find('[');
  if (open != std::string_view::npos) {
    std::size_t close = qv.find(']', open + 1);
    if (close != std::string_view::npos && close + 1 < qv.size()) {
      if (external_sheet_ref(st, qv.substr(0, close + 1), qv.substr(close + 1), out) != Res::Ok) {
        return back();
      }
      return Res::Ok;
    }
  }
  std::size_t colon = qv.find(':');
  if (colon != std::string_view::npos) {
    if (three_d_ref(st, qv.substr(0, colon), qv.substr(colon + 1), out) != Res::Ok) return back();
    return Res::Ok;
  }
  if (single_sheet_ref(st, qv, out) != Res::Ok) return back();
  return Res::Ok;
}

Res parse_external_ref(ParserState& st, ASTNode& out) {
  const std::size_t start = st.pos;
  auto back = [&]() {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  };
  std::size_t close = st.text.find(']', start + 1);
  if (close == std::string_view::npos) return back();
  std::string_view workbook = st.text.substr(start, close + 1 - start);
  st.pos = close + 1;

  std::string quoted;
  std::string_view name;
  if (st.next_is('\'')) {
    auto span = scan_quoted_span(st.text, st.pos, '\'');
    if (!span) return back();
    name = span->raw;
    if (span->has_doubled) {
      quoted = unquote_span(*span, '\'');
      name = quoted;
    }
  } else {
    name = read_sheet_name(st);
    if (name.empty()) return back();
  }
  if (!st.next_is('!')) {
    out = ASTNode{ASTNode::ExternalNameRef{{st.arena.text(workbook)}, st.arena.text(name)}};
    return Res::Ok;
  }
  ++st.pos;
  if (external_sheet_ref(st, workbook, name, out) != Res::Ok) return back();
  return Res::Ok;
}

}  // namespace vek::parser::detail
