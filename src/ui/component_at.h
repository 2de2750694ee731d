#pragma once
// The screens look up their parts by path under their own node once, at creation.
#include "platform/core/node.h"
#include "platform/core/object.h"

namespace Varnel::Kestrune {

// The component T on the node at `path` below `root`; empty when either is missing.
template <typename T>
engine::Handle<T> componentAt(engine::Node& root, const char* path) {
  engine::Node* n = root.find(path);
  return engine::Handle<T>(n ? n->getComponent<T>() : nullptr);
}

}  // namespace Varnel::Kestrune
