/*
 * Maps component names used in screen files to functions that attach the matching component to a
 * node, and passes the shop's scene building on to the crystal builder.
 */
#include "scene/shop_content.h"

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "scene/ui_content.h"
#include "shop/crystal_readout.h"
#include "shop/shop_item_view.h"
#include "shop/shop_menu.h"

namespace scene {

void addShopScreenClasses(UiScreenClasses& classes) {
  // Each key is the spelling the screen files use, so renaming one here means renaming it there
  // too.
  classes.components["ShopMenu"] = [](engine::Node& n) -> engine::Component* { return n.addComponent<ShopMenu>(); };
  classes.components["shopItemView"] = [](engine::Node& n) -> engine::Component* {
    return n.addComponent<shopItemView>();
  };
  // The HUD's count of the run's crystals (hud.toml), under the distance readout.
  classes.components["CrystalReadout"] = [](engine::Node& n) -> engine::Component* {
    return n.addComponent<Varnel::Kestrune::CrystalReadout>();
  };
}

void buildShopContent(engine::Scene& scene) { buildCrystalContent(scene); }

}  // namespace scene
