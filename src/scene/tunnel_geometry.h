#pragma once
// Geometry of the tunnel pieces, built around the tunnel axis (z). Angles are degrees around the
// axis, 0 at the bottom (−y) and growing towards +x, the way the player's root turns. Every face
// winds counter-clockwise as seen from the side its normal points to.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/mesh.h"

namespace scene::geometry {

class MeshShelf;

struct MeshBuilder {
  std::vector<engine::render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  // The tubes' coarse lists for the far tunnel, each joining every `step`-th ring of every tube
  // (and its last) from `distance` on; set them before adding the tubes. A mesh with anything but
  // tubes in it gets none.
  struct CoarseTube {
    int step = 1;
    engine::render::Mesh::CoarseList list;  // its distance, and the indices addTube fills in
  };
  std::vector<CoarseTube> coarse;
  std::size_t tubeIndices = 0;

  [[nodiscard]] bool empty() const { return indices.empty(); }
  [[nodiscard]] std::shared_ptr<engine::render::Mesh> build(const char* name) const;
  // The same through `shelf`: a mesh like one built before is that one.
  [[nodiscard]] std::shared_ptr<engine::render::Mesh> build(const char* name, MeshShelf& shelf) const;
  // A four-cornered face towards `normal`, corners in order around its edge.
  void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec3& normal,
            const glm::vec4& colour = glm::vec4(1.0f));
};

// Meshes kept once per geometry: blocks that share a plain stretch of tunnel, a gate or a blade get
// the one mesh, so it is held, uploaded and drawn from one copy.
class MeshShelf {
 public:
  // The mesh already on the shelf with `mesh`'s geometry, or `mesh`, now on it.
  [[nodiscard]] std::shared_ptr<engine::render::Mesh> share(std::shared_ptr<engine::render::Mesh> mesh);

 private:
  std::vector<std::shared_ptr<engine::render::Mesh>> meshes_;
};

// The unit direction from the axis at `degrees`.
[[nodiscard]] glm::vec3 radial(float degrees);
// The turn about z that brings the −y axis to `degrees`.
[[nodiscard]] glm::quat aroundAxis(float degrees);

// A tube of `radius` over z0..z1: seen from inside (`inward`) or from outside. Texture coordinates
// tile `around` times around and once every `cell` metres along z (continuing across blocks). Every
// list keeps the first and the last ring, so blocks drawn with different lists still meet ring to
// ring.
void addTube(MeshBuilder& mesh, float radius, float z0, float z1, int sides, float ringSpacing, bool inward,
             int around, float cell);

// Which faces of a slab can be seen: the one against the surface it is mounted on and the one
// facing away from the player never can.
enum class Mount { Free, OnWall, OnPipe };

// A curved slab between radii r0 < r1 over the angles a0..a1 and z0..z1, in facets of at most
// `facetDegrees`.
void addArcSlab(MeshBuilder& mesh, float a0, float a1, float r0, float r1, float z0, float z1, float facetDegrees,
                Mount mount, const glm::vec4& colour = glm::vec4(1.0f));

// A box given by its centre and half sizes in a frame turned by `rotation`.
void addBox(MeshBuilder& mesh, const glm::vec3& center, const glm::vec3& half, const glm::quat& rotation,
            const glm::vec4& colour = glm::vec4(1.0f));

// Collision boxes covering an arc slab: one per facet, each in a frame turned to the facet's middle.
struct ArcBox {
  glm::vec3 center;  // in the turned frame
  glm::vec3 halfExtents;
  glm::quat rotation;
};
[[nodiscard]] std::vector<ArcBox> arcBoxes(float a0, float a1, float r0, float r1, float z0, float z1,
                                           float facetDegrees);

}  // namespace scene::geometry
