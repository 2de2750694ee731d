#pragma once
// Named collision layers and masks over them. A collider sits on one layer; a query sees the layers
// in its mask.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace engine::physics {

inline constexpr int kMaxLayers = 16;

// A set of layers: bit i stands for layer i.
class LayerMask {
 public:
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(std::uint32_t bits) : bits_(bits & kAllBits) {}

  [[nodiscard]] static constexpr LayerMask none() { return LayerMask(); }
  [[nodiscard]] static constexpr LayerMask all() { return LayerMask(kAllBits); }
  // Layers outside 0..kMaxLayers-1 give the empty mask.
  [[nodiscard]] static constexpr LayerMask of(int layer) {
    return isValidLayer(layer) ? LayerMask(1u << layer) : LayerMask();
  }
  // What queries see unless told otherwise: every layer but "Ignore Raycast".
  [[nodiscard]] static constexpr LayerMask defaultQueries();

  [[nodiscard]] static constexpr bool isValidLayer(int layer) {
    return layer >= 0 && layer < kMaxLayers;
  }

  [[nodiscard]] constexpr std::uint32_t bits() const { return bits_; }
  [[nodiscard]] constexpr bool contains(int layer) const { return (bits_ & of(layer).bits_) != 0; }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }

  constexpr LayerMask operator|(LayerMask other) const { return LayerMask(bits_ | other.bits_); }
  constexpr LayerMask operator&(LayerMask other) const { return LayerMask(bits_ & other.bits_); }
  constexpr LayerMask operator~() const { return LayerMask(~bits_); }
  constexpr bool operator==(const LayerMask&) const = default;

 private:
  static constexpr std::uint32_t kAllBits = (1u << kMaxLayers) - 1;
  std::uint32_t bits_ = 0;
};

// The names of the layers, as the project defines them. The engine names two layers itself;
// the game names its own in the free slots at start-up (e.g. "Interactable").
class LayerTable {
 public:
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 1;

  LayerTable();

  // Names a free layer. False, changing nothing, when the layer is out of range or already named,
  // or when another layer already has that name (names must stay unique for find to be useful).
  bool define(int layer, std::string_view name);

  // The layer with that name, if any.
  [[nodiscard]] std::optional<int> find(std::string_view name) const;
  // The name of a layer; empty for an unnamed or out-of-range layer.
  [[nodiscard]] std::string_view name(int layer) const;
  // The mask of the named layers; names no layer has are skipped.
  [[nodiscard]] LayerMask mask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, kMaxLayers> names_;
};

constexpr LayerMask LayerMask::defaultQueries() {
  return ~LayerMask::of(LayerTable::kIgnoreRaycast);
}

}  // namespace engine::physics
