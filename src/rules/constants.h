#pragma once
// The game's fixed tuning values and texts. Header-only, so the bridge classes can name the saved
// keys without linking the game flow.
#include <cstdint>
#include <string_view>

namespace Ambervale::Scripts {

struct Constants {
  // Saved-key names.
  static constexpr std::string_view USER_ID = "_id";
  static constexpr std::string_view LIFE = "life";
  static constexpr std::string_view CRYSTAL = "goldCount";
  static constexpr std::string_view MARKET = "market";
  static constexpr std::string_view ADCODE = "adcode";
  static constexpr std::string_view GAME_TIMES = "game_times";

  // Gift-pack names by channel.
  static constexpr std::string_view gamepackname_oppo = "oppo_lumo_newuser";
  static constexpr std::string_view gamepackname_huawei = "huawei_lumo_newuser";
  static constexpr std::string_view gamepackname_4399 = "4399_lumo_newuser";
  static constexpr std::string_view gamepackname_telecom = "telecom_lumo_newuser";
  static constexpr std::string_view gamepackname_unicom = "unicom_lumo_newuser";
  static constexpr std::string_view gamepackname_xiaomi = "xiaomi_lumo_newuser";
  static constexpr std::string_view gamepackname_vivo = "vivo_lumo_newuser";
  static constexpr std::string_view gamepackname_coolpad = "coolpad_lumo_newuser";
  static constexpr std::string_view gamepackname_aliyun = "aliyun_lumo_newuser";
  static constexpr std::string_view gamepackname_uc = "uc_lumo_newuser";
  static constexpr std::string_view gamepackname_qihoo = "qihoo_lumo_newuser";
  static constexpr std::string_view gamepackname_tencent = "tencent_lumo_newuser";
  static constexpr std::string_view gamepackname_baidu = "baidu_lumo_newuser";
  static constexpr std::string_view gamepackname_lenovo = "lenovo_lumo_newuser";
  static constexpr std::string_view gamepackname_yyh = "yyh_lumo_newuser";
  static constexpr std::string_view gamepackname_dangle = "dangle_lumo_newuser";

  // Gift-code texts and rewards.
  static constexpr std::string_view exchange_code_empty = "礼包码不能为空";
  static constexpr std::string_view exchange_code_short = "礼包码位数小于6位";
  static constexpr std::string_view exchange_code_long = "礼包码多于6位";
  static constexpr std::string_view exchange_success = "恭喜，兑换成功";
  static constexpr std::string_view exchange_failed = "很遗憾兑换失败";
  static constexpr std::string_view network_not_available = "当前网络不可用";
  static constexpr std::string_view some_error = "服务君休息片刻";
  static constexpr std::int32_t gamepackcode_success_life_oppo = 2;
  static constexpr std::int32_t gamepackcode_success_life = 6;

  // The continue screen's texts.
  static constexpr std::string_view ContinueTitle = "继续游戏?";
  static constexpr std::string_view ContinueDesc1 = "继续游戏需要消耗";
  static constexpr std::string_view ContinueDesc2 = "当前剩余";
  static constexpr std::string_view ContinueDesc3 = "  当前游戏剩余";
  static constexpr std::string_view ContinueDescSuffix = "个元宝";
  static constexpr std::string_view ContinueYes = "是";

  // Lives.
  static constexpr std::int32_t relife_init = 3;  // lives of a new player
  static constexpr std::int32_t relife_cost = 1;  // lives one continue costs
  // Shown when a video completes; it states the two lives that adds.
  static constexpr std::string_view video_rewarded = "视频观看完成，奖励2个元宝";

  // Interstitial pacing, in finished runs.
  static constexpr std::int32_t ad_init = 0;
  static constexpr std::int32_t ad_init_huawei = 0;
  static constexpr std::int32_t every_ad_appear = 3;
};

}  // namespace Ambervale::Scripts
