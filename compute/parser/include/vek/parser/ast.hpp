#pragma once
// The syntax tree of one formula.
//
// Nodes live in an arena owned by the tree (`Ast`): a node holds its children
// as pointers or lists into that arena and its texts as views into it (or into
// the function table, for static function names). Nodes are trivially copyable views; the
// tree as a whole owns everything and copying it (`Ast::clone`) is deep.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "vek/catalog/function_table.hpp"
#include "vek/types/cell_error_kind.hpp"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/ids.hpp"

namespace vek::parser {

using types::CellErrorKind;
using types::CellId;
using types::SheetId;

struct ASTNode;

// A read-only list stored in a tree's arena.
template <class T>
class ArenaList {
 public:
  constexpr ArenaList() noexcept = default;
  constexpr ArenaList(const T* data, std::uint32_t size) noexcept : data_(data), size_(size) {}

  constexpr const T* data() const noexcept { return data_; }
  constexpr std::uint32_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const T* begin() const noexcept { return data_; }
  constexpr const T* end() const noexcept { return data_ + size_; }
  constexpr const T& operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

using NodeList = ArenaList<ASTNode>;

enum class NodeKind : std::uint8_t {
  Number,
  Text,
  Boolean,
  Error,
  CellReference,
  Range,
  SheetRef,
  UnresolvedSheetRef,
  ThreeDRef,
  UnresolvedThreeDRef,
  ExternalSheetRef,
  ExternalThreeDRef,
  ExternalNameRef,
  StructuredRef,
  BinaryOp,
  UnaryOp,
  Function,
  Paren,
  Identifier,
  OptionalLambdaParam,
  Array,
  CallExpression,
  Omitted,
  RangeOp,
  Union,
};

enum class BinaryOperator : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Concat,
  Eq,
  Neq,
  Lt,
  Gt,
  Lte,
  Gte,
  Intersect,
};

enum class UnaryOperator : std::uint8_t { Plus, Minus, Percent, ImplicitIntersection };

enum class RangeType : std::uint8_t { CellRange, ColumnRange, RowRange };

enum class StructuredRefItem : std::uint8_t { All, Data, Headers, Totals, ThisRow };

// Grid limits of references (0-based).
using types::kMaxColIndex;
using types::kMaxRowIndex;

// Where a reference corner points.
struct CellRef {
  // Bound to a stable cell id through the resolver.
  struct Resolved {
    CellId cell;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  // A position; row and col are 0-based. The all-zero sheet stands for no
  // known sheet.
  struct Positional {
    SheetId sheet;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    friend bool operator==(const Positional&, const Positional&) = default;
  };

  std::variant<Resolved, Positional> value;

  static CellRef positional(SheetId sheet, std::uint32_t row, std::uint32_t col) noexcept {
    return CellRef{Positional{sheet, row, col}};
  }
  static CellRef resolved(CellId cell) noexcept { return CellRef{Resolved{cell}}; }
  const Positional* as_positional() const noexcept { return std::get_if<Positional>(&value); }
  const Resolved* as_resolved() const noexcept { return std::get_if<Resolved>(&value); }

  friend bool operator==(const CellRef&, const CellRef&) = default;
};

struct CellRefNode {
  CellRef reference;
  bool abs_row = false;
  bool abs_col = false;
  friend bool operator==(const CellRefNode&, const CellRefNode&) = default;
};

struct AbsFlags {
  bool row = false;
  bool col = false;
  friend bool operator==(const AbsFlags&, const AbsFlags&) = default;
};

struct RangeRef {
  CellRef start;
  CellRef end;
  AbsFlags abs_start;
  AbsFlags abs_end;
  RangeType range_type = RangeType::CellRange;
  friend bool operator==(const RangeRef&, const RangeRef&) = default;
};

struct StructuredRefSpecifier {
  struct Column {
    std::string_view name;
    friend bool operator==(const Column&, const Column&) = default;
  };
  struct ColumnRange {
    std::string_view start;
    std::string_view end;
    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
  };
  struct ThisRow {
    friend bool operator==(const ThisRow&, const ThisRow&) = default;
  };
  struct Special {
    StructuredRefItem item;
    friend bool operator==(const Special&, const Special&) = default;
  };

  std::variant<Column, ColumnRange, ThisRow, Special> value;
  friend bool operator==(const StructuredRefSpecifier&, const StructuredRefSpecifier&) = default;
};

struct StructuredRef {
  std::string_view table_name;
  ArenaList<StructuredRefSpecifier> specifiers;
};

struct ExternalWorkbookToken {
  std::string_view raw;
  friend bool operator==(const ExternalWorkbookToken&, const ExternalWorkbookToken&) = default;
};

// A function's name: either an entry of the function table kept by the
// parser as a static name (its canonical upper-case text, shared) or a name
// kept as written. Either way the name carries the row of the function
// table that a call of it is bound to, found once when the name is made.
class FunctionName {
 public:
  constexpr FunctionName() noexcept = default;
  // A static name: the row's canonical text.
  static FunctionName from_static(std::string_view entry) {
    return FunctionName(entry, true, catalog::bind_call(entry));
  }
  // A name kept as written (the text must outlive the name).
  static FunctionName from_owned(std::string_view text) {
    return FunctionName(text, false, catalog::bind_call(text));
  }
  static constexpr FunctionName bound(std::string_view text, bool is_static, catalog::CallBinding binding) noexcept {
    return FunctionName(text, is_static, binding);
  }
  // The same name and binding with its text held elsewhere (a copy of it).
  constexpr FunctionName with_text(std::string_view copy) const noexcept {
    FunctionName out = *this;
    out.data_ = copy.data();
    out.size_ = static_cast<std::uint32_t>(copy.size());
    return out;
  }
  constexpr std::string_view text() const noexcept { return {data_, size_}; }
  constexpr bool is_static() const noexcept { return static_; }
  // How the name relates to its row, and the row (nullptr when none).
  constexpr catalog::NameMatch match() const noexcept { return match_; }
  const catalog::FunctionRow* row() const noexcept {
    return match_ == catalog::NameMatch::None ? nullptr : &catalog::function_table()[row_];
  }
  // The row when the name, with ASCII letters upper-cased, is exactly the
  // row's name (the lists of the formula flags, the sub-expression cache and
  // the lambda memo match only such names; a prefixed name does not).
  const catalog::FunctionRow* exact_row() const noexcept {
    return match_ == catalog::NameMatch::Exact ? &catalog::function_table()[row_] : nullptr;
  }

 private:
  constexpr FunctionName(std::string_view text, bool is_static, catalog::CallBinding binding) noexcept
      : data_(text.data()),
        size_(static_cast<std::uint32_t>(text.size())),
        row_(binding.row),
        static_(is_static),
        match_(binding.match) {}
  const char* data_ = "";
  std::uint32_t size_ = 0;
  std::uint16_t row_ = 0;
  bool static_ = false;
  catalog::NameMatch match_ = catalog::NameMatch::None;
};

struct ASTNode {
  struct Number {
    double value;
  };
  struct Text {
    std::string_view value;
  };
  struct Boolean {
    bool value;
  };
  struct Error {
    CellErrorKind kind;
  };
  using CellReference = CellRefNode;
  using Range = RangeRef;
  struct SheetRef {
    SheetId sheet;
    const ASTNode* inner;
  };
  struct UnresolvedSheetRef {
    std::string_view sheet_name;
    const ASTNode* inner;
  };
  struct ThreeDRef {
    SheetId start_sheet;
    SheetId end_sheet;
    const ASTNode* inner;
  };
  struct UnresolvedThreeDRef {
    std::string_view start_name;
    std::string_view end_name;
    const ASTNode* inner;
  };
  struct ExternalSheetRef {
    ExternalWorkbookToken workbook;
    std::string_view sheet_name;
    const ASTNode* inner;
  };
  struct ExternalThreeDRef {
    ExternalWorkbookToken workbook;
    std::string_view start_sheet;
    std::string_view end_sheet;
    const ASTNode* inner;
  };
  struct ExternalNameRef {
    ExternalWorkbookToken workbook;
    std::string_view name;
  };
  using StructuredRef = vek::parser::StructuredRef;
  struct BinaryOp {
    BinaryOperator op;
    const ASTNode* left;
    const ASTNode* right;
  };
  struct UnaryOp {
    UnaryOperator op;
    const ASTNode* operand;
  };
  struct Function {
    FunctionName name;
    NodeList args;
  };
  struct Paren {
    const ASTNode* inner;
  };
  struct Identifier {
    std::string_view name;
  };
  struct OptionalLambdaParam {
    std::string_view name;
  };
  struct Array {
    ArenaList<NodeList> rows;
  };
  struct CallExpression {
    const ASTNode* callee;
    NodeList args;
  };
  struct Omitted {};
  struct RangeOp {
    const ASTNode* start;
    const ASTNode* end;
  };
  struct Union {
    NodeList ranges;
  };

  // The alternatives in the order of NodeKind.
  using Value = std::variant<Number, Text, Boolean, Error, CellReference, Range, SheetRef,
                             UnresolvedSheetRef, ThreeDRef, UnresolvedThreeDRef,
                             ExternalSheetRef, ExternalThreeDRef, ExternalNameRef,
                             StructuredRef, BinaryOp, UnaryOp, Function, Paren, Identifier,
                             OptionalLambdaParam, Array, CallExpression, Omitted, RangeOp, Union>;
  Value value;

  NodeKind kind() const noexcept { return static_cast<NodeKind>(value.index()); }
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&value);
  }
  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(value);
  }
  // The payload; asking for the wrong alternative is a broken invariant.
  template <class T>
  const T& as() const {
    const T* p = std::get_if<T>(&value);
    if (p == nullptr) bad_access(kind());
    return *p;
  }

 private:
  [[noreturn]] static void bad_access(NodeKind actual);
};

// Structural equality of two subtrees (numbers by value, NaN equal to NaN;
// function names by text and form).
bool operator==(const ASTNode& a, const ASTNode& b);

// Bump allocator that owns every node, list and text of one tree. Nothing in
// it is destroyed individually: all of it is freed with the arena.
class AstArena {
 public:
  AstArena() noexcept = default;
  // `first_chunk` is the size of the first block it will allocate.
  explicit AstArena(std::size_t first_chunk) noexcept : next_chunk_(first_chunk) {}
  AstArena(AstArena&& other) noexcept;
  AstArena& operator=(AstArena&& other) noexcept;
  AstArena(const AstArena&) = delete;
  AstArena& operator=(const AstArena&) = delete;
  ~AstArena();

  void* allocate(std::size_t size, std::size_t align);

  std::string_view text(std::string_view s);
  const ASTNode* node(const ASTNode& n);
  NodeList nodes(std::span<const ASTNode> items);
  ArenaList<NodeList> rows(std::span<const NodeList> items);
  ArenaList<StructuredRefSpecifier> specifiers(std::span<const StructuredRefSpecifier> items);

  // Bytes handed out so far.
  std::size_t used() const noexcept { return used_; }

 private:
  struct Chunk;
  template <class T>
  ArenaList<T> list(std::span<const T> items);
  void grow(std::size_t at_least);
  void release() noexcept;

  Chunk* head_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_chunk_ = 512;
  std::size_t used_ = 0;
};

// Copies a subtree, with all its texts and lists, into `arena`.
ASTNode deep_copy(const ASTNode& node, AstArena& arena);

// Where a formula written for one cell is evaluated instead: the sheet that
// references without a sheet take, and the offsets to the cell.
struct ReferenceShift {
  SheetId sheet;
  std::int64_t rows = 0;
  std::int64_t cols = 0;
};

// A copy of the subtree in `arena` with every relative row and column of its
// positional references moved by the shift, pinned to the grid (a reference
// moved above the first row or left of the first column stays there), and
// the shift's sheet given to references without one (inside a sheet
// reference, that sheet). Column ranges move only their columns, row ranges
// only their rows; references bound to cells are copied.
ASTNode shift_formula_references(const ReferenceShift& shift, const ASTNode& node, AstArena& arena);

// A whole tree: its arena and its root.
class Ast {
 public:
  // `root` (and everything it points to) must live in `arena` or be static.
  Ast(AstArena arena, const ASTNode& root);
  Ast(Ast&&) noexcept = default;
  Ast& operator=(Ast&&) noexcept = default;

  const ASTNode& root() const noexcept { return *root_; }
  AstArena& arena() noexcept { return arena_; }
  // Deep copy into a new arena.
  Ast clone() const;

  friend bool operator==(const Ast& a, const Ast& b) { return a.root() == b.root(); }

 private:
  AstArena arena_;
  const ASTNode* root_;
};

// Debug texts naming each variant and record with its fields.
std::string debug_text(const ASTNode& node);
std::string debug_text(const Ast& tree);
std::string debug_text(const CellRef& ref);
std::string debug_text(const CellRefNode& ref);
std::string debug_text(const AbsFlags& flags);
std::string debug_text(const RangeRef& ref);
std::string debug_text(const StructuredRef& ref);
std::string debug_text(const StructuredRefSpecifier& spec);
std::string debug_text(const ExternalWorkbookToken& token);
std::string debug_text(const FunctionName& name);
std::string_view debug_text(NodeKind kind) noexcept;
std::string_view debug_text(BinaryOperator op) noexcept;
std::string_view debug_text(UnaryOperator op) noexcept;
std::string_view debug_text(RangeType type) noexcept;
std::string_view debug_text(StructuredRefItem item) noexcept;

// Node kinds that count as references for intersection and unions.
bool is_reference_like(const ASTNode& node) noexcept;

}  // namespace vek::parser
