/*
 * Keeps shader values by name in a flat list that lookups scan from the front. Floats and vectors
 * share one vec4 slot per name, so a read returns the last write of either kind, and a missing
 * name gives the caller's fallback. The bend function stands apart and uses none of that state.
 */
#include "platform/render/shader_globals.h"

#include <cmath>

namespace engine::render {

const ShaderGlobals::Entry* ShaderGlobals::find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

ShaderGlobals::Entry& ShaderGlobals::findOrAdd(std::string_view name) {
  for (Entry& e : entries_)
    if (e.name == name) return e;
  // Growing the list may move its entries, so no pointer or reference from an earlier lookup may
  // be held across this.
  return entries_.emplace_back(Entry{std::string(name), glm::vec4(0.0f)});
}

void ShaderGlobals::setFloat(std::string_view name, float value) {
  findOrAdd(name).value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
  ++revision_;
}

void ShaderGlobals::setVector(std::string_view name, const glm::vec4& value) {
  findOrAdd(name).value = value;
  ++revision_;
}

float ShaderGlobals::getFloat(std::string_view name, float fallback) const {
  const Entry* e = find(name);
  return e ? e->value.x : fallback;
}

glm::vec4 ShaderGlobals::getVector(std::string_view name, const glm::vec4& fallback) const {
  const Entry* e = find(name);
  return e ? e->value : fallback;
}

glm::vec3 tunnelBend(float bend, float bendFreq, float zOffset, float z) {
  const float t = bendFreq * 0.01f * (zOffset + z);
  const float s1 = std::sin(t), s2 = std::sin(1.77f * t), s3 = std::sin(0.57f * t), s4 = std::sin(0.31f * t);
  // Where zOffset + z is 0 every sine is 0, so x is 1 and y is 0: the result there is (bend, 0,
  // 0), not zero.
  const float x = ((s3 * (s1 * s2) + 1.0f) - s1 * s3) + s4;
  const float y = s2 * s3 - s1 * s4;
  return {bend * x, bend * y, 0.0f};
}

}  // namespace engine::render
