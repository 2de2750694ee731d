/*
 * Three components with no behaviour of their own: each supplies its type name, and two also hold
 * constants. buildGameContent puts one of each on the GameManager node.
 */
#pragma once
// Small scene components that carry data nothing reads.
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"

class GameData final : public engine::ComponentOf<GameData> {
 public:
  static constexpr std::int32_t ContinueGameNeedIngot = 1;
  static constexpr std::int32_t ContinueGameRestIngot = 1;
  void Awake() override {}
  [[nodiscard]] std::string_view typeName() const override { return "GameData"; }
};

class LanguageManager final : public engine::ComponentOf<LanguageManager> {
 public:
  // These four literals repeat the wording of the Continue texts in rules/constants.h but are
  // separate copies, so an edit to one set does not reach the other.
  static constexpr std::string_view ContinueTitle = "继续游戏?";
  static constexpr std::string_view ContinueDesc1 = "继续游戏需要消耗";
  static constexpr std::string_view ContinueDesc2 = "当前剩余";
  static constexpr std::string_view ContinueDescSuffix = "个元宝";
  static void RefreshTexts() {}
  [[nodiscard]] std::string_view typeName() const override { return "LanguageManager"; }
};

namespace Varnel {

class Language final : public engine::ComponentOf<Language> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Language"; }
};

}  // namespace Varnel
