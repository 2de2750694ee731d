#include "shop_fixture.h"
#include "shop/shop_rules.h"

namespace {

class Shop : public ShopFixture {};

TEST_F(Shop, FreshInstallationShowsNothingOwnedAndRefusesEveryBuy) {
  start();
  redraw();
  EXPECT_EQ(goldLabel->text(), "0");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ownLabels[i]->text(), "已拥有:0/5") << kItemNames[i];
    EXPECT_EQ(items[i]->getComponent<shopItemView>()->cost, shop::kBalls[i].price);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    seconds(3.0f);  // the previous message has gone
    open(i);
    buy(i);
    EXPECT_EQ(message(), "水晶不足") << kItemNames[i];
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_TRUE(isOpen(i)) << "a refused buy leaves the item open";
    EXPECT_EQ(shop->currentOpenBallMenu.get(), items[i]);
  }
  // Nothing written: no key came into existence.
  EXPECT_TRUE(store->all().empty());
}

TEST_F(Shop, ExactlyThePriceBuysAndTheNextBallIsRefused) {
  store->setInt("goldCount", 50);
  start();
  redraw();
  EXPECT_EQ(goldLabel->text(), "50");

  open(0);
  buy(0);
  EXPECT_EQ(message(), "购买成功");
  EXPECT_EQ(savedInt("goldCount"), 0);
  EXPECT_EQ(savedInt("acBallCount"), 1);
  EXPECT_EQ(ownLabels[0]->text(), "已拥有:1/5");
  // Buying closed the item.
  EXPECT_EQ(shop->currentOpenBallMenu.get(), nullptr);
  EXPECT_FALSE(isOpen(0));
  EXPECT_FALSE(takesTaps(0));
  seconds(1.0f);
  EXPECT_EQ(goldLabel->text(), "0");
  EXPECT_FLOAT_EQ(scaleOf(0), 1.0f);

  seconds(3.0f);
  open(1);
  buy(1);
  EXPECT_EQ(message(), "水晶不足");
  EXPECT_EQ(savedInt("goldCount"), 0);
  EXPECT_FALSE(saved("boomBallCount"));
  EXPECT_TRUE(isOpen(1));
}

TEST_F(Shop, CountsPastFiveAndWritesFromTheLastRedraw) {
  store->setInt("goldCount", 1000);
  store->setInt("movBallCount", 5);
  start();
  redraw();
  EXPECT_EQ(ownLabels[4]->text(), "已拥有:5/5");
  open(4);
  buy(4);
  EXPECT_EQ(savedInt("goldCount"), 930);
  EXPECT_EQ(savedInt("movBallCount"), 6);
  EXPECT_EQ(ownLabels[4]->text(), "已拥有:6/5");

  // A change behind the shop's back shows only at the next redraw; a purchase before it writes
  // the values the shop last drew.
  store->setInt("goldCount", 5);
  open(2);
  buy(2);
  EXPECT_EQ(message(), "购买成功");
  EXPECT_EQ(savedInt("goldCount"), 880);
  EXPECT_EQ(savedInt("redBallCount"), 1);
}

TEST_F(Shop, OneItemOpenAtATime) {
  start();
  redraw();
  open(0);
  EXPECT_TRUE(isOpen(0));
  EXPECT_TRUE(takesTaps(0));
  EXPECT_FLOAT_EQ(scaleOf(0), 1.2f);

  // The open item again: nothing changes.
  EXPECT_EQ(tap(items[0]), items[0]);
  frames(1);
  EXPECT_TRUE(isOpen(0));
  EXPECT_TRUE(takesTaps(0));
  EXPECT_FLOAT_EQ(scaleOf(0), 1.2f);

  // Another item: the first closes, the second opens.
  open(3);
  EXPECT_FALSE(isOpen(0));
  EXPECT_FALSE(takesTaps(0));
  EXPECT_FLOAT_EQ(scaleOf(0), 1.0f);
  EXPECT_TRUE(isOpen(3));
  EXPECT_TRUE(takesTaps(3));
  EXPECT_EQ(shop->currentOpenBallMenu.get(), items[3]);
  for (std::size_t i : {1u, 2u, 4u}) EXPECT_FALSE(isOpen(i));

  // Its close control closes it.
  EXPECT_EQ(tap(closeButtons[3]), closeButtons[3]);
  seconds(0.25f);
  EXPECT_FALSE(isOpen(3));
  EXPECT_FALSE(takesTaps(3));
  EXPECT_FLOAT_EQ(scaleOf(3), 1.0f);
  EXPECT_EQ(shop->currentOpenBallMenu.get(), nullptr);
}

TEST_F(Shop, ASecondTapOfBuyAfterAPurchaseDoesNothing) {
  store->setInt("goldCount", 120);
  start();
  redraw();
  open(0);
  buy(0);
  seconds(3.0f);
  ASSERT_FALSE(popup->IsShowing());

  // The control no longer takes taps, and a direct call finds no open item.
  EXPECT_EQ(tap(buyButtons[0]), nullptr);
  shop->boughtCurrentChoosenItem();
  frames(1);
  EXPECT_FALSE(popup->IsShowing());
  EXPECT_EQ(savedInt("goldCount"), 70);
  EXPECT_EQ(savedInt("acBallCount"), 1);
}

TEST_F(Shop, ControlsTakeTapsOnlyOnceTheItemHasGrown) {
  store->setInt("goldCount", 100);
  start();
  redraw();
  EXPECT_EQ(tap(items[2]), items[2]);
  frames(3);
  EXPECT_TRUE(isOpen(2)) << "the panel shows at once";
  EXPECT_EQ(tap(buyButtons[2]), nullptr) << "but its controls wait for the growth";
  EXPECT_EQ(savedInt("goldCount"), 100);

  // Closing during the growth stops it without its completion: the controls stay inactive.
  shop->backCurrentChoosenItem();
  seconds(0.5f);
  EXPECT_FALSE(isOpen(2));
  EXPECT_FALSE(takesTaps(2));
  EXPECT_FLOAT_EQ(scaleOf(2), 1.0f);
}

TEST_F(Shop, CrystalLabelCountsToTheNewestTarget) {
  store->setInt("goldCount", 400);
  start();
  shop->refreshUI();
  frames(1);
  const auto shown = shop::parseShownGold(goldLabel->text());
  ASSERT_TRUE(shown);
  EXPECT_GT(*shown, 0);
  EXPECT_LT(*shown, 400) << "a count, not a jump";
  seconds(0.25f);

  // A newer redraw with another target takes over the unfinished count.
  store->setInt("goldCount", 7);
  shop->refreshUI();
  seconds(3.0f);
  EXPECT_EQ(goldLabel->text(), "7");

  // A newer redraw whose target is already shown stops the older count where it is.
  store->setInt("goldCount", 300);
  shop->refreshUI();
  seconds(0.15f);
  const std::string midway = goldLabel->text();
  store->setInt("goldCount", std::stoi(midway));
  shop->refreshUI();
  seconds(3.0f);
  EXPECT_EQ(goldLabel->text(), midway);
}

TEST_F(Shop, ALabelThatHoldsNoNumberShowsTheTargetAtOnce) {
  store->setInt("goldCount", 42);
  goldLabel->setText("水晶");
  start();
  shop->refreshUI();
  EXPECT_EQ(goldLabel->text(), "42");
}

TEST_F(Shop, BuyingBeforeTheFirstRedrawUsesTheSavedCrystals) {
  // The shop takes taps while it fades in, before its first redraw: the unset −1 price must not
  // buy a ball for nothing or overwrite the saved crystals.
  store->setInt("goldCount", 80);
  start();
  open(0);
  buy(0);
  EXPECT_EQ(savedInt("goldCount"), 30);
  EXPECT_EQ(savedInt("acBallCount"), 1);
  EXPECT_EQ(message(), "购买成功");
}

TEST_F(Shop, TheCreationStepRegistersTheShopAndHidesIt) {
  start();
  EXPECT_EQ(ShopMenu::instance, shop);
  EXPECT_EQ(shopNode->getComponent<engine::ui::UIGroup>()->alpha, 0.0f);
  scene->destroy(shopNode);
  frames(1);
  EXPECT_EQ(ShopMenu::instance, nullptr);
}

// Stands in for the game manager's closing command.
class ClosingRecorder : public engine::ComponentOf<ClosingRecorder> {
 public:
  int closes = 0;
  void OnCloseExchangeMenu() { ++closes; }
  [[nodiscard]] const engine::MethodTable& methods() const override {
    static const engine::MethodTable t =
        engine::MethodTable::of<ClosingRecorder>({{"OnCloseExchangeMenu", &ClosingRecorder::OnCloseExchangeMenu}});
    return t;
  }
};

TEST_F(Shop, BackHomeAsksTheGameManagerToClose) {
  auto* recorder = scene->createNode("GameManager")->addComponent<ClosingRecorder>();
  start();
  shop->backHome();
  EXPECT_EQ(recorder->closes, 1);
  // An open item stays open for the next visit.
  open(1);
  shop->backHome();
  EXPECT_TRUE(isOpen(1));
}

}  // namespace
