#include "scene/ui_content.h"

#include <array>
#include <string>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "scene/ui_kit.h"
#include "scene/ui_textures.h"
#include "ui/hud.h"
#include "ui/info_popup.h"
#include "ui/main_menu_anim.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"
#include "ui/run_end_screens.h"

namespace scene {
namespace {

using engine::Node;
using engine::Scene;
using engine::ui::TextAlign;
using ui::ButtonStyle;
namespace palette = ui::palette;
namespace size = ui::size;

constexpr std::string_view kGame = "GameManager";
constexpr std::string_view kShop = "ShopMenu";
constexpr glm::vec2 kCentre{0.5f, 0.5f};

// One line of text centred at `y` in its parent.
engine::ui::Text* line(Scene& scene, Node* parent, std::string name, std::string_view text, int fontSize, float y,
                       glm::vec4 color = palette::kText, float width = 560.0f) {
  Node* n = ui::placed(scene, parent, std::move(name), kCentre, {width, static_cast<float>(fontSize) * 1.6f}, {0.0f, y});
  auto* t = n->addComponent<engine::ui::Text>();
  t->setText(text);
  t->fontSize = fontSize;
  t->color = color;
  t->raycastTarget = false;
  t->shadowColor = palette::kShadow;
  return t;
}

void setLabelSize(engine::ui::Button* b, int fontSize) {
  b->node().find("Text")->getComponent<engine::ui::Text>()->fontSize = fontSize;
}

Node* card(Scene& scene, Node* parent, std::string name, glm::vec2 sizeOf) {
  Node* n = ui::placed(scene, parent, std::move(name), kCentre, sizeOf);
  ui::panelImage(*n);
  return n;
}

Varnel::Kestrune::MenuScreen* addScreen(Node& n, const std::function<Varnel::Kestrune::MenuScreen*(Node&)>& hook) {
  return hook ? hook(n) : n.addComponent<Varnel::Kestrune::MenuScreen>();
}

// --- screens -------------------------------------------------------------------------------------

void buildMainMenu(Scene& scene, Node* canvas) {
  Node* root = ui::screenRoot(scene, canvas, "MainMenu", false);
  root->getComponent<engine::ui::Image>()->raycastTarget = false;  // the tunnel shows through
  auto* screen = root->addComponent<Varnel::Kestrune::MenuScreen>();
  Node* panel = ui::stretched(scene, root, "Panel");

  line(scene, panel, "Title", "KESTRUNE", 92, 450.0f, {0.82f, 0.96f, 1.0f, 1.0f}, 680.0f)->bold = true;
  line(scene, panel, "Subtitle", "隧道飞球 · 无尽穿梭", size::kBody, 370.0f, palette::kTextDim);

  // Starts large in the middle; the intro shrinks it into place.
  Node* logo = ui::placed(scene, panel, "LogoImage", kCentre, {600.0f, 375.0f}, {0.0f, 40.0f});
  ui::image(*logo, ui::logoRingTexture());

  auto* start = ui::button(scene, panel, "StartButton", "开始游戏", ButtonStyle::Primary, kCentre, {440, 120}, {0, -90},
                           kGame, "OnStartGamePressed");
  auto* exit = ui::button(scene, panel, "ExitButton", "退出游戏", ButtonStyle::Quiet, kCentre, {440, 100}, {0, -230},
                          kGame, "ExitGame");
  // The intro fades these in.
  start->node().addComponent<engine::ui::UIGroup>()->alpha = 0.0f;
  exit->node().addComponent<engine::ui::UIGroup>()->alpha = 0.0f;
  ui::button(scene, panel, "MoreGamesButton", "更多游戏", ButtonStyle::Link, kCentre, {300, 70}, {0, -345}, kGame,
             "MoreGame");

  ui::button(scene, panel, "ShopButton", "商店", ButtonStyle::Accent, {0, 1}, {190, 80}, {125, -75}, kGame, "OnGoShop");
  ui::button(scene, panel, "GiftButton", "礼包码", ButtonStyle::Accent, {1, 1}, {190, 80}, {-125, -75}, kGame,
             "OnExchangePressed");

  ui::button(scene, panel, "PrivacyButton", "隐私政策", ButtonStyle::Link, {0.5f, 0}, {200, 60}, {-220, 60}, kGame,
             "OpenPrivacy");
  ui::button(scene, panel, "AgreementButton", "用户协议", ButtonStyle::Link, {0.5f, 0}, {200, 60}, {0, 60}, kGame,
             "OpenAgreement");
  ui::button(scene, panel, "AgeNoticeButton", "适龄提示", ButtonStyle::Link, {0.5f, 0}, {200, 60}, {220, 60}, kGame,
             "OpenWarnAge");

  screen->defaultUIItem = &start->node();
  root->addComponent<MainMenuAnim>();
}

void buildPauseMenu(Scene& scene, Node* canvas) {
  Node* root = ui::screenRoot(scene, canvas, "PauseMenu", true);
  auto* screen = root->addComponent<Varnel::Kestrune::MenuScreen>();
  Node* panel = card(scene, root, "Panel", {560, 470});
  line(scene, panel, "Title", "游戏暂停", size::kTitle, 140.0f)->bold = true;
  line(scene, panel, "Hint", "休息一下，准备好就继续吧", 32, 40.0f, palette::kTextDim);
  auto* resume = ui::button(scene, panel, "ResumeButton", "继续游戏", ButtonStyle::Primary, kCentre, {400, 112},
                            {0, -115}, kGame, "ResumeGame");
  screen->defaultUIItem = &resume->node();
}

void buildContinueMenu(Scene& scene, Node* canvas) {
  Node* root = ui::screenRoot(scene, canvas, "ContinueMenu", true);
  Node* panel = card(scene, root, "Panel", {600, 720});
  Node* normal = ui::stretched(scene, panel, "NormalScreen");
  normal->addComponent<engine::ui::UIGroup>();
  line(scene, normal, "Title", "继续游戏?", size::kTitle, 262.0f)->bold = true;
  line(scene, normal, "Desc1", "", size::kBody, 150.0f);
  line(scene, normal, "Desc2", "", size::kBody, 86.0f, palette::kGold);
  line(scene, normal, "Desc3", "", size::kBody, 22.0f, palette::kTextDim);
  auto* confirm = ui::button(scene, panel, "Confirm", "继续", ButtonStyle::Primary, kCentre, {420, 108}, {0, -70}, kGame,
                             "OnContinueGame");
  auto* video = ui::button(scene, panel, "VideoButton", "看视频免费继续", ButtonStyle::Accent, kCentre, {420, 92},
                           {0, -185}, kGame, "ShowRewardVideo");
  setLabelSize(video, size::kBody);
  ui::button(scene, panel, "GiveUpButton", "放弃", ButtonStyle::Quiet, kCentre, {260, 76}, {0, -290}, kGame,
             "OnDontContinueGame");
  // Added last: its creation step finds the children above.
  auto* screen = root->addComponent<Varnel::Kestrune::ContinueMenu>();
  screen->defaultUIItem = &confirm->node();
}

void buildRestartMenu(Scene& scene, Node* canvas) {
  Node* root = ui::screenRoot(scene, canvas, "RestartMenu", true);
  Node* panel = card(scene, root, "Panel", {600, 780});
  line(scene, panel, "Heading", "本局结束", size::kHeading, 320.0f, palette::kTextDim)->bold = true;

  Node* normal = ui::stretched(scene, panel, "NormalScreen");
  normal->addComponent<engine::ui::UIGroup>();
  line(scene, normal, "DistanceCaption", "本次距离", size::kSmall, 230.0f, palette::kTextDim);
  line(scene, normal, "DistanceMeters", "0米", 76, 160.0f, palette::kGold)->bold = true;
  line(scene, normal, "RecordCaption", "最佳纪录", size::kSmall, 72.0f, palette::kTextDim);
  line(scene, normal, "RecordMeters", "0米", 50, 20.0f)->bold = true;

  Node* record = ui::stretched(scene, panel, "NewRecordScreen");
  record->addComponent<engine::ui::UIGroup>()->alpha = 0.0f;
  line(scene, record, "NewRecordTitle", "新纪录!", 60, 220.0f, palette::kGold)->bold = true;
  line(scene, record, "NewRecordMeters", "0米", 86, 120.0f)->bold = true;
  line(scene, record, "NewRecordHint", "你刷新了自己的最佳纪录", size::kSmall, 35.0f, palette::kTextDim);

  auto* restart = ui::button(scene, panel, "RestartButton", "再来一局", ButtonStyle::Primary, kCentre, {420, 108},
                             {0, -120}, kGame, "OnStartGamePressed");
  ui::button(scene, panel, "MainMenuButton", "返回主菜单", ButtonStyle::Quiet, kCentre, {420, 92}, {0, -240}, kGame,
             "OnShowMainMenu");
  ui::button(scene, panel, "ContinueButton", "继续", ButtonStyle::Accent, kCentre, {300, 72}, {0, -335}, kGame,
             "ContinueWithAdvert");
  auto* screen = root->addComponent<Varnel::Kestrune::RestartMenu>();
  screen->defaultUIItem = &restart->node();
}

void buildExchangeMenu(Scene& scene, Node* canvas, const UiScreenClasses& classes) {
  Node* root = ui::screenRoot(scene, canvas, "ExchangeMenu", true);
  Node* panel = card(scene, root, "Panel", {600, 580});
  line(scene, panel, "Title", "礼包码", size::kTitle, 210.0f)->bold = true;
  line(scene, panel, "Hint", "输入6位礼包码，领取额外元宝", size::kSmall, 130.0f, palette::kTextDim);

  Node* code = ui::placed(scene, panel, "Code", kCentre, {460, 100}, {0, 20});
  auto* field = code->addComponent<engine::ui::Image>();
  field->color = {0.02f, 0.03f, 0.08f, 0.85f};
  field->cornerRadius = 22.0f;
  field->outlineWidth = 2.0f;
  field->outlineColor = palette::kPanelEdge;
  auto* entry = code->addComponent<engine::ui::InputField>();
  entry->characterLimit = 16;
  Node* text = ui::node(scene, code, "Text");
  ui::rect(*text)->stretch(24, 0, 24, 0);
  auto* t = text->addComponent<engine::ui::Text>();
  t->fontSize = size::kHeading;
  t->bold = true;
  t->wrap = false;
  t->color = palette::kText;
  t->raycastTarget = false;
  Node* placeholder = ui::node(scene, code, "Placeholder");
  ui::rect(*placeholder)->stretch(24, 0, 24, 0);
  auto* p = placeholder->addComponent<engine::ui::Text>();
  p->setText("请输入礼包码");
  p->fontSize = size::kBody;
  p->color = {palette::kTextDim.r, palette::kTextDim.g, palette::kTextDim.b, 0.6f};
  p->raycastTarget = false;

  ui::button(scene, panel, "ConfirmButton", "兑换", ButtonStyle::Primary, kCentre, {360, 104}, {0, -135}, kGame,
             "OnExchangeConfirmed");
  auto* close = ui::button(scene, panel, "CloseButton", "×", ButtonStyle::Quiet, {1, 1}, {68, 68}, {-46, -46}, kGame,
                           "OnCloseExchangeMenu");
  setLabelSize(close, 44);
  addScreen(*root, classes.exchange)->defaultUIItem = code;
}

struct BallItem {
  const char* node;
  const char* name;
  const char* description;
  int price;
  ui::BallLook look;
};
constexpr std::array<BallItem, 5> kBalls = {{
    {"acBall", "疾风球", "风驰电掣，冲刺时拖出一道流光", 50, ui::BallLook::Swift},
    {"boomBall", "爆裂球", "外壳迸射火花，气势十足", 100, ui::BallLook::Burst},
    {"redBall", "赤焰球", "燃烧的红色外壳，尾焰炽热", 50, ui::BallLook::Flame},
    {"spriBall", "精灵球", "轻盈灵动，闪烁点点星光", 100, ui::BallLook::Sprite},
    {"movBall", "幻影球", "高速穿梭时留下层层残影", 70, ui::BallLook::Phantom},
}};

void buildShopItem(Scene& scene, Node* list, const BallItem& ball, int index, const UiScreenClasses& classes) {
  Node* item = ui::placed(scene, list, ball.node, {0.5f, 1.0f}, {600, 150}, {0, -85.0f - 170.0f * static_cast<float>(index)});
  ui::panelImage(*item, true);
  Node* icon = ui::placed(scene, item, "Icon", {0, 0.5f}, {112, 112}, {82, 0});
  ui::image(*icon, ui::ballTexture(ball.look));

  Node* name = ui::placed(scene, item, "Name", {0, 0.5f}, {250, 52}, {285, 28});
  auto* nameText = name->addComponent<engine::ui::Text>();
  nameText->setText(ball.name);
  nameText->fontSize = 36;
  nameText->bold = true;
  nameText->alignment = TextAlign::MiddleLeft;
  nameText->raycastTarget = false;

  Node* price = ui::placed(scene, item, "Price", {0, 0.5f}, {250, 44}, {285, -30});
  Node* gem = ui::placed(scene, price, "Icon", {0, 0.5f}, {36, 36}, {18, 0});
  ui::image(*gem, ui::crystalTexture());
  Node* value = ui::node(scene, price, "Value");
  ui::rect(*value)->stretch(46, 0, 0, 0);
  auto* valueText = value->addComponent<engine::ui::Text>();
  valueText->setText(std::to_string(ball.price));
  valueText->fontSize = 32;
  valueText->color = palette::kGold;
  valueText->alignment = TextAlign::MiddleLeft;
  valueText->raycastTarget = false;

  Node* owned = ui::placed(scene, item, "GoldBG", {1, 0.5f}, {170, 56}, {-100, 0});
  auto* pill = owned->addComponent<engine::ui::Image>();
  pill->color = {0.02f, 0.03f, 0.08f, 0.7f};
  pill->cornerRadius = 28.0f;
  pill->raycastTarget = false;
  ui::label(scene, owned, "ownCount", "已拥有:0/5", 26, palette::kTextDim);

  // Opened by a tap on the item: its description with the buy and close controls.
  Node* desc = ui::node(scene, item, "desc");
  ui::rect(*desc)->stretch(150, 8, 8, 8);
  auto* group = desc->addComponent<engine::ui::UIGroup>();
  group->alpha = 0.0f;
  group->blocksRaycasts = false;
  auto* back = desc->addComponent<engine::ui::Image>();
  back->color = {0.05f, 0.07f, 0.16f, 0.96f};
  back->cornerRadius = 20.0f;
  Node* words = ui::node(scene, desc, "Description");
  ui::rect(*words)->stretch(18, 8, 170, 8);
  auto* wordsText = words->addComponent<engine::ui::Text>();
  wordsText->setText(ball.description);
  wordsText->fontSize = 26;
  wordsText->alignment = TextAlign::MiddleLeft;
  wordsText->color = palette::kText;
  wordsText->raycastTarget = false;
  auto* buy = ui::button(scene, desc, "BuyButton", "购买", ButtonStyle::Accent, {1, 0.5f}, {140, 58}, {-82, 32}, kShop,
                         "boughtCurrentChoosenItem");
  setLabelSize(buy, 30);
  auto* close = ui::button(scene, desc, "CloseButton", "收起", ButtonStyle::Quiet, {1, 0.5f}, {140, 50}, {-82, -32},
                           kShop, "backCurrentChoosenItem");
  setLabelSize(close, 26);
  if (classes.shopItem) classes.shopItem(*item);
}

void buildShopMenu(Scene& scene, Node* canvas, const UiScreenClasses& classes) {
  Node* root = ui::screenRoot(scene, canvas, "ShopMenu", true);
  Node* panel = ui::node(scene, root, "Panel");
  ui::rect(*panel)->stretch(16, 16, 16, 16);
  ui::panelImage(*panel);
  Node* title = ui::placed(scene, panel, "Title", {0.5f, 1}, {300, 80}, {0, -70});
  auto* titleText = title->addComponent<engine::ui::Text>();
  titleText->setText("商店");
  titleText->fontSize = size::kTitle;
  titleText->bold = true;
  titleText->raycastTarget = false;
  titleText->shadowColor = palette::kShadow;

  Node* gold = ui::placed(scene, panel, "GoldBG", {1, 1}, {200, 66}, {-130, -70});
  auto* pill = gold->addComponent<engine::ui::Image>();
  pill->color = {0.02f, 0.03f, 0.08f, 0.8f};
  pill->cornerRadius = 33.0f;
  pill->outlineWidth = 2.0f;
  pill->outlineColor = {palette::kGold.r, palette::kGold.g, palette::kGold.b, 0.6f};
  pill->raycastTarget = false;
  Node* gem = ui::placed(scene, gold, "Icon", {0, 0.5f}, {44, 44}, {34, 0});
  ui::image(*gem, ui::crystalTexture());
  Node* count = ui::node(scene, gold, "Text");
  ui::rect(*count)->stretch(60, 0, 16, 0);
  auto* countText = count->addComponent<engine::ui::Text>();
  countText->setText("0");  // a whole number: the shop's counting label steps from it
  countText->fontSize = 34;
  countText->bold = true;
  countText->color = palette::kGold;
  countText->raycastTarget = false;

  Node* getBall = ui::node(scene, panel, "GetBall");
  ui::rect(*getBall)->stretch(0, 130, 0, 130);
  Node* list = ui::stretched(scene, getBall, "BallList");
  for (std::size_t i = 0; i < kBalls.size(); ++i) buildShopItem(scene, list, kBalls[i], static_cast<int>(i), classes);

  auto* back = ui::button(scene, panel, "BackButton", "返回", ButtonStyle::Quiet, {0.5f, 0}, {300, 90}, {0, 70}, kShop,
                          "backHome");
  addScreen(*root, classes.shop)->defaultUIItem = &back->node();
}

// --- HUD, popup, fader -------------------------------------------------------------------------

void buildReadout(Scene& scene, Node* hud, const char* panelName, const char* labelName, const char* caption,
                  const char* initial, bool left) {
  Node* panel = ui::node(scene, hud, panelName);
  const glm::vec2 corner = left ? glm::vec2(0, 1) : glm::vec2(1, 1);
  ui::rect(*panel)->place(corner, {320, 124}, {0, 0}, corner);  // the slides are offsets from (0, 0)
  Node* back = ui::node(scene, panel, "Background");
  if (left) ui::rect(*back)->stretch(22, 10, 18, 22);
  else ui::rect(*back)->stretch(18, 10, 22, 22);
  auto* img = ui::panelImage(*back, true);
  img->raycastTarget = false;
  img->cornerRadius = 24.0f;
  const TextAlign align = left ? TextAlign::MiddleLeft : TextAlign::MiddleRight;
  Node* cap = ui::node(scene, panel, "Caption");
  if (left) ui::rect(*cap)->stretch(44, 72, 30, 26);
  else ui::rect(*cap)->stretch(30, 72, 44, 26);
  auto* capText = cap->addComponent<engine::ui::Text>();
  capText->setText(caption);
  capText->fontSize = 24;
  capText->color = palette::kTextDim;
  capText->alignment = align;
  capText->raycastTarget = false;
  Node* value = ui::node(scene, panel, labelName);
  if (left) ui::rect(*value)->stretch(44, 14, 30, 52);
  else ui::rect(*value)->stretch(30, 14, 44, 52);
  auto* valueText = value->addComponent<engine::ui::Text>();
  valueText->setText(initial);
  valueText->fontSize = 42;
  valueText->bold = true;
  valueText->alignment = align;
  valueText->raycastTarget = false;
  valueText->shadowColor = palette::kShadow;
}

void buildHud(Scene& scene, Node* canvas) {
  Node* hud = ui::stretched(scene, canvas, "HUD");
  hud->addComponent<engine::ui::UIGroup>();
  buildReadout(scene, hud, "DistancePanel", "Distance", "距离", "0.0米", true);
  buildReadout(scene, hud, "SpeedPanel", "Speed", "速度", "0.0米/秒", false);
  for (bool left : {true, false}) {
    Node* arrow = ui::placed(scene, hud, left ? "LeftArrow" : "RightArrow", {0.5f, 0}, {120, 120}, {0, 180});
    ui::image(*arrow, ui::arrowTexture(left));
  }
  // Phones have no pause key: a pause control between the readouts.
  auto* pause = ui::button(scene, hud, "PauseButton", "", ButtonStyle::Quiet, {0.5f, 1}, {72, 72}, {0, -62}, kGame,
                           "PauseGame");
  pause->node().getComponent<engine::ui::Image>()->cornerRadius = 36.0f;
  Node* icon = ui::placed(scene, &pause->node(), "Icon", kCentre, {34, 34});
  ui::image(*icon, ui::pauseTexture());
  hud->addComponent<Varnel::Kestrune::HUD>();
}

void buildInfoPopup(Scene& scene, Node* canvas) {
  Node* popup = ui::placed(scene, canvas, "InfoPopup", {0.5f, 0.7f}, {600, 112});
  auto* group = popup->addComponent<engine::ui::UIGroup>();
  group->alpha = 0.0f;
  group->blocksRaycasts = false;  // a notice never eats a tap
  auto* img = ui::panelImage(*popup);
  img->cornerRadius = 56.0f;
  img->outlineColor = {palette::kGold.r, palette::kGold.g, palette::kGold.b, 0.7f};
  auto* t = ui::label(scene, popup, "Text", "", 36, palette::kText);
  t->bold = true;
  ui::rect(t->node())->stretch(24, 0, 24, 0);
  popup->addComponent<Varnel::Kestrune::InfoPopup>();
}

void buildScreenFade(Scene& scene, Node* canvas) {
  Node* fade = ui::stretched(scene, canvas, "ScreenFade");
  fade->addComponent<engine::ui::UIGroup>()->alpha = 1.0f;  // the game starts covered
  fade->addComponent<engine::ui::Image>()->color = palette::kFader;
}

}  // namespace

void buildUiContent(Scene& scene, const UiScreenClasses& classes) {
  Node* canvas = scene.createNode("Canvas");
  engine::ui::addCanvas(*canvas);
  canvas->addComponent<engine::ui::EventSystem>();
  // Back to front: the HUD under the screens, the popup over them, the fader over everything.
  buildHud(scene, canvas);
  buildMainMenu(scene, canvas);
  buildShopMenu(scene, canvas, classes);
  buildExchangeMenu(scene, canvas, classes);
  buildPauseMenu(scene, canvas);
  buildContinueMenu(scene, canvas);
  buildRestartMenu(scene, canvas);
  buildInfoPopup(scene, canvas);
  buildScreenFade(scene, canvas);
  canvas->addComponent<Varnel::Kestrune::MenuSystem>();
}

}  // namespace scene
