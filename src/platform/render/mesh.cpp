#include "platform/render/mesh.h"

#include <atomic>
#include <limits>

namespace engine::render {
namespace {
std::uint64_t nextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Mesh::Mesh() : id_(nextMeshId()) {}
Mesh::Mesh(std::string name) : name_(std::move(name)), id_(nextMeshId()) {}
Mesh::Mesh(const Mesh& other)
    : name_(other.name_), vertices_(other.vertices_), indices_(other.indices_), farIndices_(other.farIndices_),
      farDistance_(other.farDistance_), bounds_(other.bounds_), id_(nextMeshId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  vertices_ = other.vertices_;
  indices_ = other.indices_;
  farIndices_ = other.farIndices_;
  farDistance_ = other.farDistance_;
  bounds_ = other.bounds_;
  ++revision_;
  return *this;
}

void Mesh::setGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  farIndices_.clear();
  recalculateBounds();
  ++revision_;
}

void Mesh::setFarIndices(std::vector<std::uint32_t> indices, float distance) {
  farIndices_ = std::move(indices);
  farDistance_ = distance;
  ++revision_;
}

void Mesh::append(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
  // The coarse list no longer covers the whole mesh.
  farIndices_.clear();
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  indices_.reserve(indices_.size() + indices.size());
  for (std::uint32_t i : indices) indices_.push_back(base + i);
  recalculateBounds();
  ++revision_;
}

void Mesh::recalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  glm::vec3 lo(std::numeric_limits<float>::max());
  glm::vec3 hi(std::numeric_limits<float>::lowest());
  for (const Vertex& v : vertices_) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds_ = Bounds::fromMinMax(lo, hi);
}

}  // namespace engine::render
