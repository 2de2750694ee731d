#pragma once
// The gift-code records: the check's request body and reply, and the service's gift-pack record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/net/json_record.h"

namespace Ambervale::Scripts::Utility {

// The reply of the code check; also what a failed check yields.
struct RtnResult {
  static constexpr std::string_view STATUS_OK = "0";
  static constexpr std::string_view STATUS_ERROR_404 = "404";
  static constexpr std::string_view default_status = STATUS_ERROR_404;
  static constexpr std::string_view default_message = "服务君休息片刻";

  std::optional<std::string> status;   // "0" means the code was accepted
  std::optional<std::string> message;  // shown to the player in every case

  // The result of a request that failed.
  static RtnResult Failed() {
    return RtnResult{std::string(default_status), std::string(default_message)};
  }

  static constexpr auto jsonFields() {
    using engine::net::jsonField;
    return std::make_tuple(jsonField("status", &RtnResult::status),
                           jsonField("message", &RtnResult::message));
  }
};

// The code-check request body.
struct ExchangeReqParam {
  std::optional<std::string> name;  // the channel's gift pack; empty when it has none
  std::optional<std::string> code;  // as typed, trimmed

  static constexpr auto jsonFields() {
    using engine::net::jsonField;
    return std::make_tuple(jsonField("name", &ExchangeReqParam::name),
                           jsonField("code", &ExchangeReqParam::code));
  }
};

// The service's own gift-pack record; the game neither sends nor receives it.
struct GiftPack {
  struct Code {
    std::int32_t index = 0;
    std::optional<std::string> key;
    bool bUsed = false;

    static constexpr auto jsonFields() {
      using engine::net::jsonField;
      return std::make_tuple(jsonField("index", &Code::index), jsonField("key", &Code::key),
                             jsonField("bUsed", &Code::bUsed));
    }
  };

  std::optional<std::string> name;
  std::optional<std::string> code;
  std::optional<std::string> description;
  std::optional<std::string> gameName;
  std::optional<std::string> marketName;
  std::optional<std::string> useway;
  std::optional<std::string> beginTime;
  std::optional<std::string> endTime;
  std::int32_t amount = 0;

  static constexpr auto jsonFields() {
    using engine::net::jsonField;
    return std::make_tuple(
        jsonField("name", &GiftPack::name), jsonField("code", &GiftPack::code),
        jsonField("description", &GiftPack::description),
        jsonField("gameName", &GiftPack::gameName), jsonField("marketName", &GiftPack::marketName),
        jsonField("useway", &GiftPack::useway), jsonField("beginTime", &GiftPack::beginTime),
        jsonField("endTime", &GiftPack::endTime), jsonField("amount", &GiftPack::amount));
  }
};

}  // namespace Ambervale::Scripts::Utility
