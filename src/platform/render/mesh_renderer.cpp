#include "platform/render/mesh_renderer.h"

#include "platform/core/node.h"

namespace engine::render {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
    : mesh_(std::move(mesh)), material_(std::move(material)) {}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : ComponentOf<MeshRenderer>(other), alwaysVisible(other.alwaysVisible), mesh_(other.mesh_),
      material_(other.material_) {}

void MeshRenderer::setSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  ownsMesh_ = false;
}

Mesh* MeshRenderer::mesh() {
  if (!mesh_) return nullptr;
  if (!ownsMesh_) {
    mesh_ = std::make_shared<Mesh>(*mesh_);
    ownsMesh_ = true;
  }
  return mesh_.get();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  ownsMaterial_ = false;
}

Material* MeshRenderer::material() {
  if (!material_) return nullptr;
  if (!ownsMaterial_) {
    material_ = std::make_shared<Material>(*material_);
    ownsMaterial_ = true;
  }
  return material_.get();
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh_) return {node().position(), glm::vec3(0.0f)};
  return mesh_->bounds().transformed(node().localToWorld());
}

}  // namespace engine::render
