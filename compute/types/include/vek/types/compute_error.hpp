#pragma once
// ComputeError: the error of the engine's own operations. Its display text
// is what the host finally sees as the failure message.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <variant>

namespace vek::types {

struct UuidError;

class ComputeError {
 public:
  struct Parse {
    std::string message;
    std::size_t position = 0;
    friend bool operator==(const Parse&, const Parse&) = default;
  };
  struct Eval {
    std::string message;
    friend bool operator==(const Eval&, const Eval&) = default;
  };
  struct Cycle {
    std::size_t cell_count = 0;
    friend bool operator==(const Cycle&, const Cycle&) = default;
  };
  struct DocNotFound {
    std::string doc_id;
    friend bool operator==(const DocNotFound&, const DocNotFound&) = default;
  };
  struct SheetNotFound {
    std::string sheet_id;
    friend bool operator==(const SheetNotFound&, const SheetNotFound&) = default;
  };
  struct CellNotFound {
    std::string cell_id;
    friend bool operator==(const CellNotFound&, const CellNotFound&) = default;
  };
  struct UuidParse {
    std::string message;
    friend bool operator==(const UuidParse&, const UuidParse&) = default;
  };
  struct Deserialize {
    std::string message;
    friend bool operator==(const Deserialize&, const Deserialize&) = default;
  };
  struct InternalPanic {
    std::string message;
    friend bool operator==(const InternalPanic&, const InternalPanic&) = default;
  };
  struct OperationLimit {
    friend bool operator==(const OperationLimit&, const OperationLimit&) = default;
  };
  struct DepthLimit {
    friend bool operator==(const DepthLimit&, const DepthLimit&) = default;
  };
  struct DeadlineExceeded {
    friend bool operator==(const DeadlineExceeded&, const DeadlineExceeded&) = default;
  };
  struct ExportError {
    std::string message;
    friend bool operator==(const ExportError&, const ExportError&) = default;
  };
  struct InvalidInput {
    std::string message;
    friend bool operator==(const InvalidInput&, const InvalidInput&) = default;
  };
  struct PartialArrayWrite {
    std::string sheet_id;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t anchor_row = 0;
    std::uint32_t anchor_col = 0;
    friend bool operator==(const PartialArrayWrite&, const PartialArrayWrite&) = default;
  };
  struct UnsupportedSchemaVersion {
    std::uint32_t found = 0;
    std::uint32_t max_supported = 0;
    friend bool operator==(const UnsupportedSchemaVersion&, const UnsupportedSchemaVersion&) = default;
  };
  struct RangeGuardViolation {
    std::string sheet_id;
    std::string operation;
    friend bool operator==(const RangeGuardViolation&, const RangeGuardViolation&) = default;
  };
  struct SecurityDenied {
    std::string principal_tags;
    std::string target;
    std::string required;
    std::string actual;
    std::string operation;
    friend bool operator==(const SecurityDenied&, const SecurityDenied&) = default;
  };

  // The variants, in their declaration order.
  using Variant = std::variant<Parse, Eval, Cycle, DocNotFound, SheetNotFound, CellNotFound, UuidParse, Deserialize,
                               InternalPanic, OperationLimit, DepthLimit, DeadlineExceeded, ExportError, InvalidInput,
                               PartialArrayWrite, UnsupportedSchemaVersion, RangeGuardViolation, SecurityDenied>;

  template <class T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, ComputeError>)
  ComputeError(T&& variant) : variant_(std::forward<T>(variant)) {}  // NOLINT(google-explicit-constructor)

  // A UUID that could not be read becomes UuidParse with the reader's text.
  ComputeError(const UuidError& error);  // NOLINT(google-explicit-constructor)

  const Variant& variant() const noexcept { return variant_; }
  std::size_t index() const noexcept { return variant_.index(); }
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&variant_);
  }

  // The display text.
  std::string to_string() const;
  // Diagnostics: the variant and its fields ("Cycle { cell_count: 3 }").
  std::string debug_string() const;

  friend bool operator==(const ComputeError&, const ComputeError&) = default;

 private:
  Variant variant_;
};

std::ostream& operator<<(std::ostream& os, const ComputeError& error);

}  // namespace vek::types
