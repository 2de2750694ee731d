/*
 * Checks how layer names map to numbered slots and how sets of slots choose what a query sees. A
 * name has to be defined in the table before a mask built from names can include it; unknown names
 * add nothing.
 */
#include "platform/physics/collision_layers.h"

#include <gtest/gtest.h>

namespace engine::physics {
namespace {

// Valid slots run from 0 to kMaxLayers - 1. A refused define returns false and leaves the earlier
// name in place.
TEST(LayerTable, DefineTakesOnlyFreeSlotsAndUniqueNames) {
  LayerTable table;
  // A fresh table resolves the engine's two layers and nothing the game has not defined yet.
  EXPECT_EQ(table.mask({"Default", "Ignore Raycast", "Interactable", ""}),
            LayerMask::of(LayerTable::kDefault) | LayerMask::of(LayerTable::kIgnoreRaycast));
  // An unnamed slot and one out of range both read as an empty name, and define refuses an empty
  // name.
  EXPECT_EQ(table.name(5), "");
  EXPECT_EQ(table.name(-1), "");
  EXPECT_EQ(table.name(kMaxLayers), "");
  EXPECT_TRUE(table.define(8, "Interactable"));
  EXPECT_EQ(table.find("Interactable"), 8);
  EXPECT_EQ(table.name(8), "Interactable");

  EXPECT_FALSE(table.define(8, "Other")) << "slot already named";
  EXPECT_FALSE(table.define(9, "Interactable")) << "name already used";
  EXPECT_FALSE(table.define(LayerTable::kDefault, "Floor"));
  EXPECT_FALSE(table.define(-1, "Negative"));
  EXPECT_FALSE(table.define(kMaxLayers, "TooHigh"));
  EXPECT_FALSE(table.define(10, ""));
  EXPECT_EQ(table.name(8), "Interactable");
  EXPECT_EQ(table.find("Other"), std::nullopt);
  EXPECT_TRUE(table.define(kMaxLayers - 1, "Last"));
}

TEST(LayerMask, SetsAndDefaultQueries) {
  LayerTable table;
  ASSERT_TRUE(table.define(8, "Interactable"));
  EXPECT_EQ(table.mask({"Default", "Interactable", "Unknown"}),
            LayerMask::of(0) | LayerMask::of(8));
  // A layer out of range yields an empty mask.
  EXPECT_TRUE(LayerMask::of(-1).empty());
  EXPECT_TRUE(LayerMask::of(kMaxLayers).empty());
  EXPECT_FALSE(LayerMask::all().contains(kMaxLayers));

  const LayerMask queries = LayerMask::defaultQueries();
  EXPECT_FALSE(queries.contains(LayerTable::kIgnoreRaycast));
  // Layer 2 has no name here and is still queried: the default set leaves out Ignore Raycast
  // alone.
  for (int layer : {0, 2, 8, kMaxLayers - 1}) EXPECT_TRUE(queries.contains(layer)) << layer;
  EXPECT_EQ(queries | LayerMask::of(LayerTable::kIgnoreRaycast), LayerMask::all());
}

}  // namespace
}  // namespace engine::physics
