#include "platform/render/mesh_widening.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace engine::render {

void MeshWidening::request(MeshRenderer& renderer, float amount) {
  if (Mesh* mesh = renderer.sharedMesh().get()) requests_.push_back({mesh, amount, &renderer});
}

void MeshWidening::apply() {
  copiesMade_ = 0;
  // Grouped by mesh, amounts in the order they were first asked: the first one widens in place.
  std::stable_sort(requests_.begin(), requests_.end(),
                   [](const Request& a, const Request& b) { return std::less<const Mesh*>{}(a.mesh, b.mesh); });
  for (auto first = requests_.begin(); first != requests_.end();) {
    const auto last = std::find_if(first, requests_.end(), [&](const Request& r) { return r.mesh != first->mesh; });
    const std::shared_ptr<Mesh> source = first->renderer->sharedMesh();
    const Bounds own = source->bounds();
    // Copies first, from the mesh's own bounds, before the mesh itself is widened.
    for (auto r = first; r != last; ++r) {
      if (r->amount == first->amount) continue;
      const auto earlier = std::find_if(first, r, [&](const Request& e) { return e.amount == r->amount; });
      if (earlier != r) {
        r->renderer->setSharedMesh(earlier->renderer->sharedMesh());
        continue;
      }
      auto copy = std::make_shared<Mesh>(*source);
      Bounds b = own;
      b.expand(r->amount);
      copy->setBounds(b);
      r->renderer->setSharedMesh(std::move(copy));
      ++copiesMade_;
    }
    Bounds b = own;
    b.expand(first->amount);
    source->setBounds(b);
    first = last;
  }
  requests_.clear();
}

}  // namespace engine::render
