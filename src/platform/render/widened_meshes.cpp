/*
 * Hands out copies of a mesh with larger bounds, reusing an earlier copy when the source's id,
 * revision, bounds and the amount all match.
 */
#include "platform/render/widened_meshes.h"

namespace engine::render {

std::shared_ptr<Mesh> WidenedMeshes::widened(const std::shared_ptr<Mesh>& source, float amount) {
  if (!source) return nullptr;
  std::vector<Widened>& made = bySource_[source->id()];
  const Bounds& from = source->bounds();
  for (const Widened& w : made)
    if (w.amount == amount && w.revision == source->revision() && w.sourceBounds.center == from.center &&
        w.sourceBounds.extents == from.extents)
      return w.mesh;
  auto mesh = std::make_shared<Mesh>(*source);
  Bounds b = from;
  b.expand(amount);
  mesh->setBounds(b);
  // Entries for older revisions are kept, so their meshes live at least as long as this object.
  made.push_back({source->revision(), from, amount, mesh});
  ++made_;
  return mesh;
}

}  // namespace engine::render
