#pragma once
// Grows the bounds of meshes that renderers share, once per mesh: renderers asked to widen one
// mesh by one amount end up sharing that one mesh (one upload, one batch). The widening waits
// for apply(), so whatever still measures the meshes before then sees their own bounds.
#include <vector>

namespace engine::render {

class Mesh;
class MeshRenderer;

class MeshWidening {
 public:
  // `renderer`'s shared mesh is to have its bounds grown by `amount` in every dimension (half on
  // each side, as Bounds::expand grows them). A renderer without a mesh is left alone.
  void request(MeshRenderer& renderer, float amount);

  // Widens every requested mesh: in place for the first amount asked of it, and as a copy for
  // each other amount (shared by the renderers that asked for that amount). Clears the requests.
  void apply();

  // Copies made by the last apply(): meshes asked to widen by more than one amount.
  [[nodiscard]] int copiesMade() const { return copiesMade_; }

 private:
  struct Request {
    Mesh* mesh;
    float amount;
    MeshRenderer* renderer;
  };
  std::vector<Request> requests_;
  int copiesMade_ = 0;
};

}  // namespace engine::render
