#pragma once
// Draws a mesh with a material at its node. Copies of a renderer (node copies) share the mesh and
// the material; `mesh()` and `material()` give this renderer its own copy on first use.
#include <memory>
#include <string_view>

#include "platform/core/component.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine::render {

class MeshRenderer : public ComponentOf<MeshRenderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);
  // Shares the other renderer's mesh and material (neither counts as this one's own).
  MeshRenderer(const MeshRenderer& other);

  [[nodiscard]] const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void setSharedMesh(std::shared_ptr<Mesh> mesh);
  // This renderer's own mesh, copied from the shared one the first time; null without a mesh.
  Mesh* mesh();
  [[nodiscard]] bool ownsMesh() const { return ownsMesh_; }

  [[nodiscard]] const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void setSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material, copied from the shared one the first time; null without one.
  Material* material();
  [[nodiscard]] bool ownsMaterial() const { return ownsMaterial_; }

  // The mesh bounds (as they are, enlarged or not) carried to world space by the node's transform.
  [[nodiscard]] Bounds worldBounds() const;

  // Not culled by the camera's view (large or screen-filling objects).
  bool alwaysVisible = false;

  [[nodiscard]] std::string_view typeName() const override { return "MeshRenderer"; }

 private:
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  bool ownsMesh_ = false;
  bool ownsMaterial_ = false;
};

}  // namespace engine::render
