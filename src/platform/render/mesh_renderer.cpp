/*
 * Holds a mesh and a material by shared pointer and turns either into a private copy on demand; an
 * ownership flag beside each pointer records that the copy was made.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/node.h"

namespace engine::render {
namespace {
// Gives the holder its own copy of a shared asset the first time it asks; null stays null.
template <class T>
T* ownCopy(std::shared_ptr<T>& shared, bool& owns) {
  if (!shared) return nullptr;
  if (!owns) {
    shared = std::make_shared<T>(*shared);
    owns = true;
  }
  return shared.get();
}
}  // namespace

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
    : mesh_(std::move(mesh)), material_(std::move(material)) {}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : ComponentOf<MeshRenderer>(other), alwaysVisible(other.alwaysVisible), mesh_(other.mesh_),
      material_(other.material_) {}

void MeshRenderer::setSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Clears the flag so that the next mesh() call copies the new mesh instead of handing out the
  // shared one for editing.
  ownsMesh_ = false;
}

Mesh* MeshRenderer::mesh() { return ownCopy(mesh_, ownsMesh_); }

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  ownsMaterial_ = false;
}

Material* MeshRenderer::material() { return ownCopy(material_, ownsMaterial_); }

Bounds MeshRenderer::worldBounds() const {
  // Without a mesh the result is a box of zero size at the node's position.
  if (!mesh_) return {node().position(), glm::vec3(0.0f)};
  return mesh_->bounds().transformed(node().localToWorld());
}

}  // namespace engine::render
