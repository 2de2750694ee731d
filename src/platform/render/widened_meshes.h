#pragma once
// Copies of shared meshes with their bounds enlarged on every side, made once per source mesh and
// margin and handed to every renderer that asks. Renderers that drew one mesh keep drawing one
// mesh (one upload, one batch), and the source itself is left as it was, so whatever measures it
// afterwards still sees its own bounds.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/bounds.h"
#include "platform/render/mesh.h"

namespace engine::render {

class WidenedMeshes {
 public:
  // `source` with its bounds grown by `amount` in every dimension (half on each side), as
  // Bounds::expand grows them; the same mesh again for the same source, amount and bounds.
  // Null stays null.
  [[nodiscard]] std::shared_ptr<Mesh> widened(const std::shared_ptr<Mesh>& source, float amount);

  // Distinct widened meshes made so far.
  [[nodiscard]] std::size_t size() const { return made_; }

 private:
  struct Widened {
    std::uint64_t revision;  // the source's, with
    Bounds sourceBounds;     // the bounds it was widened from
    float amount;
    std::shared_ptr<Mesh> mesh;
  };
  // By source mesh id: a source widened by two amounts (or changed since) has one entry each.
  std::unordered_map<std::uint64_t, std::vector<Widened>> bySource_;
  std::size_t made_ = 0;
};

}  // namespace engine::render
