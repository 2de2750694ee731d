// The game manager's gift-code commands: open the screen, check the typed code, send it to the
// user service of the player's region, and add the lives of an accepted code when the reply comes.
#include <string>
#include <string_view>

#include "game/game_manager.h"
#include "host/my_debug.h"
#include "online/exchange_records.h"
#include "online/gift_code.h"
#include "online/web.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/net/json_record.h"
#include "platform/net/reachability.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/text.h"
#include "rules/constants.h"
#include "rules/saturating.h"
#include "rules/saved_keys.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"

namespace Varnel::Kestrune {
namespace {

using Ambervale::Scripts::Constants;
using Ambervale::Scripts::Net::Web;
using Ambervale::Scripts::Utility::ExchangeReqParam;
using Ambervale::Scripts::Utility::RtnResult;

// The label of the code entry, under the exchange screen.
constexpr std::string_view kCodeLabelPath = "Panel/Code/Text";
constexpr float kScreenTransition = 0.5f;
// A sent code covers the screen over a full second, longer than the other commands' 0.8 s.
constexpr float kSentCoverTime = 1.0f;
constexpr float kCloseCoverTime = 0.8f;

engine::ui::Text* codeLabel(MenuScreen* screen) {
  if (!screen) return nullptr;
  engine::Node* node = screen->node().find(kCodeLabelPath);
  return node ? node->getComponent<engine::ui::Text>() : nullptr;
}

}  // namespace

void GameManager::OnExchangePressed() {
  if (state_ != GameState::InMenus) return;
  MyDebug::print("OnExchangePressed");
  if (auto* label = codeLabel(exchangeMenu.get())) label->setText("");
  if (menuSystem) menuSystem->ShowScreen(exchangeMenu.get(), kScreenTransition, nullptr);
}

void GameManager::OnExchangeConfirmed() {
  if (state_ != GameState::InMenus) return;
  using Ambervale::Scripts::Utility::TrimBlanks;
  using Ambervale::Scripts::Utility::Utf16Length;
  const engine::ui::Text* label = codeLabel(exchangeMenu.get());
  const std::string code = TrimBlanks(label ? label->text() : std::string());
  MyDebug::print("Game Manager OnExchangeConfirmed , the code = " + code);
  if (code.empty()) {
    ShowInfo(std::string(Constants::exchange_code_empty));
    return;
  }
  const std::size_t length = Utf16Length(code);
  if (length < Ambervale::Scripts::Utility::kGiftCodeLength) {
    ShowInfo(std::string(Constants::exchange_code_short));
    return;
  }
  if (length > Ambervale::Scripts::Utility::kGiftCodeLength) {
    ShowInfo(std::string(Constants::exchange_code_long));
    return;
  }
  // Without a reachability probe the game cannot claim a network.
  const auto* reachability = scene().service<engine::net::Reachability>();
  if (!reachability || !reachability->reachable()) {
    ShowInfo(std::string(Constants::network_not_available));
    return;
  }

  // The routine belongs to this component, so its reply step never outlives it.
  startRoutine(Web::Instance().ValidateCode(GetExchangeReqParam(code), [this](const RtnResult& result) {
    ShowInfo(result.message.value_or(std::string()));
    if (result.status != RtnResult::STATUS_OK) return;
    engine::KeyValueStore* s = store();
    if (!s) return;
    const std::int32_t lives = AddToCount(Load(*s, SavedKeys::Life), Constants::gamepackcode_success_life);
    Save(*s, SavedKeys::Life, lives);
    MyDebug::print("current life = " + std::to_string(lives));
  }));

  // The reply is not waited for: the main menu comes back while the request is in flight.
  if (menuSystem) menuSystem->ExitAll(kScreenTransition, nullptr);
  engine::Handle<GameManager> self(this);
  ScreenFaderFadeIn(kSentCoverTime, [self] {
    if (self) self->OnEnterStateMenus();
  });
}

void GameManager::OnCloseExchangeMenu() {
  if (state_ != GameState::InMenus) return;
  if (menuSystem) menuSystem->ExitAll(kScreenTransition, nullptr);
  engine::Handle<GameManager> self(this);
  ScreenFaderFadeIn(kCloseCoverTime, [self] {
    if (self) self->OnEnterStateMenus();
  });
}

std::string GameManager::GetExchangeReqParam(const std::string& excode) {
  engine::KeyValueStore* s = store();
  const std::string market = s ? Load(*s, SavedKeys::Market) : std::string();
  MyDebug::print("GetExchangeReqParam market is " + market);
  ExchangeReqParam param;
  param.name = std::string(Ambervale::Scripts::Utility::GiftPackName(market));
  param.code = excode;
  return engine::net::writeJson(param);
}

}  // namespace Varnel::Kestrune
