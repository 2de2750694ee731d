/*
 * Gives a material its starting values for its shader kind and keeps identities apart: each
 * constructor takes a fresh id from one counter, and assignment copies the values but not the id.
 */
#include "platform/render/material.h"

#include <atomic>

namespace engine::render {
namespace {
// Relaxed order is enough, since only uniqueness matters. Ids start at 1.
std::uint64_t nextMaterialId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Material::Material() : id_(nextMaterialId()) {}
// Kinds not handled here keep the defaults of the member initialisers.
Material::Material(ShaderKind kind, std::string name) : shader(kind), name_(std::move(name)), id_(nextMaterialId()) {
  if (kind == ShaderKind::Particle) {
    blend = BlendMode::Additive;
    doubleSided = true;
  }
  if (kind == ShaderKind::Lit) edgeWidth = 0.08f;
  if (kind == ShaderKind::Ball) {
    halo = 2.2f;
    fog = false;  // balls are drawn clear of the fog
  }
  if (kind == ShaderKind::UI) {
    blend = BlendMode::Alpha;
    doubleSided = true;
    fog = false;
  }
}

// The declared copy operations suppress the implicit moves, so moving a material also copies it
// under a new id.
Material::Material(const Material& other) : id_(nextMaterialId()) { *this = other; }

// Copies field by field, so a new member must be added here to survive any copy.
Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  const std::uint64_t keep = id_;
  shader = other.shader;
  blend = other.blend;
  mainTexture = other.mainTexture;
  textureScale = other.textureScale;
  textureOffset = other.textureOffset;
  colour = other.colour;
  emission = other.emission;
  shininess = other.shininess;
  edgeWidth = other.edgeWidth;
  rimPower = other.rimPower;
  halo = other.halo;
  haloColour = other.haloColour;
  doubleSided = other.doubleSided;
  bend = other.bend;
  fog = other.fog;
  renderQueue = other.renderQueue;
  name_ = other.name_;
  id_ = keep;
  return *this;
}

const std::string& Material::mainTextureName() const {
  // A static string, so a reference can be returned without a texture.
  static const std::string kNone;
  return mainTexture ? mainTexture->name() : kNone;
}

}  // namespace engine::render
