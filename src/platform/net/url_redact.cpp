/*
 * Masks secrets in text in two ways: by parameter name within an address's query, or by searching
 * any text for the secret in its plain, JSON and percent-encoded spellings. Both return a new
 * string and leave their input alone.
 */
#include "platform/net/url_redact.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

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
    // An ampersand inside the fragment does not separate parameters.
    if (end == std::string_view::npos || end > queryEnd) end = queryEnd;
    const std::string_view pair = url.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    // Without an equals sign the whole pair is the key, so a bare matching name also comes out as
    // name=mask.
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
  // Adds the fragment with its #, or nothing when the query runs to the end.
  out.append(url.substr(queryEnd));
  return out;
}

namespace {

std::string percentEncoded(std::string_view text, bool upperCase) {
  const char* kHex = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15: a slash, 0x2F, becomes %2F or
    // %2f.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0f]);
    }
  }
  return out;
}

void replaceAll(std::string& text, std::string_view what, std::string_view mask) {
  // Searching resumes after the inserted mask, so a mask that contains the searched text cannot
  // loop forever. The searched text must not be empty.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + mask.size()))
    text.replace(at, what.size(), mask);
}

}  // namespace

std::string redactSecret(std::string_view text, std::string_view secret, std::string_view mask) {
  std::string out(text);
  if (secret.empty()) return out;
  const std::string json = nlohmann::json(std::string(secret)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // The substr drops the quotes dump puts around the string. Order matters for a secret such as
  // a%, encoded as a%25: masking the plain form first would leave the 25 behind.
  std::vector<std::string> forms = {std::string(secret), json.substr(1, json.size() - 2),
                                    percentEncoded(secret, true), percentEncoded(secret, false)};
  // The longest form first, so a shorter one never splits it.
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& form : forms)
    if (!form.empty()) replaceAll(out, form, mask);
  return out;
}

}  // namespace engine::net
