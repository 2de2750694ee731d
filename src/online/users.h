#pragma once
// The player's identity as the host reports it. Each report starts a fresh location lookup (which
// reroutes the user service) and, until the service has given the player an id, a registration.
#include <string>
#include <string_view>

#include "online/user_records.h"
#include "platform/core/component.h"

class Users : public engine::ComponentOf<Users> {
 public:
  using User = UserRecord;
  using Location = UserLocation;

  // The player's record: empty until the host's first report, replaced by each one.
  User user;

  // The host's message with the user record as JSON text. Text that is not a JSON object is
  // dropped: `user` stays as it was and no lookup starts.
  void GetUserInfoFromClient(const std::string& json);

  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] std::string_view typeName() const override { return "Users"; }

 private:
  void OnLocation(const Location& location);
  void SaveUser(const std::string& json);
  void OnUserId(const std::string& id);
};
