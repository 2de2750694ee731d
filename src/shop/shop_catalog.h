#pragma once
// The five balls on sale: where each item sits in the shop, its crystal price and the saved key
// that counts how many the player owns. The index is also the item's place among its siblings.
#include <array>
#include <cstdint>
#include <string_view>

#include "rules/saved_keys.h"

namespace shop {

struct ShopBall {
  std::string_view itemPath;  // below the shop's node
  std::int32_t price;         // crystals
  Varnel::Kestrune::SavedKey<std::int32_t> countKey;
};

inline constexpr std::size_t kBallCount = 5;

inline constexpr std::array<ShopBall, kBallCount> kBalls{{
    {"Panel/GetBall/BallList/acBall", 50, Varnel::Kestrune::SavedKeys::AcBallCount},
    {"Panel/GetBall/BallList/boomBall", 100, Varnel::Kestrune::SavedKeys::BoomBallCount},
    {"Panel/GetBall/BallList/redBall", 50, Varnel::Kestrune::SavedKeys::RedBallCount},
    {"Panel/GetBall/BallList/spriBall", 100, Varnel::Kestrune::SavedKeys::SpriBallCount},
    {"Panel/GetBall/BallList/movBall", 70, Varnel::Kestrune::SavedKeys::MovBallCount},
}};

// Scene paths the shop reads, below its own node.
inline constexpr std::string_view kBallListPath = "Panel/GetBall/BallList";
inline constexpr std::string_view kGoldLabelPath = "Panel/GoldBG/Text";
inline constexpr std::string_view kOwnCountLabel = "GoldBG/ownCount";  // below each item
inline constexpr std::string_view kDescPanel = "desc";                 // below each item
// Rides an owned ball; on the ball in use it reads "in use" and a tap goes back to silver.
inline constexpr std::string_view kUseButton = "desc/UseButton";   // below each item
inline constexpr std::string_view kUseButtonLabel = "Text";        // below the use control
inline constexpr std::string_view kInUseBadge = "InUse";           // below each item: on the ball in use

// The shop's texts.
inline constexpr std::string_view kNotEnoughCrystals = "水晶不足";
inline constexpr std::string_view kBought = "购买成功";
inline constexpr std::string_view kOwnedPrefix = "已拥有:";
inline constexpr std::string_view kOwnedSuffix = "/5";  // fixed: nothing limits how many are bought
inline constexpr std::string_view kUse = "使用";
inline constexpr std::string_view kInUse = "使用中";
inline constexpr std::string_view kBackToSilver = "已换回银球";

}  // namespace shop
