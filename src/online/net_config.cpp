/*
 * Turns the [services] settings into the addresses and key the web client uses. Each address
 * passes a scheme check first and is swapped for its built-in default if it fails; the four base
 * addresses then get a closing slash where it is absent. A wrong ending of the lookup address or
 * an odd key only raises a warning, so the caller still receives a full configuration.
 */
#include "online/net_config.h"

#include "platform/core/log.h"
#include "platform/net/url_redact.h"

namespace Ambervale::Scripts::Net {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A host must follow the scheme: "https://" alone names nothing.
bool isWebAddress(std::string_view url) {
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
    if (startsWith(url, scheme)) return url.size() > scheme.size() && url[scheme.size()] != '/';
  }
  return false;
}

// `secret` is the lookup key: a mistyped address may hold it, and the warning must not show it.
std::string address(std::string_view setting, const std::string& value, const std::string& placeholder,
                    std::string_view secret = {}) {
  if (isWebAddress(value)) return value;
  // Two masks are applied: one for the "key" query value, then one for the secret itself, which
  // may stand elsewhere in the text.
  engine::log::warn("settings [services] {} = \"{}\" is not an http or https address; using \"{}\"",
                    setting, engine::net::redactSecret(engine::net::redactQueryValue(value, "key"), secret),
                    placeholder);
  return placeholder;
}

std::string baseAddress(std::string_view setting, const std::string& value,
                        const std::string& placeholder) {
  std::string base = address(setting, value, placeholder);
  // Service paths such as "v1/newuser/" begin without a slash, so the base has to supply it.
  if (!endsWith(base, "/")) {
    engine::log::warn("settings [services] {} should end with \"/\"; using \"{}/\"", setting, base);
    base += '/';
  }
  return base;
}

bool isServiceKey(std::string_view key) {
  if (key.size() != 32) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

NetConfig NetConfig::FromSettings(const engine::Settings::Services& services) {
  // A default-constructed Services holds the built-in addresses.
  const engine::Settings::Services placeholders;
  NetConfig config;
  config.GDMAP_BASE_URL =
      address("ip_location_url", services.ipLocationUrl, placeholders.ipLocationUrl, services.ipLocationKey);
  // Tested on the address actually chosen, which may be the placeholder.
  if (!endsWith(config.GDMAP_BASE_URL, "key=")) {
    engine::log::warn("settings [services] ip_location_url should end with its query key "
                      "\"key=\"; the lookup key is appended to it as it stands");
  }
  config.GDMAP_IP_KEY = services.ipLocationKey;
  // Says what is wrong with the key without showing any of it.
  if (!isServiceKey(config.GDMAP_IP_KEY)) {
    engine::log::warn("settings [services] ip_location_key is not 32 lowercase hexadecimal "
                      "characters; the lookup service may refuse it");
  }
  // The order must match the one declared for base_apis, since the array itself carries no names.
  config.base_apis = {baseAddress("east", services.east, placeholders.east),
                      baseAddress("north", services.north, placeholders.north),
                      baseAddress("west", services.west, placeholders.west),
                      baseAddress("south", services.south, placeholders.south)};
  return config;
}

}  // namespace Ambervale::Scripts::Net
