#include "platform/net/url_redact.h"

namespace engine::net {

std::string redactQueryValue(std::string_view url, std::string_view name, std::string_view mask) {
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos || name.empty()) return std::string(url);
  const std::size_t fragment = url.find('#', query);
  const std::size_t queryEnd = fragment == std::string_view::npos ? url.size() : fragment;

  std::string out(url.substr(0, query + 1));
  std::size_t at = query + 1;
  while (at <= queryEnd) {
    std::size_t end = url.find('&', at);
    if (end == std::string_view::npos || end > queryEnd) end = queryEnd;
    const std::string_view pair = url.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    if (key == name) {
      out.append(key).append("=").append(mask);
    } else {
      out.append(pair);
    }
    if (end == queryEnd) break;
    out.push_back('&');
    at = end + 1;
  }
  out.append(url.substr(queryEnd));
  return out;
}

}  // namespace engine::net
