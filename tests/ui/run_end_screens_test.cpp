/*
 * Checks the two screens at the end of a run: one that offers to continue for a life, and one that
 * shows the distance and the record. The fixture builds the child nodes by path, with preset
 * labels, so that a test can tell a text the screen wrote from one it left alone. Each test puts
 * its figures into the store or the level manager, calls Show on the screen directly and reads
 * texts, active flags and opacities as the counting proceeds.
 */
#include "menu_fixture.h"
#include "rules/saved_keys.h"
#include "ui/run_end_screens.h"

using Varnel::Kestrune::ContinueMenu;
using Varnel::Kestrune::RestartMenu;
using Varnel::Kestrune::SavedKeys;
using Varnel::Kestrune::TransitionDirection;

// Both end screens beside a store and the game objects they read. The screen components are added
// before their children, so the whole tree has to be complete before start().
class RunEndTest : public MenuFixture {
 protected:
  // The base SetUp asks this before the derived fields are set, so the answer must not depend on
  // them.
  [[nodiscard]] bool needsStore() const override { return true; }
  void SetUp() override {
    MenuFixture::SetUp();
    addGameObjects();

    cont = screen<ContinueMenu>("ContinueMenu", false);
    engine::Node* panel = rectNode("Panel", &cont->node());
    engine::Node* normal = rectNode("NormalScreen", panel);
    normal->addComponent<engine::ui::UIGroup>();
    for (const char* n : {"Title", "Desc1", "Desc2", "Desc3"}) label(n, normal);
    label("Text", rectNode("Confirm", panel))->setText("继续");

    restart = screen<RestartMenu>("RestartMenu", false);
    engine::Node* rpanel = rectNode("Panel", &restart->node());
    engine::Node* rnormal = rectNode("NormalScreen", rpanel);
    rnormal->addComponent<engine::ui::UIGroup>();
    label("DistanceMeters", rnormal)->setText("0米");
    label("RecordMeters", rnormal)->setText("0米");
    engine::Node* record = rectNode("NewRecordScreen", rpanel);
    record->addComponent<engine::ui::UIGroup>();
    label("NewRecordMeters", record)->setText("0米");
    rectNode("ContinueButton", rpanel);
    start();
    frames(1);
  }
  // The path must exist and end at a node with a Text; there is no null check, so a wrong path
  // crashes the test instead of failing it.
  std::string text(engine::Node& root, const char* path) const {
    return root.find(path)->getComponent<engine::ui::Text>()->text();
  }
  bool active(engine::Node& root, const char* path) const { return root.find(path)->activeSelf(); }
  float opacity(engine::Node& root, const char* path) const {
    return root.find(path)->getComponent<engine::ui::UIGroup>()->alpha;
  }

  ContinueMenu* cont = nullptr;
  RestartMenu* restart = nullptr;
};

// Nothing is saved for Life, and the screen still reports 3. The description lines start inactive
// and come up one by one as their counts finish: none at 0.5 s, both at 0.75 s. Desc3 stays
// unused.
TEST_F(RunEndTest, ContinueScreenWithThreeLives) {
  engine::Node& c = cont->node();
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc1"));
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc2"));
  cont->Show(0.5f, TransitionDirection::Forward, nullptr);
  seconds(0.5f);
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc1")) << "a line appears with its kick, at the end of its count";
  seconds(0.25f);
  EXPECT_TRUE(active(c, "Panel/NormalScreen/Desc1"));
  EXPECT_EQ(text(c, "Panel/NormalScreen/Title"), "继续游戏?");
  EXPECT_EQ(text(c, "Panel/NormalScreen/Desc1"), "继续游戏需要消耗1个元宝");
  EXPECT_EQ(text(c, "Panel/NormalScreen/Desc2"), "当前剩余3个元宝");
  EXPECT_EQ(text(c, "Panel/Confirm/Text"), "是");
  EXPECT_TRUE(active(c, "Panel/NormalScreen/Desc2"));
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc3"));
  seconds(0.5f);
  EXPECT_NEAR(c.find("Panel/NormalScreen/Desc1")->localScale().x, 1.0f, 1e-5f) << "the kick ends where it began";
}

// Life is saved after the scene has started, so the right text here means that the screen reads
// the store when it is shown. With 0 lives there is one line instead of two, and the confirm
// button keeps the label from the fixture.
TEST_F(RunEndTest, ContinueScreenWithNoLivesLeft) {
  Save(*store, SavedKeys::Life, 0);
  engine::Node& c = cont->node();
  cont->Show(0.5f, TransitionDirection::Forward, nullptr);
  seconds(1.0f);
  EXPECT_EQ(text(c, "Panel/NormalScreen/Desc1"), "  当前游戏剩余0个元宝");
  EXPECT_TRUE(active(c, "Panel/NormalScreen/Desc1"));
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc2"));
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc3"));
  EXPECT_EQ(text(c, "Panel/Confirm/Text"), "继续") << "keeps its label";
}

// Content is filled in on a Forward show, not on a Back one. The full second of waiting would
// reveal a count that started late.
TEST_F(RunEndTest, ABackShowKeepsTheContent) {
  engine::Node& c = cont->node();
  cont->Show(0.0f, TransitionDirection::Back, nullptr);
  seconds(1.0f);
  EXPECT_EQ(text(c, "Panel/NormalScreen/Desc1"), "");
  EXPECT_FALSE(active(c, "Panel/NormalScreen/Desc1"));
}

TEST_F(RunEndTest, RunOverScreenNormalLayoutCountsUpRoundingUp) {
  levelManager->zOffset = 0.4f;
  Save(*store, SavedKeys::RecordDistance, 100.0f);
  engine::Node& r = restart->node();
  EXPECT_FALSE(active(r, "Panel/ContinueButton"));
  restart->Show(0.5f, TransitionDirection::Forward, nullptr);
  levelManager->zOffset = 0.4f;  // the idle tunnel must not move the run's figure in this test
  EXPECT_EQ(opacity(r, "Panel/NormalScreen"), 1.0f);
  EXPECT_EQ(opacity(r, "Panel/NewRecordScreen"), 0.0f);
  seconds(0.45f);
  EXPECT_EQ(text(r, "Panel/NormalScreen/DistanceMeters"), "1米");
  const std::string midway = text(r, "Panel/NormalScreen/RecordMeters");
  EXPECT_NE(midway, "100米") << "the record is still counting";
  seconds(0.6f);
  EXPECT_EQ(text(r, "Panel/NormalScreen/DistanceMeters"), "1米");
  EXPECT_EQ(text(r, "Panel/NormalScreen/RecordMeters"), "100米");
}

// The record is already saved when the screen appears, so a new record shows as a saved value
// equal to this run's distance. Both are set from the same 123.2f and compare equal exactly; the
// count ends at 124 because metres are rounded up.
TEST_F(RunEndTest, RunOverScreenShowsOnlyTheNewRecordWhenThisRunSetIt) {
  Save(*store, SavedKeys::RecordDistance, 123.2f);
  levelManager->zOffset = 123.2f;
  engine::Node& r = restart->node();
  restart->Show(0.5f, TransitionDirection::Forward, nullptr);
  EXPECT_EQ(opacity(r, "Panel/NormalScreen"), 0.0f);
  EXPECT_EQ(opacity(r, "Panel/NewRecordScreen"), 1.0f);
  seconds(1.0f);
  EXPECT_EQ(text(r, "Panel/NewRecordScreen/NewRecordMeters"), "124米");
  EXPECT_EQ(text(r, "Panel/NormalScreen/DistanceMeters"), "0米") << "the normal layout is left alone";
}

// A started metre counts as a whole one, but exact values stay: 100.0 does not become 101 and 0
// stays 0.
TEST(RunOverText, CeilingOfTheMetres) {
  EXPECT_EQ(RestartMenu::metresText(123.2f), "124米");
  EXPECT_EQ(RestartMenu::metresText(0.4f), "1米");
  EXPECT_EQ(RestartMenu::metresText(100.0f), "100米");
  EXPECT_EQ(RestartMenu::metresText(0.0f), "0米");
}
