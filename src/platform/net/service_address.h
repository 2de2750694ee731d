#pragma once
// What an address says before any request is made with it.
#include <string>
#include <string_view>

namespace engine::net {

// The host of an absolute address, lower case and without a trailing dot; empty for a literal IPv6
// address, which is never a name.
[[nodiscard]] std::string hostOf(std::string_view url);

// A host under the reserved top-level name "invalid" can never resolve, so asking the resolver
// (and the network behind it) is pointless: such an address is a placeholder for a service that
// was never configured.
[[nodiscard]] bool isPlaceholderAddress(std::string_view url);

}  // namespace engine::net
