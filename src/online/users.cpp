/*
 * Carries the host's user report through lookup and registration as a chain of callbacks: parse
 * the record, look up the location, then register if no id is stored. The routines run on this
 * component, and `user` is the state the steps share.
 */
#include "online/users.h"

#include "host/my_debug.h"
#include "online/web.h"
#include "platform/core/scene.h"
#include "platform/net/json_record.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace {
using Ambervale::Scripts::Net::Web;
using Varnel::Kestrune::SavedKeys;
}  // namespace

void Users::GetUserInfoFromClient(const std::string& json) {
  MyDebug::print("GetUserInfoFromClient json string = " + Web::Instance().Redact(json));
  auto read = engine::net::readJson<User>(json);
  if (!read) {
    MyDebug::print("GetUserInfoFromClient json is not a JSON object; ignored");
    return;
  }
  user = std::move(*read);
  MyDebug::print("GetUserInfoFromClient current userid = " + user.userId.value_or(""));
  startRoutine(Web::Instance().GetLocation([this](const Location& location) { OnLocation(location); }));
}

void Users::OnLocation(const Location& location) {
  // Must precede writeJson, because the registration body nests the location.
  user.location = location;
  auto* store = scene().service<engine::KeyValueStore>();
  // Without a store the id reads as empty, so the registration is sent.
  const std::string id = store ? Varnel::Kestrune::Load(*store, SavedKeys::UserId) : std::string();
  MyDebug::print(" GetUserInfoFromClient _id is:" + id);
  if (!id.empty()) {
    MyDebug::print("_id exists, dont need to save again");
    return;
  }
  const std::string ujson = engine::net::writeJson(user);
  MyDebug::print("ujson = " + Web::Instance().Redact(ujson));
  SaveUser(ujson);
}

void Users::SaveUser(const std::string& json) {
  startRoutine(Web::Instance().SaveUser(json, [this](const std::string& id) { OnUserId(id); }));
}

void Users::OnUserId(const std::string& id) {
  MyDebug::print("the _id is : " + Web::Instance().Redact(id));
  if (auto* store = scene().service<engine::KeyValueStore>()) {
    // The reply text is stored whole as the id. A failed request delivers an empty one, which
    // OnLocation takes as not yet registered.
    Varnel::Kestrune::Save(*store, SavedKeys::UserId, id);
  }
}

const engine::MethodTable& Users::methods() const {
  static const engine::MethodTable table = engine::MethodTable::of<Users>(
      {{"GetUserInfoFromClient", &Users::GetUserInfoFromClient}}, &Component::methods());
  return table;
}
