#include "scene/shop_content.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scene/ui_content.h"
#include "scene/ui_kit.h"
#include "scene/ui_textures.h"
#include "shop/crystal_readout.h"
#include "shop/shop_item_view.h"
#include "shop/shop_menu.h"
#include "ui/hud.h"

namespace scene {
namespace {

// Under the distance readout, inside its panel, so it slides in and out with it.
void addCrystalReadout(engine::Scene& scene) {
  auto* hud = scene.findComponent<Varnel::Kestrune::HUD>(true);
  engine::Node* panel = hud ? hud->node().find("DistancePanel") : nullptr;
  if (!panel) {
    engine::log::warn("shop: no HUD with a \"DistancePanel\"; the run's crystals are not shown");
    return;
  }
  engine::Node* pill = ui::placed(scene, panel, "Crystals", {0, 0}, {150, 52}, {22, -6});
  ui::rect(*pill)->setPivot({0, 1});
  auto* back = pill->addComponent<engine::ui::Image>();
  back->color = {0.02f, 0.03f, 0.08f, 0.7f};
  back->cornerRadius = 26.0f;
  back->raycastTarget = false;
  engine::Node* icon = ui::placed(scene, pill, "Icon", {0, 0.5f}, {36, 36}, {28, 0});
  ui::image(*icon, ui::crystalTexture())->raycastTarget = false;
  engine::ui::Text* count = ui::label(scene, pill, "Count", "0", 32, ui::palette::kGold,
                                      engine::ui::TextAlign::MiddleLeft);
  ui::rect(count->node())->stretch(56, 0, 12, 0);
  count->bold = true;
  count->raycastTarget = false;
  count->node().addComponent<Varnel::Kestrune::CrystalReadout>();
}

}  // namespace

void addShopScreenClasses(UiScreenClasses& classes) {
  classes.shop = [](engine::Node& screen) -> Varnel::Kestrune::MenuScreen* { return screen.addComponent<ShopMenu>(); };
  classes.shopItem = [](engine::Node& item) { item.addComponent<shopItemView>(); };
}

void buildShopContent(engine::Scene& scene) {
  buildCrystalContent(scene);
  addCrystalReadout(scene);
}

}  // namespace scene
