/*
 * Turns the theme and screen files into node trees under one canvas, and gathers the errors found
 * in them on the way. loadUiFiles reads the theme first and then the screens it lists, checking
 * texture and component names as it parses. buildUiContent builds screens only when that gave no
 * errors: ScreenBuilder sorts each file's flat element list into a tree, createElement makes a
 * node with its graphics and controls, and the named components follow once the children exist.
 * Checking and building use the same merged table of component classes, so a name that passed the
 * check can be built.
 */
#include "scene/ui_content.h"

#include <fmt/format.h>

#include <string>

#include "platform/assets/asset_files.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_group.h"
#include "ghost/record_readout.h"
#include "scene/ui_textures.h"
#include "ui/button_press_anim.h"
#include "ui/hud.h"
#include "ui/info_popup.h"
#include "ui/main_menu_anim.h"
#include "ui/menu_screen.h"
#include "ui/menu_navigator.h"
#include "ui/menu_system.h"
#include "ui/settings_menu.h"
#include "ui/run_end_screens.h"

namespace scene {
namespace {

using engine::Node;
using engine::Scene;

// The lambda's explicit return type turns the T* into the base pointer, so factories for different
// classes share one signature and fit in one map.
template <typename T>
UiScreenClasses::Factory adds() {
  return [](Node& n) -> engine::Component* { return n.addComponent<T>(); };
}

// The menus' own components, with the subsystems' ones on top.
UiScreenClasses withMenuClasses(const UiScreenClasses& classes) {
  UiScreenClasses all;
  all.components = {
      {"MenuScreen", adds<Varnel::Kestrune::MenuScreen>()},   {"ContinueMenu", adds<Varnel::Kestrune::ContinueMenu>()},
      {"RestartMenu", adds<Varnel::Kestrune::RestartMenu>()}, {"HUD", adds<Varnel::Kestrune::HUD>()},
      {"InfoPopup", adds<Varnel::Kestrune::InfoPopup>()},     {"MainMenuAnim", adds<MainMenuAnim>()},
      {"SettingsMenu", adds<Varnel::Kestrune::SettingsMenu>()}, {"RecordReadout", adds<Varnel::Kestrune::RecordReadout>()},
  };
  // A name in both tables takes the subsystem's factory; a plain insert would keep the menus' own.
  for (const auto& [name, factory] : classes.components) all.components.insert_or_assign(name, factory);
  return all;
}

// --- building ------------------------------------------------------------------------------------

void applyImage(engine::ui::Image& img, const ImageLook& look) {
  // Only what the file sets is written, here and in applyText; anything else keeps the component's
  // own default. Giving a bottom colour is also what switches the gradient on.
  if (look.colour) img.color = *look.colour;
  if (look.gradientBottom) {
    img.gradient = true;
    img.gradientBottom = *look.gradientBottom;
  }
  if (look.cornerRadius) img.cornerRadius = *look.cornerRadius;
  if (look.outlineWidth) img.outlineWidth = *look.outlineWidth;
  if (look.outlineColour) img.outlineColor = *look.outlineColour;
  if (look.raycast) img.raycastTarget = *look.raycast;
  if (!look.texture.empty()) img.texture = ui::textureNamed(look.texture);
}

// Texts never take taps unless the file says so: the element under them does.
void applyText(engine::ui::Text& t, const TextLook& look, bool raycast) {
  t.setText(look.text);
  if (look.fontSize) t.fontSize = *look.fontSize;
  if (look.colour) t.color = *look.colour;
  if (look.shadow) t.shadowColor = *look.shadow;
  if (look.bold) t.bold = *look.bold;
  if (look.wrap) t.wrap = *look.wrap;
  if (look.align) t.alignment = *look.align;
  t.raycastTarget = raycast;
}

// Makes one element and the fixed parts of its type, but not the elements nested under it in the
// file; ScreenBuilder adds those afterwards, so the parts come first among the children.
Node* createElement(Scene& scene, Node* parent, const ElementSpec& e) {
  // The node is named by the last part of its path: "MainMenu/Panel/ExitButton" becomes
  // "ExitButton" under the parent passed in.
  const auto slash = e.path.rfind('/');
  Node* n = scene.createNode(slash == std::string::npos ? e.path : e.path.substr(slash + 1), parent);
  auto* rect = n->addComponent<engine::ui::RectTransform>();
  if (e.placed) rect->place(e.anchor, e.size, e.position, e.pivot);
  else rect->stretch(e.stretch.x, e.stretch.y, e.stretch.z, e.stretch.w);
  // Any type of element may carry a group, not just ElementType::Group.
  if (e.group) {
    auto* group = n->addComponent<engine::ui::UIGroup>();
    group->alpha = e.alpha;
    group->blocksRaycasts = e.blocksRaycasts;
    group->interactable = e.interactable;
  }
  switch (e.type) {
    // A bare node with its rectangle, and the group settings above if the file asks for them.
    case ElementType::Group:
      break;
    case ElementType::Image:
      applyImage(*n->addComponent<engine::ui::Image>(), e.image);
      break;
    case ElementType::Text:
      // The raycast setting is read from the image look even for a text, which has no image; left
      // unset, it means no taps.
      applyText(*n->addComponent<engine::ui::Text>(), e.text, e.image.raycast.value_or(false));
      break;
    case ElementType::Button: {
      applyImage(*n->addComponent<engine::ui::Image>(), e.image);
      auto* button = n->addComponent<engine::ui::Button>();
      // Without a command the button gets no binding.
      if (!e.command.empty()) button->bindMessage(e.target, e.command);
      n->addComponent<buttonPressAnim>();
      // The label fills the button and takes no taps, so they reach the button's own image.
      Node* label = scene.createNode("Text", n);
      label->addComponent<engine::ui::RectTransform>()->stretch();
      applyText(*label->addComponent<engine::ui::Text>(), e.text, false);
      break;
    }
    case ElementType::Input: {
      applyImage(*n->addComponent<engine::ui::Image>(), e.image);
      n->addComponent<engine::ui::InputField>()->characterLimit = static_cast<std::size_t>(e.characterLimit);
      break;
    }
    case ElementType::Slider: {
      applyImage(*n->addComponent<engine::ui::Image>(), e.image);
      // The parts take no taps of their own: the track does, over its whole width.
      Node* fill = scene.createNode("Fill", n);
      fill->addComponent<engine::ui::RectTransform>()->stretch();
      auto* fillImage = fill->addComponent<engine::ui::Image>();
      // Unset part colours fall back to white, while the fill takes its corner radius from the
      // track so that their ends match.
      fillImage->color = e.fillColour.value_or(glm::vec4(1.0f));
      fillImage->cornerRadius = e.image.cornerRadius.value_or(0.0f);
      fillImage->raycastTarget = false;
      Node* handle = scene.createNode("Handle", n);
      handle->addComponent<engine::ui::RectTransform>()->place({0.0f, 0.5f}, glm::vec2(e.handleSize));
      auto* handleImage = handle->addComponent<engine::ui::Image>();
      handleImage->color = e.handleColour.value_or(glm::vec4(1.0f));
      // Half the side of a square makes it a circle: a handle of 40 gets a radius of 20.
      handleImage->cornerRadius = e.handleSize * 0.5f;
      handleImage->raycastTarget = false;
      auto* slider = n->addComponent<engine::ui::Slider>();
      slider->minValue = e.minValue;
      slider->maxValue = e.maxValue;
      slider->stepSize = e.step;
      slider->wholeNumbers = e.wholeNumbers;
      // The starting value goes in after the limits and the step, and without notice, since
      // building the menu is not a change made by the player.
      slider->setValueWithoutNotify(e.minValue);
      break;
    }
    case ElementType::Toggle: {
      applyImage(*n->addComponent<engine::ui::Image>(), e.image);
      // A mark on the right end over a dim well that shows where it goes, a label over the rest.
      const float h = e.size.y;
      Node* well = scene.createNode("Well", n);
      // Sizes follow the height given in the file. For a height of 100 the well is 62 across and
      // the mark 50, both offset 55 in from the right edge; each corner radius is half the side,
      // which makes them round.
      well->addComponent<engine::ui::RectTransform>()->place({1.0f, 0.5f}, glm::vec2(h * 0.62f), {-h * 0.55f, 0.0f});
      auto* wellImage = well->addComponent<engine::ui::Image>();
      wellImage->color = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);
      wellImage->cornerRadius = h * 0.31f;
      wellImage->outlineWidth = 2.0f;
      // Multiplying by 0.6 in the last component alone keeps the mark's colour and lowers its
      // opacity.
      wellImage->outlineColor = e.checkColour.value_or(glm::vec4(1.0f)) * glm::vec4(1.0f, 1.0f, 1.0f, 0.6f);
      wellImage->raycastTarget = false;
      Node* check = scene.createNode("Check", n);
      check->addComponent<engine::ui::RectTransform>()->place({1.0f, 0.5f}, glm::vec2(h * 0.5f),
                                                              {-h * 0.55f, 0.0f});
      auto* mark = check->addComponent<engine::ui::Image>();
      mark->color = e.checkColour.value_or(glm::vec4(1.0f));
      mark->cornerRadius = h * 0.25f;
      mark->raycastTarget = false;
      Node* label = scene.createNode("Text", n);
      // For a height of 100 the label starts 40 in from the left and stops 110 short of the right,
      // which leaves room for the mark.
      label->addComponent<engine::ui::RectTransform>()->stretch(h * 0.4f, 0.0f, h * 1.1f, 0.0f);
      // A copy, as the element is const and only a missing alignment is to be filled in.
      TextLook look = e.text;
      if (!look.align) look.align = engine::ui::TextAlign::MiddleLeft;
      applyText(*label->addComponent<engine::ui::Text>(), look, false);
      n->addComponent<engine::ui::Toggle>();
      break;
    }
  }
  return n;
}

// Builds one screen file in two passes: the constructor links elements by index, then build walks
// the links and creates nodes. It keeps references to the scene, file and classes, so they have to
// outlive it.
class ScreenBuilder {
 public:
  ScreenBuilder(Scene& scene, const ScreenFile& file, const UiScreenClasses& classes)
      : scene_(scene), file_(file), classes_(classes), children_(file.elements.size()) {
    // The keys are views into the file's own path strings, which stay put while this map exists.
    std::map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < file.elements.size(); ++i) {
      const std::string& path = file.elements[i].path;
      index.emplace(path, i);
      const auto slash = path.rfind('/');
      // A parent must be listed before its children, or at() throws. The paths "A", "A/B" and
      // "A/B/C" give roots_ {0}, children_[0] {1} and children_[1] {2}. Siblings keep the order of
      // the file.
      if (slash == std::string::npos) roots_.push_back(i);
      else children_[index.at(std::string_view(path).substr(0, slash))].push_back(i);
    }
  }

  void build(Node* canvas) {
    for (std::size_t i : roots_) build(canvas, i);
  }

 private:
  // A node's components come once its subtree exists: their creation steps find its children.
  void build(Node* parent, std::size_t i) {
    const ElementSpec& e = file_.elements[i];
    Node* n = createElement(scene_, parent, e);
    for (std::size_t c : children_[i]) build(n, c);
    for (const std::string& name : e.components) {
      // at() throws on an unknown name; loadUiFiles has already turned such names into errors.
      engine::Component* component = classes_.components.at(name)(*n);
      // The files are checked: the selected element is there.
      if (auto* screen = dynamic_cast<Varnel::Kestrune::MenuScreen*>(component)) {
        // Both paths are looked up from this node, so they are relative to the screen. Left empty,
        // they keep the component's own value, whereas backCommand is overwritten even by an empty
        // one.
        if (!e.defaultSelected.empty()) screen->defaultUIItem = n->find(e.defaultSelected);
        if (!e.back.empty()) screen->backUIItem = n->find(e.back);
        screen->backCommand = e.backCommand;
      }
    }
    // Code that takes clicks makes a control the keys can reach too.
    if (!n->getComponent<engine::ui::Selectable>())
      for (const auto& c : n->components())
        if (dynamic_cast<engine::ui::PointerClickHandler*>(c.get())) {
          // Nodes that already have a Selectable, such as buttons, are passed over. The loop has
          // to end here: one target is enough, and adding a component may invalidate the list
          // being walked.
          n->addComponent<engine::ui::ClickTarget>();
          break;
        }
    // Done last, so the node is still active itself while its children and components are added.
    if (!e.active) n->setActive(false);
  }

  Scene& scene_;
  const ScreenFile& file_;
  const UiScreenClasses& classes_;
  std::vector<std::vector<std::size_t>> children_;
  std::vector<std::size_t> roots_;
};

// The desktop has no host to show more games or to close the game: its exit button quits the
// program itself and the more-games button is not shown. The phone paths keep the file's binding.
void fitToPlatform(Scene& scene) {
  // Os::Other is the desktop case here; on other systems nothing is changed.
  if (engine::platform().os != engine::Os::Other) return;
  if (Node* more = scene.findNode("MainMenu/Panel/MoreGamesButton")) more->setActive(false);
  if (Node* exit = scene.findNode("MainMenu/Panel/ExitButton"))
    if (auto* button = exit->getComponent<engine::ui::Button>()) {
      // Clearing comes first: otherwise one press would send the file's command as well as the new
      // one, and clearing afterwards would drop both.
      button->clearListeners();
      button->bindMessage("GameManager", "QuitToDesktop");
    }
}

}  // namespace

// Errors are collected instead of stopping at the first. A missing or faulty theme ends the load
// early, because the screens are parsed against it, but a faulty screen does not keep the next
// from being read.
UiFiles loadUiFiles(const UiScreenClasses& classes) {
  const UiScreenClasses all = withMenuClasses(classes);
  // isComponent refers to the local table, so the vocabulary must not outlive this call.
  const UiVocabulary vocabulary{
      .isTexture = [](std::string_view name) { return ui::isTextureName(name); },
      .isComponent = [&all](std::string_view name) { return all.components.contains(name); },
  };
  UiFiles out;
  const std::string themeName(kUiThemeAsset);
  const auto themeText = engine::assets::readText(kUiThemeAsset);
  if (!themeText) {
    out.errors.push_back(fmt::format("{}: the file is missing from the asset folders", themeName));
    return out;
  }
  ThemeParse theme = parseUiTheme(*themeText, themeName, vocabulary);
  out.errors = std::move(theme.errors);
  out.theme = std::move(theme.theme);
  if (!out.ok()) return out;
  for (std::size_t i = 0; i < out.theme.screens.size(); ++i) {
    const std::string name = std::string(kUiFolder) + out.theme.screens[i];
    // A name that fails the check is never opened, and it is reported in the same words as a file
    // that is not there.
    const auto text = engine::assets::isSafeName(name) ? engine::assets::readText(name) : std::nullopt;
    if (!text) {
      out.errors.push_back(fmt::format("{}: line {}: screens lists '{}', which is not a file of the asset folders' ui/",
                                       themeName, out.theme.screenLines[i], out.theme.screens[i]));
      continue;
    }
    ScreenParse screen = parseScreen(*text, name, out.theme, vocabulary);
    for (std::string& e : screen.errors) out.errors.push_back(std::move(e));
    // A screen is kept even when its parse gave errors, so callers have to ask ok() before using
    // the screens.
    out.screens.push_back(std::move(screen.screen));
  }
  return out;
}

void buildUiContent(Scene& scene, const UiScreenClasses& classes) {
  Node* canvas = scene.createNode("Canvas");
  engine::ui::addCanvas(*canvas);
  canvas->addComponent<engine::ui::EventSystem>();
  const UiScreenClasses all = withMenuClasses(classes);
  const UiFiles files = loadUiFiles(classes);
  for (const std::string& e : files.errors) engine::log::error("{}", e);
  // All or nothing: one bad line in one file leaves out every screen, though the canvas and the
  // menu components are still made.
  if (!files.ok()) {
    engine::log::error("the screen files have errors; no screen is built. Fix the lines above.");
  } else {
    for (const ScreenFile& file : files.screens) ScreenBuilder(scene, file, all).build(canvas);
    // Has to follow the loop, as it looks up finished nodes by path.
    fitToPlatform(scene);
  }
  // Added after the screens, in the same children-first order that ScreenBuilder keeps.
  canvas->addComponent<Varnel::Kestrune::MenuSystem>();
  canvas->addComponent<Varnel::Kestrune::MenuNavigator>();
}

}  // namespace scene
