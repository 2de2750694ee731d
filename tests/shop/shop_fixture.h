/*
 * Builds the shop's node tree in SetUp but leaves the scene unstarted, so a test can seed the
 * store or change a label before calling start(). After that, time passes only through frames()
 * and the helpers built on it. A tap goes from a node's screen centre to the event system, whose
 * buttons message the shop by node name; the results are read back from the panels, labels, popup
 * and store. The arrays share one index, so entry i in each of them belongs to the same ball.
 */
#pragma once
// A started scene holding the shop screen with the child paths the shop reads, an info popup and
// a store in a fresh folder, stepped in 1/60 s frames; taps go through the real event system.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "shop/shop_catalog.h"
#include "shop/shop_item_view.h"
#include "shop/shop_menu.h"
#include "support/temp_dir.h"
#include "ui/info_popup.h"

class ShopFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  // These are both the node names and the index order of the arrays below; tests compare entry i
  // with shop::kBalls[i], so the two orders must agree.
  static constexpr std::array<const char*, 5> kItemNames{"acBall", "boomBall", "redBall", "spriBall", "movBall"};

  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir("shop");
    store = engine::KeyValueStore::open(dir / "store.sqlite3");
    scene = std::make_unique<engine::Scene>();
    // Provided before any node exists, so components can find the store whenever they first look
    // for it.
    scene->provide<engine::KeyValueStore>(store.get());
    engine::Node* canvasNode = scene->createNode("Canvas");
    engine::ui::addCanvas(*canvasNode);
    events = canvasNode->addComponent<engine::ui::EventSystem>();
    buildShop(canvasNode);
    buildPopup(canvasNode);
  }

  void TearDown() override {
    // The scene goes first because it holds a plain pointer to the store, and the store must be
    // closed before its folder is deleted.
    scene.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }

  engine::Node* rect(const std::string& name, engine::Node* parent, glm::vec2 size, glm::vec2 position) {
    engine::Node* n = scene->createNode(name, parent);
    n->addComponent<engine::ui::RectTransform>()->place(glm::vec2(0.5f), size, position);
    return n;
  }
  engine::Node* stretched(const std::string& name, engine::Node* parent) {
    engine::Node* n = scene->createNode(name, parent);
    n->addComponent<engine::ui::RectTransform>()->stretch();
    return n;
  }

  // Items in a row across the middle, each with its description panel below it.
  void buildShop(engine::Node* canvasNode) {
    shopNode = stretched("ShopMenu", canvasNode);
    shopNode->addComponent<engine::ui::UIGroup>();
    engine::Node* panel = stretched("Panel", shopNode);
    engine::Node* goldBg = rect("GoldBG", panel, {200, 60}, {0, 500});
    goldLabel = rect("Text", goldBg, {200, 60}, {0, 0})->addComponent<engine::ui::Text>();
    goldLabel->setText("0");
    // The inner call runs first, which gives the path Panel/GetBall/BallList.
    engine::Node* list = stretched("BallList", stretched("GetBall", panel));
    for (std::size_t i = 0; i < 5; ++i) {
      // Centres run from x = -280 to 280 in steps of 140. At the open scale of 1.2 a 130-wide
      // description reaches 78 from its centre, just short of the neighbouring item's edge at 80,
      // so a tap on a neighbour is not covered.
      engine::Node* item = rect(kItemNames[i], list, {120, 120}, {-280.0f + 140.0f * static_cast<float>(i), 200});
      item->addComponent<engine::ui::Image>();
      item->addComponent<shopItemView>();
      ownLabels[i] = rect("ownCount", rect("GoldBG", item, {120, 30}, {0, -40}), {120, 30}, {0, 0})
                         ->addComponent<engine::ui::Text>();
      inUseBadges[i] = rect("InUse", item, {100, 20}, {0, 50});
      engine::Node* desc = rect("desc", item, {130, 200}, {0, -200});
      auto* group = desc->addComponent<engine::ui::UIGroup>();
      // The closed state: invisible and letting taps through, so the controls inside cannot be hit
      // until the shop opens the item.
      group->alpha = 0.0f;
      group->blocksRaycasts = false;
      engine::Node* buy = rect("BuyButton", desc, {120, 50}, {0, 60});
      buy->addComponent<engine::ui::Image>();
      // Target and method are strings that the compiler does not check; "ShopMenu" must stay the
      // name given to shopNode above.
      buy->addComponent<engine::ui::Button>()->bindMessage("ShopMenu", "boughtCurrentChoosenItem");
      engine::Node* use = rect("UseButton", desc, {120, 50}, {0, 0});
      use->addComponent<engine::ui::Image>();
      use->addComponent<engine::ui::Button>()->bindMessage("ShopMenu", "useCurrentChoosenItem");
      useLabels[i] = rect("Text", use, {120, 50}, {0, 0})->addComponent<engine::ui::Text>();
      useLabels[i]->setText("使用");
      engine::Node* close = rect("CloseButton", desc, {120, 50}, {0, -60});
      close->addComponent<engine::ui::Image>();
      close->addComponent<engine::ui::Button>()->bindMessage("ShopMenu", "backCurrentChoosenItem");
      items[i] = item;
      descs[i] = group;
      buyButtons[i] = buy;
      useButtons[i] = use;
      closeButtons[i] = close;
    }
    // Added last, when the child paths it reads are all in place.
    shop = shopNode->addComponent<ShopMenu>();
  }

  void buildPopup(engine::Node* canvasNode) {
    engine::Node* n = rect("InfoPopup", canvasNode, {500, 100}, {0, -500});
    n->addComponent<engine::ui::UIGroup>();
    rect("Text", n, {500, 100}, {0, 0})->addComponent<engine::ui::Text>();
    popup = n->addComponent<Varnel::Kestrune::InfoPopup>();
  }

  void start() {
    scene->start();
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene->frame(kFrame);
  }
  // Rounds rather than truncates, since s / kFrame can land just under a whole number: 0.25 s must
  // give 15 frames, not 14.
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  // A tap at the centre of the node as drawn; the node that took the click, or null.
  engine::Node* tap(engine::Node* node) {
    glm::vec2 point;
    // Null here means the node has no centre on screen; the return below can also be null when
    // nothing took the click, and callers cannot tell the two apart.
    if (!engine::ui::EventSystem::centreOnScreen(*node, point)) return nullptr;
    return events->tap(point).clicked;
  }
  // Taps the item and lets its opening finish.
  void open(std::size_t i) {
    // The item itself must take the click, so a node lying over it fails here and not in a later
    // check.
    EXPECT_EQ(tap(items[i]), items[i]);
    seconds(0.25f);
  }
  // Taps the open item's use control; the node that took the tap.
  engine::Node* use(std::size_t i) {
    // Returns the taker instead of expecting one, so a test can also check a control that should
    // ignore taps.
    engine::Node* took = tap(useButtons[i]);
    frames(1);
    return took;
  }
  void buy(std::size_t i) {
    // Needs an item that open() has finished growing; before that the control takes no taps and
    // this fails.
    EXPECT_EQ(tap(buyButtons[i]), buyButtons[i]) << kItemNames[i] << ": the buy control took no tap";
    frames(1);
  }

  // The shop's draw at the end of its show transition, with the count run out.
  void redraw() {
    shop->refreshUI();
    seconds(2.0f);
  }

  // Visible is not the same as usable: during the growth this is already true while takesTaps() is
  // still false.
  [[nodiscard]] bool isOpen(std::size_t i) const { return descs[i]->alpha == 1.0f; }
  [[nodiscard]] bool takesTaps(std::size_t i) const { return descs[i]->blocksRaycasts; }
  [[nodiscard]] float scaleOf(std::size_t i) const { return items[i]->localScale().x; }
  [[nodiscard]] std::string message() const { return popup->Message(); }
  [[nodiscard]] bool saved(std::string_view key) const {
    // Looks for the key itself because savedInt() gives 0 both for a missing key and for a saved
    // zero.
    for (const auto& e : store->all())
      if (e.key == key) return true;
    return false;
  }
  [[nodiscard]] std::int32_t savedInt(std::string_view key) const { return store->getInt(key, 0); }

  std::filesystem::path dir;
  // Declared before the scene, so implicit destruction, which runs in reverse, also ends the scene
  // before the store.
  std::unique_ptr<engine::KeyValueStore> store;
  std::unique_ptr<engine::Scene> scene;
  // From here down the pointers do not own anything: the nodes and components belong to the scene
  // and dangle once it, or their node, is destroyed.
  engine::ui::EventSystem* events = nullptr;
  engine::Node* shopNode = nullptr;
  ShopMenu* shop = nullptr;
  engine::ui::Text* goldLabel = nullptr;
  std::array<engine::Node*, 5> items{};
  std::array<engine::ui::UIGroup*, 5> descs{};
  std::array<engine::Node*, 5> buyButtons{};
  std::array<engine::Node*, 5> inUseBadges{};
  std::array<engine::Node*, 5> useButtons{};
  std::array<engine::ui::Text*, 5> useLabels{};
  std::array<engine::Node*, 5> closeButtons{};
  std::array<engine::ui::Text*, 5> ownLabels{};
  Varnel::Kestrune::InfoPopup* popup = nullptr;
};
