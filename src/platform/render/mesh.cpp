/*
 * Keeps a mesh's vertices, indices, coarse index lists and bounds consistent, and raises revision_
 * whenever they are replaced or extended. releaseGeometry() drops the arrays but leaves the bounds
 * and a triangle count; from then on append(), setCoarseLists() and recalculateBounds() do nothing
 * until setGeometry() or an assignment fills the mesh again. sameGeometry() and uvTangents() work
 * from the outside on the arrays that are still held.
 */
#include "platform/render/mesh.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/log.h"

namespace engine::render {
namespace {
std::uint64_t nextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Mesh::Mesh() : id_(nextMeshId()) {}
Mesh::Mesh(std::string name) : name_(std::move(name)), id_(nextMeshId()) {}
// The copy gets its own id and does not take over the released state: from a released mesh it
// starts without geometry but with the old bounds.
Mesh::Mesh(const Mesh& other)
    : keepGeometry(other.keepGeometry), name_(other.name_), vertices_(other.vertices_), indices_(other.indices_),
      coarse_(other.coarse_), bounds_(other.bounds_), id_(nextMeshId()) {
  if (other.released_) warnCopiedAfterRelease(other);
}

// The target keeps its id, so the raised revision is what marks the change.
Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  vertices_ = other.vertices_;
  indices_ = other.indices_;
  coarse_ = other.coarse_;
  bounds_ = other.bounds_;
  keepGeometry = other.keepGeometry;
  released_ = false;
  ++revision_;
  if (other.released_) warnCopiedAfterRelease(other);
  return *this;
}

void Mesh::warnCopiedAfterRelease(const Mesh& other) {
  log::warn("mesh '{}' was copied after the GL took its geometry: the copy has none; set keepGeometry on it",
            other.name_);
}

void Mesh::releaseGeometry() {
  // The released_ test also protects the count below: a second call would find no indices and
  // overwrite it with 0.
  if (keepGeometry || released_) return;
  releasedTriangles_ = indices_.size() / 3;
  released_ = true;
  // Swapped out, since assigning {} would keep the capacity.
  std::vector<Vertex>().swap(vertices_);
  std::vector<std::uint32_t>().swap(indices_);
  // Only the indices go; the entries and their distances stay.
  for (CoarseList& list : coarse_) std::vector<std::uint32_t>().swap(list.indices);
}

void Mesh::setGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
  // Must come before recalculateBounds(), which returns at once on a released mesh and would leave
  // the old bounds.
  released_ = false;
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // The old lists index vertices that have just been replaced.
  coarse_.clear();
  recalculateBounds();
  ++revision_;
}

void Mesh::setCoarseLists(std::vector<CoarseList> lists) {
  if (released_) return;  // lists over vertices that are gone
  coarse_.clear();
  for (CoarseList& list : lists) {
    if (list.indices.empty() || coarse_.size() == kMaxCoarseLists) continue;
    // Keeps distances strictly rising: 20, 10, 40 leaves 20 and 40. Written as a negation so that
    // a NaN after the first list is dropped too.
    if (!coarse_.empty() && !(list.distance > coarse_.back().distance)) continue;
    coarse_.push_back(std::move(list));
  }
  ++revision_;
}

void Mesh::append(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
  if (released_) return;  // nothing left to append to
  // The coarse lists no longer cover the whole mesh.
  coarse_.clear();
  // Taken before the insertion, as the new indices count from the first added vertex: with 24
  // vertices present, index 2 becomes 26.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  indices_.reserve(indices_.size() + indices.size());
  for (std::uint32_t i : indices) indices_.push_back(base + i);
  recalculateBounds();
  ++revision_;
}

void Mesh::recalculateBounds() {
  if (released_) return;  // the bounds are all that is left of the geometry
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  glm::vec3 lo(std::numeric_limits<float>::max());
  // lowest(), not min(), which is the smallest positive float and would be wrong for meshes lying
  // wholly at negative coordinates.
  glm::vec3 hi(std::numeric_limits<float>::lowest());
  for (const Vertex& v : vertices_) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds_ = Bounds::fromMinMax(lo, hi);
}

// The cheap tests come first. The name counts as well, and a released mesh equals nothing, not
// even itself. The final comparison is bitwise, so 0.0 and -0.0 differ.
bool sameGeometry(const Mesh& a, const Mesh& b) {
  if (a.released() || b.released() || a.name() != b.name() || a.vertices().size() != b.vertices().size() ||
      a.indices() != b.indices() || a.coarseLists().size() != b.coarseLists().size())
    return false;
  for (std::size_t i = 0; i < a.coarseLists().size(); ++i) {
    const Mesh::CoarseList &x = a.coarseLists()[i], &y = b.coarseLists()[i];
    if (x.distance != y.distance || x.indices != y.indices) return false;
  }
  const Bounds &p = a.bounds(), &q = b.bounds();
  if (p.center != q.center || p.extents != q.extents) return false;
  // Vertices are plain floats without padding.
  return std::memcmp(a.vertices().data(), b.vertices().data(), a.vertices().size() * sizeof(Vertex)) == 0;
}

// Gives each vertex the plain average, not normalised, of the tangents of the triangles that use
// it. Vertices without a usable triangle keep the default value.
void uvTangents(const Mesh& mesh, std::vector<UvTangents>& out) {
  const std::vector<Vertex>& v = mesh.vertices();
  const std::vector<std::uint32_t>& idx = mesh.indices();
  out.assign(v.size(), UvTangents{});
  std::vector<float> weight(v.size(), 0.0f);
  // Adding 2 to i rather than subtracting it from the size avoids unsigned wraparound on an empty
  // list; leftover indices are ignored.
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    const std::uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
    if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
    const glm::vec3 e1 = v[b].position - v[a].position, e2 = v[c].position - v[a].position;
    const glm::vec2 t1 = v[b].uv - v[a].uv, t2 = v[c].uv - v[a].uv;
    // Zero when the triangle has no area in uv, where no tangent exists. With edges (2,0,0) and
    // (0,3,0) over uv steps (1,0) and (0,1) it is 1, giving u = (2,0,0) and v = (0,3,0).
    const float det = t1.x * t2.y - t2.x * t1.y;
    if (!(std::abs(det) > 1e-12f)) continue;
    // Solves [e1 e2] = [u v] [t1 t2] for the surface's steps per unit of uv.
    const UvTangents t{(e1 * t2.y - e2 * t1.y) / det, (e2 * t1.x - e1 * t2.x) / det};
    for (std::uint32_t k : {a, b, c}) {
      out[k].u += t.u;
      out[k].v += t.v;
      weight[k] += 1.0f;
    }
  }
  for (std::size_t k = 0; k < v.size(); ++k)
    if (weight[k] > 0.0f) {
      out[k].u /= weight[k];
      out[k].v /= weight[k];
    }
}

}  // namespace engine::render
