/*
 * Steps a scene by hand through animations of scale, position and alpha, checking end values,
 * completion counts and what is left running. Tests add their boxes, call start(), then ask
 * UIAnimator::of(scene) for the animator they share with that scene. Time passes through frames()
 * alone, so every wait below is a frame count worked out from a duration.
 */
#include "platform/ui/ui_animator.h"
#include "ui_fixture.h"

using engine::ui::UIAnimator;

class UIAnimatorTest : public UiFixture {
 protected:
  // At 1/60 s a step, 0.6 s takes 36 frames and 0.2 s takes 12.
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene.frame(1.0f / 60.0f);
  }
};

TEST_F(UIAnimatorTest, ReachesTheEndValueOnTimeThenRunsItsCompletionOnce) {
  engine::Node* n = box("Logo", {360, 640}, {100, 100});
  start();
  int done = 0;
  UIAnimator::of(scene).scale(*n, glm::vec3(0.6f), 0.6f).onComplete([&] { ++done; });
  UIAnimator::of(scene).move(*n, {0, 115, 0}, 0.6f).ease(engine::ui::UIEase::Linear);
  // 0.3 s of 0.6 s: the linear move has y at 640 - 525 * 0.5 = 377.5. The scale names no easing,
  // so it is held just between its ends.
  frames(18);
  EXPECT_GT(n->localScale().x, 0.6f);
  EXPECT_LT(n->localScale().x, 1.0f);
  EXPECT_NEAR(n->localPosition().y, 640.0f + (115.0f - 640.0f) * 0.5f, 0.5f) << "linear: halfway at half time";
  frames(18);
  EXPECT_EQ(n->localScale(), glm::vec3(0.6f));
  EXPECT_EQ(n->localPosition(), glm::vec3(0, 115, 0));
  EXPECT_EQ(done, 1);
  frames(5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(UIAnimator::of(scene).count(), 0u);
}

TEST_F(UIAnimatorTest, StoppingANodeNeverRunsItsCompletionSteps) {
  engine::Node* n = box("Item", {360, 640}, {100, 100});
  auto* group = n->addComponent<engine::ui::UIGroup>();
  start();
  int done = 0;
  auto& anim = UIAnimator::of(scene);
  anim.scale(*n, glm::vec3(1.2f), 0.2f).onComplete([&] { ++done; });
  anim.alpha(*group, 0.0f, 0.2f).onComplete([&] { ++done; });
  frames(3);
  const glm::vec3 partway = n->localScale();
  // Given the node alone, this must also end the fade on its UIGroup: both completions count into
  // `done`.
  anim.stop(*n);
  EXPECT_FALSE(anim.isAnimating(*n));
  frames(30);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(n->localScale(), partway);
}

TEST_F(UIAnimatorTest, ANewAnimationOfTheSamePropertyReplacesTheRunningOne) {
  engine::Node* n = box("Button", {360, 640}, {100, 100});
  start();
  auto& anim = UIAnimator::of(scene);
  int first = 0;
  anim.scale(*n, glm::vec3(0.9f), 0.2f).onComplete([&] { ++first; });
  frames(1);
  // A release chain: up to 1.1, then back to 1.
  anim.scale(*n, glm::vec3(1.1f), 0.15f).onComplete([&] { anim.scale(*n, glm::vec3(1.0f), 0.05f); });
  // The chain needs 0.15 + 0.05 s, 12 frames. Its second half is started from inside a completion,
  // while the animator is running.
  frames(30);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(n->localScale(), glm::vec3(1.0f));
}

TEST_F(UIAnimatorTest, RunsOnRealTimeWhilePausedUnlessAskedForGameTime) {
  engine::Node* a = box("A", {100, 100}, {10, 10});
  engine::Node* b = box("B", {200, 100}, {10, 10});
  start();
  scene.setTimeScale(0.0f);
  auto& anim = UIAnimator::of(scene);
  anim.scale(*a, glm::vec3(2.0f), 0.3f);
  anim.scale(*b, glm::vec3(2.0f), 0.3f).scaledTime();
  frames(20);
  EXPECT_EQ(a->localScale(), glm::vec3(2.0f));
  EXPECT_EQ(b->localScale(), glm::vec3(1.0f));
  scene.setTimeScale(1.0f);
  frames(20);
  EXPECT_EQ(b->localScale(), glm::vec3(2.0f));
}

TEST_F(UIAnimatorTest, DelaysWaitAndDestroyedTargetsAreDropped) {
  engine::Node* a = box("A", {100, 100}, {10, 10});
  engine::Node* b = box("B", {200, 100}, {10, 10});
  start();
  auto& anim = UIAnimator::of(scene);
  bool ran = false;
  anim.move(*a, {0, 0, 0}, 0.1f).delay(0.5f);
  anim.scale(*b, glm::vec3(3.0f), 0.5f).onComplete([&] { ran = true; });
  // 20 frames are 0.33 s: `a` is inside its 0.5 s delay and `b` is destroyed mid-animation. The 30
  // that follow pass 0.6 s, where the delayed move ends.
  frames(20);
  EXPECT_EQ(a->localPosition(), glm::vec3(100, 100, 0)) << "still waiting";
  scene.destroy(b);
  frames(30);
  EXPECT_EQ(a->localPosition(), glm::vec3(0));
  EXPECT_FALSE(ran);
  EXPECT_EQ(anim.count(), 0u);
}
