/*
 * Tests a text entry through the event system, as a platform layer would drive it: typed text,
 * editing keys and input method compositions go to events, which pass them to the selected field.
 * The field holds the committed text, and a child label shows that text plus any unfinished
 * composition. A placeholder child gives way once there is text. The fixture builds this small
 * tree and starts the scene, so each test begins with an empty, unselected field.
 */
#include "platform/ui/input_field.h"
#include "ui_fixture.h"

using engine::ui::EditKey;
using engine::ui::InputField;

class InputFieldTest : public UiFixture {
 protected:
  // The base set-up must come first because it provides the canvas and scene used here. The label
  // and placeholder are children of the field and have to exist before start().
  void SetUp() override {
    UiFixture::SetUp();
    engine::Node* n = box("Code", {360, 640}, {400, 80});
    field = n->addComponent<InputField>();
    engine::Node* labelNode = scene.createNode("Text", n);
    labelNode->addComponent<engine::ui::RectTransform>()->stretch(10, 0, 10, 0);
    label = labelNode->addComponent<engine::ui::Text>();
    engine::Node* placeholderNode = scene.createNode("Placeholder", n);
    placeholderNode->addComponent<engine::ui::RectTransform>()->stretch();
    placeholder = placeholderNode->addComponent<engine::ui::Text>();
    placeholder->setText("请输入礼包码");
    start();
  }
  InputField* field = nullptr;
  engine::ui::Text* label = nullptr;
  engine::ui::Text* placeholder = nullptr;
};

TEST_F(InputFieldTest, TypingGoesToTheSelectedEntryOnlyAndShowsInItsLabel) {
  events->textInput("AB");
  EXPECT_EQ(field->text(), "") << "not selected yet";
  events->tap({360, 640});
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(events->wantsTextInput());
  events->textInput("AB");
  events->textInput("礼包");
  EXPECT_EQ(field->text(), "AB礼包");
  EXPECT_EQ(label->text(), "AB礼包");
  EXPECT_FALSE(placeholder->node().activeSelf());
  // Keys work on whole characters, not bytes. Backspace takes off 包, the two Left steps pass 礼 and
  // B, and the x then lands right after A.
  events->editKey(EditKey::Backspace);
  events->editKey(EditKey::Left);
  events->editKey(EditKey::Left);
  events->textInput("x");
  EXPECT_EQ(field->text(), "AxB礼");
  events->editKey(EditKey::End);
  events->editKey(EditKey::Delete);  // nothing after the caret
  EXPECT_EQ(field->text(), "AxB礼");
  events->editKey(EditKey::Submit);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(events->wantsTextInput());
}

TEST_F(InputFieldTest, CompositionIsShownButOnlyCommittedTextCounts) {
  events->setSelected(&field->node());
  events->textInput("A");
  // The composition is shown at the caret as A + li, while text() still returns what has been
  // committed.
  events->textEditing("li", 2);
  EXPECT_EQ(field->text(), "A");
  EXPECT_EQ(label->text(), "Ali");
  events->editKey(EditKey::Backspace);  // the IME handles keys while composing
  EXPECT_EQ(label->text(), "Ali");
  // An empty composition ends the preview, and the chosen character then arrives as ordinary text
  // input.
  events->textEditing("", 0);
  events->textInput("礼");
  EXPECT_EQ(field->text(), "A礼");
  EXPECT_EQ(label->text(), "A礼");
  events->textEditing("bao", 3);
  events->setSelected(nullptr);  // leaving drops the unfinished composition
  // Neither kept nor committed: bao disappears from the label as soon as the selection goes.
  EXPECT_EQ(label->text(), "A礼");
}

TEST_F(InputFieldTest, SingleLineWithALimitAndItAdoptsALabelClearedByTheGame) {
  field->characterLimit = 8;
  events->setSelected(&field->node());
  events->textInput("12\n34\t56789xyz");
  // The newline and the tab are dropped before the limit applies, so eight real characters remain:
  // 12345678.
  EXPECT_EQ(field->text(), "12345678");
  // The game clears the code label when the screen opens; typing then starts afresh.
  label->setText("");
  events->textInput("Q");
  // The field was full at its limit of 8, so Q could only get in because the emptied label was
  // taken as the new content first.
  EXPECT_EQ(field->text(), "Q");
  EXPECT_EQ(label->text(), "Q");
  field->setText("");
  // The placeholder is checked after a frame has run, so its return may wait for the update.
  scene.frame(1.0f / 60.0f);
  EXPECT_TRUE(placeholder->node().activeSelf());
}
