#pragma once
// Where the game's web services live: the IP-location endpoint with its key, the four regional
// deployments of the user service, the province prefixes each deployment serves, and the paths.
// The addresses and the key come from the settings; the key is a secret and is never logged.
#include <array>
#include <string>
#include <string_view>

#include "platform/config/settings.h"

namespace Ambervale::Scripts::Net {

struct NetConfig {
  // The lookup address, ending in the query key "key=", and the lookup key appended to it.
  std::string GDMAP_BASE_URL;
  std::string GDMAP_IP_KEY;
  std::string GDMAP_IP;  // appended after the key when not empty; nothing sets it
  // East, north, west and south deployments, each ending in "/".
  std::array<std::string, 4> base_apis;

  static constexpr std::array<std::string_view, 8> east_adcodes = {"31", "32", "33", "34",
                                                                   "35", "36", "37", "71"};
  static constexpr std::array<std::string_view, 8> north_adcodes = {"11", "12", "13", "14",
                                                                    "15", "21", "22", "23"};
  static constexpr std::array<std::string_view, 10> west_adcodes = {
      "50", "51", "52", "53", "54", "61", "62", "63", "64", "65"};
  static constexpr std::array<std::string_view, 6> south_adcodes = {"41", "42", "43",
                                                                    "44", "45", "46"};

  static constexpr std::string_view SUFFIX_GET_USER = "v1/getuser/";
  static constexpr std::string_view SUFFIX_NEW_USER = "v1/newuser/";
  static constexpr std::string_view SUFFIX_UPDATE_USER = "v1/updateuser/";
  static constexpr std::string_view SUFFIX_DELETE_USER = "v1/deleteuser/";
  static constexpr std::string_view SUFFIX_VALIDATE_CODE = "v1/validatecode/";

  // The values of the [services] settings. An address that is not an http or https URL is
  // replaced by the built-in placeholder (with a warning naming the setting), a base address
  // without its final "/" gets one; the key is taken as given.
  static NetConfig FromSettings(const engine::Settings::Services& services);
};

}  // namespace Ambervale::Scripts::Net
