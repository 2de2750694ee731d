#pragma once
// Triangle meshes: vertices, indices and a bounding box the game may read, enlarge and write.
// Meshes are shared between renderers by shared_ptr; the GL side uploads each one once and again
// only when its revision changes, and then keeps the only copy of the geometry (see
// `releaseGeometry`).
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/bounds.h"

namespace engine::render {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 0.0f, 1.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 colour{1.0f};
};

// How the surface runs under its texture at a vertex: the metres moved per unit of uv.x (u) and
// of uv.y (v), in the mesh's coordinates.
struct UvTangents {
  glm::vec3 u{0.0f};
  glm::vec3 v{0.0f};
};

// Front faces wind counter-clockwise as the viewer sees them.
class Mesh {
 public:
  Mesh();
  explicit Mesh(std::string name);
  // A copy is a new mesh (own id) with the same geometry and bounds; a released mesh's copy has no
  // geometry (and says so in the log).
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&&) noexcept = default;
  Mesh& operator=(Mesh&&) noexcept = default;
  ~Mesh() = default;

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  [[nodiscard]] const std::vector<Vertex>& vertices() const { return vertices_; }
  [[nodiscard]] const std::vector<std::uint32_t>& indices() const { return indices_; }
  // Replaces the geometry and recomputes the bounds.
  void setGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);
  // Appends geometry (indices relative to the appended vertices) and grows the bounds.
  void append(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices);
  // Direct access for generators; call `markChanged()` afterwards.
  [[nodiscard]] std::vector<Vertex>& editVertices() { return vertices_; }
  [[nodiscard]] std::vector<std::uint32_t>& editIndices() { return indices_; }
  void markChanged() { ++revision_; }

  // Still counted once the geometry is released.
  [[nodiscard]] std::size_t triangleCount() const { return released_ ? releasedTriangles_ : indices_.size() / 3; }

  // Frees the CPU copy of the vertices and of every index list unless `keepGeometry`: for a GPU
  // cache whose upload lives as long as the mesh (the copy is its only reader). The bounds, the
  // coarse lists' distances and the triangle count stay; new geometry takes the mesh back.
  void releaseGeometry();
  [[nodiscard]] bool released() const { return released_; }
  // Set on a mesh whose geometry is read or copied after it is drawn in a window.
  bool keepGeometry = false;

  // Coarser triangle lists over the same vertices, each drawn instead of `indices` while the whole
  // mesh is at least its distance from the camera, where the finer lists' extra triangles would
  // cover a pixel or less each. Each list is coarser and takes over farther out than the one
  // before it. None: always the full list.
  struct CoarseList {
    std::vector<std::uint32_t> indices;
    float distance = 0.0f;
  };
  static constexpr std::size_t kMaxCoarseLists = 3;
  // Lists not farther out than the one before them, empty ones and those past kMaxCoarseLists are
  // left out (a mistake would otherwise draw a finer list farther out than a coarser one).
  void setCoarseLists(std::vector<CoarseList> lists);
  [[nodiscard]] const std::vector<CoarseList>& coarseLists() const { return coarse_; }
  // The list to draw with the mesh's nearest point `distance` from the camera: 0 the full one,
  // k the coarse list k − 1.
  [[nodiscard]] std::size_t listAt(float distance) const {
    std::size_t k = 0;
    while (k < coarse_.size() && distance >= coarse_[k].distance) ++k;
    return k;
  }

  // Bounding box in the mesh's own coordinates. Written bounds stay until the geometry changes
  // through setGeometry/append or recalculateBounds is called.
  [[nodiscard]] const Bounds& bounds() const { return bounds_; }
  void setBounds(const Bounds& bounds) { bounds_ = bounds; }
  void recalculateBounds();

  // Identity and change counter for the GPU cache.
  [[nodiscard]] std::uint64_t id() const { return id_; }
  [[nodiscard]] std::uint64_t revision() const { return revision_; }

 private:
  static void warnCopiedAfterRelease(const Mesh& other);

  std::string name_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<CoarseList> coarse_;
  Bounds bounds_;
  std::uint64_t id_;
  std::uint64_t revision_ = 0;
  std::size_t releasedTriangles_ = 0;
  bool released_ = false;
};

// The same name, vertices (bit for bit), index lists, coarse lists and bounds: one can stand for
// the other. Released meshes are never the same as any.
[[nodiscard]] bool sameGeometry(const Mesh& a, const Mesh& b);

// Each vertex's tangents, the mean of its triangles' (a triangle whose uv has no area adds none),
// into `out`, one per vertex.
void uvTangents(const Mesh& mesh, std::vector<UvTangents>& out);

}  // namespace engine::render
