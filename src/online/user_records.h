#pragma once
// The records the user service and the IP-location service exchange with the game. `Users` names
// them Users::User and Users::Location; they live apart so the web client needs no component.
#include <optional>
#include <string>
#include <tuple>

#include "platform/net/json_record.h"

// The IP-location reply, also nested in the registration body. Only `adcode` is interpreted.
struct UserLocation {
  std::optional<std::string> status;
  std::optional<std::string> info;
  std::optional<std::string> infocode;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> adcode;     // six-digit administrative-division code
  std::optional<std::string> rectangle;  // "lon,lat;lon,lat"

  // Where the game places a player whose lookup failed.
  static UserLocation Fallback();

  static constexpr auto jsonFields() {
    using engine::net::jsonField;
    return std::make_tuple(jsonField("status", &UserLocation::status),
                           jsonField("info", &UserLocation::info),
                           jsonField("infocode", &UserLocation::infocode),
                           jsonField("province", &UserLocation::province),
                           jsonField("city", &UserLocation::city),
                           jsonField("adcode", &UserLocation::adcode),
                           jsonField("rectangle", &UserLocation::rectangle));
  }
};

// The host's user message and the registration body.
struct UserRecord {
  std::optional<std::string> userId;
  std::optional<std::string> userName;
  std::optional<std::string> email;
  std::optional<std::string> mobile;
  std::optional<std::string> market;
  UserLocation location;

  static constexpr auto jsonFields() {
    using engine::net::jsonField;
    return std::make_tuple(jsonField("userId", &UserRecord::userId),
                           jsonField("userName", &UserRecord::userName),
                           jsonField("email", &UserRecord::email),
                           jsonField("mobile", &UserRecord::mobile),
                           jsonField("market", &UserRecord::market),
                           jsonField("location", &UserRecord::location));
  }
};

inline UserLocation UserLocation::Fallback() {
  UserLocation fallback;
  fallback.status = "1";
  fallback.info = "OK";
  fallback.infocode = "10000";
  fallback.province = "北京市";
  fallback.city = "北京市";
  fallback.adcode = "110000";
  fallback.rectangle = "116.0119343,39.66127144;116.7829835,40.2164962";
  return fallback;
}
