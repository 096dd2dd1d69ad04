#include "vek/engine/viewport_registry.hpp"

#include "absl/container/flat_hash_map.h"

namespace vek::engine {

struct ViewportRegistry::Impl {
  absl::flat_hash_map<std::string, RegisteredViewport> viewports;
};

std::string implicit_viewport_id(SheetId sheet) { return std::string(kImplicitViewportPrefix) + sheet.to_hex(); }

ViewportRegistry::ViewportRegistry() : impl_(std::make_unique<Impl>()) {}
ViewportRegistry::~ViewportRegistry() = default;
ViewportRegistry::ViewportRegistry(ViewportRegistry&&) noexcept = default;
ViewportRegistry& ViewportRegistry::operator=(ViewportRegistry&&) noexcept = default;

std::size_t ViewportRegistry::size() const noexcept { return impl_->viewports.size(); }

const RegisteredViewport* ViewportRegistry::find(std::string_view id) const {
  const auto it = impl_->viewports.find(std::string(id));
  return it == impl_->viewports.end() ? nullptr : &it->second;
}

RegisteredViewport* ViewportRegistry::find(std::string_view id) {
  const auto it = impl_->viewports.find(std::string(id));
  return it == impl_->viewports.end() ? nullptr : &it->second;
}

RegisteredViewport& ViewportRegistry::entry(std::string_view id) { return impl_->viewports[std::string(id)]; }

bool ViewportRegistry::erase(std::string_view id) { return impl_->viewports.erase(std::string(id)) > 0; }

std::size_t ViewportRegistry::erase_sheet(SheetId sheet) {
  return absl::erase_if(impl_->viewports, [&](const auto& e) { return e.second.sheet_id == sheet; });
}

std::vector<std::pair<std::string, RegisteredViewport>> ViewportRegistry::entries() const {
  return {impl_->viewports.begin(), impl_->viewports.end()};
}

std::vector<std::pair<std::string, RegisteredViewport>> ViewportRegistry::entries_of(SheetId sheet) const {
  std::vector<std::pair<std::string, RegisteredViewport>> out;
  for (const auto& [id, v] : impl_->viewports) {
    if (v.sheet_id == sheet) out.emplace_back(id, v);
  }
  return out;
}

}  // namespace vek::engine
