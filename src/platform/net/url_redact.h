#pragma once
// Addresses that carry a secret in their query (a service key) are logged with the secret masked.
#include <string>
#include <string_view>

namespace engine::net {

inline constexpr std::string_view kRedactedValue = "***";

// `url` with the value of every query parameter named `name` replaced by `mask`; the rest of the
// address, other parameters and any fragment stay as they were.
[[nodiscard]] std::string redactQueryValue(std::string_view url, std::string_view name,
                                           std::string_view mask = kRedactedValue);

}  // namespace engine::net
