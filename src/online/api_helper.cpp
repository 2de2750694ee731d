/*
 * Turns the saved adcode into a zone, the zone into a base address, and adds a suffix for each
 * user request. Both tables are filled once in the constructor, while the adcode is read from the
 * store for each address, so a newly saved one takes effect at the next request. The location
 * lookup address is built separately and has redacted forms for logging.
 */
#include "online/api_helper.h"

#include <utility>

#include "host/my_debug.h"
#include "platform/net/url_redact.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace Ambervale::Scripts::Net {

ApiHelper::ApiHelper(NetConfig config, engine::KeyValueStore& store)
    : config_(std::move(config)), store_(store) {
  // emplace keeps the first entry, so a prefix listed under two zones belongs to the one added
  // earlier, in the order of the calls below.
  const auto add = [this](const auto& prefixes, Zone zone) {
    for (std::string_view prefix : prefixes) adcodes.emplace(std::string(prefix), zone);
  };
  add(NetConfig::east_adcodes, Zone::EAST);
  add(NetConfig::north_adcodes, Zone::NORTH);
  add(NetConfig::west_adcodes, Zone::WEST);
  add(NetConfig::south_adcodes, Zone::SOUTH);
  // The index into base_apis matches the zone's number from 0 to 3; OTHER has no address of its
  // own and shares the one for SOUTH.
  baseapis[Zone::EAST] = config_.base_apis[0];
  baseapis[Zone::NORTH] = config_.base_apis[1];
  baseapis[Zone::WEST] = config_.base_apis[2];
  baseapis[Zone::SOUTH] = config_.base_apis[3];
  baseapis[Zone::OTHER] = config_.base_apis[3];
}

ApiHelper::Zone ApiHelper::GetZone() const {
  const std::string adcode = Varnel::Kestrune::Load(store_, Varnel::Kestrune::SavedKeys::Adcode);
  MyDebug::print("current adcode is " + adcode);
  // The whole saved string must equal a listed prefix; a longer code that merely starts with one
  // is not found and falls to SOUTH.
  const auto found = adcodes.find(adcode);
  return found == adcodes.end() ? Zone::SOUTH : found->second;
}

std::string ApiHelper::GetGDMapUrl() const {
  std::string url = config_.GDMAP_BASE_URL + config_.GDMAP_IP_KEY;
  // With no address configured, the request ends after the key.
  if (!config_.GDMAP_IP.empty()) url += config_.GDMAP_IP;
  return url;
}

std::string ApiHelper::RedactedGDMapUrl() const {
  // Two passes: the first masks the value of the "key" parameter, the second the configured key
  // wherever else it appears in the text.
  return Redact(engine::net::redactQueryValue(GetGDMapUrl(), "key"));
}

std::string ApiHelper::Redact(std::string_view text) const {
  return engine::net::redactSecret(text, config_.GDMAP_IP_KEY);
}

std::string ApiHelper::GetBaseUrl() const {
  const auto found = baseapis.find(GetZone());
  // The constructor gives every zone an entry, so the fallback matters only if a zone is added
  // without one.
  return found == baseapis.end() ? config_.base_apis[3] : found->second;
}

std::string ApiHelper::GetUserUrl() const {
  return GetBaseUrl() + std::string(NetConfig::SUFFIX_GET_USER);
}
std::string ApiHelper::GetNewUserUrl() const {
  return GetBaseUrl() + std::string(NetConfig::SUFFIX_NEW_USER);
}
std::string ApiHelper::GetUpdateUserUrl() const {
  return GetBaseUrl() + std::string(NetConfig::SUFFIX_UPDATE_USER);
}
std::string ApiHelper::GetDeleteUserUrl() const {
  return GetBaseUrl() + std::string(NetConfig::SUFFIX_DELETE_USER);
}
std::string ApiHelper::GetValidateCodeUrl() const {
  return GetBaseUrl() + std::string(NetConfig::SUFFIX_VALIDATE_CODE);
}

std::string_view zoneName(ApiHelper::Zone zone) {
  switch (zone) {
    case ApiHelper::Zone::EAST: return "EAST";
    case ApiHelper::Zone::NORTH: return "NORTH";
    case ApiHelper::Zone::WEST: return "WEST";
    case ApiHelper::Zone::SOUTH: return "SOUTH";
    case ApiHelper::Zone::OTHER: return "OTHER";
  }
  // Reached only by a number cast to Zone that matches none of its names.
  return "?";
}

}  // namespace Ambervale::Scripts::Net
