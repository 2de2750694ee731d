#pragma once
// The delegate types the game passes around: completion actions and property accessors. They are
// the engine's delegates (platform/core/delegate.h): starting a tween, with its setter and its
// completion action, allocates nothing once the block pool has warmed up.
#include "platform/core/delegate.h"

namespace Varnel::SimpleTween {

using engine::Delegate;

// A completion action: no arguments, no result.
using Callback = Delegate<void()>;
// Reads an animated property.
template <typename T>
using Getter = Delegate<T()>;
// Writes an animated property.
template <typename T>
using Setter = Delegate<void(T)>;

}  // namespace Varnel::SimpleTween
