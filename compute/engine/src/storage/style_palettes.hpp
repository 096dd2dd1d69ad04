#pragma once
// Each sheet's style palette, shared by all its viewports and kept for the
// engine's life, behind a single-thread borrow flag: a second borrow while
// one is held is a broken invariant.
#include "absl/container/flat_hash_map.h"
#include "vek/types/ids.hpp"
#include "vek/wire/style_palette.hpp"

namespace vek::engine {

class StylePaletteMap {
 public:
  class Borrow {
   public:
    explicit Borrow(StylePaletteMap& map) : map_(&map) {}
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() { map_->borrowed_ = false; }
    // The sheet's palette, made empty on first use.
    wire::StylePalette& of(types::SheetId sheet) { return map_->palettes_[sheet]; }

   private:
    StylePaletteMap* map_;
  };

  Borrow borrow();

 private:
  absl::flat_hash_map<types::SheetId, wire::StylePalette> palettes_;
  bool borrowed_ = false;
};

}  // namespace vek::engine
