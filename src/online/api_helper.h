#pragma once
// Routes every user-service request to the regional deployment of the player's province, which the
// last location lookup saved as "adcode", and builds the full request addresses.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "online/net_config.h"

namespace engine {
class KeyValueStore;
}

namespace Ambervale::Scripts::Net {

class ApiHelper {
 public:
  enum class Zone : std::int32_t { EAST = 0, NORTH = 1, WEST = 2, SOUTH = 3, OTHER = 4 };

  // `store` holds the saved prefix and must outlive the helper.
  ApiHelper(NetConfig config, engine::KeyValueStore& store);

  // The zone of the saved prefix, looked up afresh on every call; unknown or empty gives SOUTH.
  [[nodiscard]] Zone GetZone() const;
  // The lookup address with its key: never log it as it stands (see RedactedGDMapUrl).
  [[nodiscard]] std::string GetGDMapUrl() const;
  // The lookup address with the key shown as "***", for the log.
  [[nodiscard]] std::string RedactedGDMapUrl() const;
  // `text` with every occurrence of the lookup key replaced by "***".
  [[nodiscard]] std::string Redact(std::string_view text) const;

  [[nodiscard]] std::string GetUserUrl() const;
  [[nodiscard]] std::string GetNewUserUrl() const;
  [[nodiscard]] std::string GetUpdateUserUrl() const;
  [[nodiscard]] std::string GetDeleteUserUrl() const;
  [[nodiscard]] std::string GetValidateCodeUrl() const;

  [[nodiscard]] const NetConfig& config() const { return config_; }

 private:
  [[nodiscard]] std::string GetBaseUrl() const;

  NetConfig config_;
  engine::KeyValueStore& store_;
  std::unordered_map<std::string, Zone> adcodes;
  std::map<Zone, std::string> baseapis;
};

[[nodiscard]] std::string_view zoneName(ApiHelper::Zone zone);

}  // namespace Ambervale::Scripts::Net
