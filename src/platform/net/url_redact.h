#pragma once
// Addresses and texts that carry a secret (a service key) are logged with the secret masked.
#include <string>
#include <string_view>

namespace engine::net {

inline constexpr std::string_view kRedactedValue = "***";

// `url` with the value of every query parameter named `name` replaced by `mask`; the rest of the
// address, other parameters and any fragment stay as they were.
[[nodiscard]] std::string redactQueryValue(std::string_view url, std::string_view name,
                                           std::string_view mask = kRedactedValue);

// `text` with every occurrence of `secret` replaced by `mask`: as written, as a JSON string holds
// it and as an address encodes it, since a reply may quote the request in any of these forms.
[[nodiscard]] std::string redactSecret(std::string_view text, std::string_view secret,
                                       std::string_view mask = kRedactedValue);

}  // namespace engine::net
