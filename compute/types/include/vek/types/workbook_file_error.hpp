#pragma once
// WorkbookFileError: the error of reading and writing workbook files
// (XLSX packages), with the display text reported for a failed import or
// export.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vek::types {

class WorkbookFileError {
 public:
  struct ArchiveInvalid {
    std::string detail;
    friend bool operator==(const ArchiveInvalid&, const ArchiveInvalid&) = default;
  };
  struct ArchiveCorrupted {
    std::string detail;
    friend bool operator==(const ArchiveCorrupted&, const ArchiveCorrupted&) = default;
  };
  struct PartAbsent {
    std::string part;
    friend bool operator==(const PartAbsent&, const PartAbsent&) = default;
  };
  struct XmlMalformed {
    std::string part;
    std::string detail;
    friend bool operator==(const XmlMalformed&, const XmlMalformed&) = default;
  };
  struct CellInvalid {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::string detail;
    friend bool operator==(const CellInvalid&, const CellInvalid&) = default;
  };
  struct SheetNameUnknown {
    std::string name;
    friend bool operator==(const SheetNameUnknown&, const SheetNameUnknown&) = default;
  };
  struct SheetIndexOutOfBounds {
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    friend bool operator==(const SheetIndexOutOfBounds&, const SheetIndexOutOfBounds&) = default;
  };
  struct CellLimitExceeded {
    std::uint64_t cells = 0;
    std::uint64_t limit = 0;
    friend bool operator==(const CellLimitExceeded&, const CellLimitExceeded&) = default;
  };
  struct FeatureNotSupported {
    std::string detail;
    friend bool operator==(const FeatureNotSupported&, const FeatureNotSupported&) = default;
  };
  struct OptionNotSupported {
    std::string option;
    std::string detail;
    friend bool operator==(const OptionNotSupported&, const OptionNotSupported&) = default;
  };
  struct ExportFailed {
    std::string detail;
    friend bool operator==(const ExportFailed&, const ExportFailed&) = default;
  };
  // The zip container's error, carried as its own display text (the zip
  // reader sits above this library and hands its error over as text).
  struct Zip {
    std::string zip_error;
    friend bool operator==(const Zip&, const Zip&) = default;
  };
  // The fatal errors that ended a parse, as their texts.
  struct FatalParseErrors {
    std::vector<std::string> errors;
    friend bool operator==(const FatalParseErrors&, const FatalParseErrors&) = default;
  };

  // The variants, in their declaration order.
  using Variant = std::variant<ArchiveInvalid, ArchiveCorrupted, PartAbsent, XmlMalformed, CellInvalid,
                               SheetNameUnknown, SheetIndexOutOfBounds, CellLimitExceeded, FeatureNotSupported,
                               OptionNotSupported, ExportFailed, Zip, FatalParseErrors>;

  template <class T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, WorkbookFileError>)
  WorkbookFileError(T&& variant) : variant_(std::forward<T>(variant)) {}  // NOLINT(google-explicit-constructor)

  const Variant& variant() const noexcept { return variant_; }
  std::size_t index() const noexcept { return variant_.index(); }
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&variant_);
  }

  // The display text.
  std::string to_string() const;

  friend bool operator==(const WorkbookFileError&, const WorkbookFileError&) = default;

 private:
  Variant variant_;
};

std::ostream& operator<<(std::ostream& os, const WorkbookFileError& error);

}  // namespace vek::types
