#pragma once
// Holds the distribution channel the host announces (its message "setMarket") and saves it, so
// the channel lasts across launches. Readers of the channel read the saved key.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"

class Markets final : public engine::ComponentOf<Markets> {
 public:
  static constexpr std::string_view SDK_HUAWEI = "huawei";
  static constexpr std::string_view SDK_OPPO = "oppo";
  static constexpr std::string_view SDK_XIAOMI = "xiaomi";
  static constexpr std::string_view SDK_UC = "uc";
  static constexpr std::string_view SDK_VIVO = "vivo";
  static constexpr std::string_view SDK_QIHOO = "qihoo";
  static constexpr std::string_view SDK_4399 = "4399";
  static constexpr std::string_view SDK_TELECOM = "telecom";
  static constexpr std::string_view SDK_UNICOM = "unicom";
  static constexpr std::string_view SDK_MOBILE = "mobile";
  static constexpr std::string_view SDK_TENCENT = "tencent";
  static constexpr std::string_view SDK_BAIDU = "baidu";
  static constexpr std::string_view SDK_ALIYUN = "aliyun";
  static constexpr std::string_view SDK_AORAYYH = "aorayyh";
  static constexpr std::string_view SDK_LENOVO = "lenovo";
  static constexpr std::string_view SDK_YYH = "yyh";
  static constexpr std::string_view SDK_MEIZU = "meizu";
  static constexpr std::string_view SDK_COOLPAD = "coolpad";
  static constexpr std::string_view SDK_DANGLE = "dangle";

  // The channel the host announced; empty until it does.
  std::optional<std::string> market;

  // The host's message.
  void setMarket(const std::string& marketName);
  [[nodiscard]] const std::optional<std::string>& getMarket() const { return market; }
  [[nodiscard]] bool useCustomExit() const { return market == SDK_OPPO; }

  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] std::string_view typeName() const override { return "Markets"; }
};
