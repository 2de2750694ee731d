/*
 * Cuts the host out of an address by text alone, with no lookup, and uses it to spot placeholder
 * addresses.
 */
#include "platform/net/service_address.h"

#include <algorithm>
#include <cctype>

namespace engine::net {

std::string hostOf(std::string_view url) {
  std::size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  std::string authority(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  // User details go before the port is cut, since they may hold a colon: u:p@Host.:80 becomes
  // Host.:80, then Host., and finally host.
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') return {};
  if (const auto colon = authority.find(':'); colon != std::string::npos) authority.erase(colon);
  std::transform(authority.begin(), authority.end(), authority.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (!authority.empty() && authority.back() == '.') authority.pop_back();
  return authority;
}

bool isPlaceholderAddress(std::string_view url) {
  const std::string name = hostOf(url);
  constexpr std::string_view kReserved = "invalid";
  // The dot check accepts api.invalid but not notinvalid.
  return name == kReserved || (name.size() > kReserved.size() && name.ends_with(kReserved) &&
                               name[name.size() - kReserved.size() - 1] == '.');
}

}  // namespace engine::net
