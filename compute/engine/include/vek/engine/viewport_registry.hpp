#pragma once
// The viewports the host shows: each under the id the host chose, with its
// sheet and half-open rectangle, and how much of the sheet's style palette
// its reader has already received.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/types/ids.hpp"

namespace vek::engine {

using types::SheetId;

struct RegisteredViewport {
  SheetId sheet_id;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;  // one past the last row
  std::uint32_t end_col = 0;  // one past the last column
  std::uint16_t palette_len_sent = 0;
  friend bool operator==(const RegisteredViewport&, const RegisteredViewport&) = default;
};

// The prefix of a sheet's implicit viewport id, which the sheet id in 32
// lower-case hexadecimal digits follows.
inline constexpr std::string_view kImplicitViewportPrefix = "__sheet_";
std::string implicit_viewport_id(SheetId sheet);

// Viewport ids (compared byte for byte) to their viewports; without order.
class ViewportRegistry {
 public:
  ViewportRegistry();
  ~ViewportRegistry();
  ViewportRegistry(ViewportRegistry&&) noexcept;
  ViewportRegistry& operator=(ViewportRegistry&&) noexcept;

  std::size_t size() const noexcept;
  const RegisteredViewport* find(std::string_view id) const;
  RegisteredViewport* find(std::string_view id);
  // The entry under the id, made (all zero) when missing.
  RegisteredViewport& entry(std::string_view id);
  // False when the id is unknown.
  bool erase(std::string_view id);
  // Removes every entry of the sheet; how many went.
  std::size_t erase_sheet(SheetId sheet);
  // Every entry, or those of one sheet, in the registry's order.
  std::vector<std::pair<std::string, RegisteredViewport>> entries() const;
  std::vector<std::pair<std::string, RegisteredViewport>> entries_of(SheetId sheet) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vek::engine
