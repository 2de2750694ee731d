#pragma once
// The delegate types the game passes around: completion actions and property accessors.
#include <functional>

namespace Varnel::SimpleTween {

// A completion action: no arguments, no result.
using Callback = std::function<void()>;
// Reads an animated property.
template <typename T>
using Getter = std::function<T()>;
// Writes an animated property.
template <typename T>
using Setter = std::function<void(T)>;

}  // namespace Varnel::SimpleTween
