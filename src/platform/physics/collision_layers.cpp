/*
 * Stores layer names by index, with an empty string marking a free slot, and finds layers by
 * linear search.
 */
#include "platform/physics/collision_layers.h"

#include <algorithm>

namespace engine::physics {

LayerTable::LayerTable() {
  names_[kDefault] = "Default";
  names_[kIgnoreRaycast] = "Ignore Raycast";
}

bool LayerTable::define(int layer, std::string_view name) {
  if (!LayerMask::isValidLayer(layer) || name.empty()) return false;
  // Tests whether the optional holds a value, so a match on layer 0 counts too.
  if (!names_[layer].empty() || find(name)) return false;
  names_[layer] = name;
  return true;
}

std::optional<int> LayerTable::find(std::string_view name) const {
  // Without this, an empty name would match the first free slot.
  if (name.empty()) return std::nullopt;
  const auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return std::nullopt;
  return static_cast<int>(it - names_.begin());
}

std::string_view LayerTable::name(int layer) const {
  // The view points into names_, so it must not outlive the table.
  return LayerMask::isValidLayer(layer) ? std::string_view(names_[layer]) : std::string_view();
}

LayerMask LayerTable::mask(std::initializer_list<std::string_view> names) const {
  LayerMask result;
  for (std::string_view n : names) {
    if (auto layer = find(n)) result = result | LayerMask::of(*layer);
  }
  return result;
}

}  // namespace engine::physics
