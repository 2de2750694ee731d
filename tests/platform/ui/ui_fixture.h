/*
 * Builds a fresh scene for each UI test, with one canvas node that also carries the event system.
 * Tests add elements with box() and button() first, then call start(), and from there step the
 * scene themselves.
 */
#pragma once
// A scene with a started canvas and event system, and helpers to add UI elements.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    canvasNode = scene.createNode("Canvas");
    canvas = engine::ui::addCanvas(*canvasNode);
    events = canvasNode->addComponent<engine::ui::EventSystem>();
  }

  // A rectangle centred at `centre` (canvas units) of `size`, directly under `parent`.
  engine::Node* box(const std::string& name, glm::vec2 centre, glm::vec2 size, engine::Node* parent = nullptr) {
    engine::Node* n = scene.createNode(name, parent ? parent : canvasNode);
    auto* rt = n->addComponent<engine::ui::RectTransform>();
    if (parent) {
      rt->place({0.5f, 0.5f}, size, centre);
    } else {
      // Without a parent, `centre` counts from the canvas's {0, 0} corner; with one, from the
      // parent's middle, so {0, 0} centres the box there.
      rt->place({0.0f, 0.0f}, size, centre, {0.5f, 0.5f});
    }
    n->addComponent<engine::ui::Image>();
    return n;
  }

  engine::ui::Button* button(const std::string& name, glm::vec2 centre, glm::vec2 size, int* clicks,
                             engine::Node* parent = nullptr) {
    engine::Node* n = box(name, centre, size, parent);
    auto* b = n->addComponent<engine::ui::Button>();
    // The listener keeps the pointer, so the counter must be non-null and outlive any click.
    b->addListener([clicks] { ++*clicks; });
    return b;
  }

  void start() {
    scene.start();
    // One frame has already run when a test begins its own counting.
    scene.frame(1.0f / 60.0f);
  }

  engine::Scene scene;
  engine::Node* canvasNode = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::ui::EventSystem* events = nullptr;
};
