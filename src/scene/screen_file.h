#pragma once
// The UI as a designer writes it (assets/ui/): canvas.toml names the screens back to front and
// holds the palette, the font sizes and the styles; each screen file lists its nodes by their path
// below the canvas, each node one element (group, image, text, button or text entry) with its
// rectangle, look, label, the command a button sends and the code components it carries.
// Parsing checks every key and value, so a typo is reported with its file and line instead of
// silently drawing a different screen.
#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text.h"

namespace scene {

enum class ElementType { Group, Image, Text, Button, Input, Slider, Toggle };

// What the parsed value leaves unset keeps the engine's default.
struct ImageLook {
  std::optional<glm::vec4> colour;
  std::optional<glm::vec4> gradientBottom;  // set: a vertical gradient from `colour`
  std::optional<float> cornerRadius;
  std::optional<float> outlineWidth;
  std::optional<glm::vec4> outlineColour;
  std::optional<bool> raycast;
  std::string texture;  // one of the pictures painted in code, by name
};

struct TextLook {
  std::string text;
  std::optional<int> fontSize;
  std::optional<glm::vec4> colour;
  std::optional<glm::vec4> shadow;
  std::optional<bool> bold;
  std::optional<bool> wrap;
  std::optional<engine::ui::TextAlign> align;
};

struct ElementSpec {
  std::string path;  // below the canvas, e.g. "MainMenu/Panel/StartButton"
  std::string file;
  int line = 0;
  ElementType type = ElementType::Group;
  bool active = true;

  // Either placed at an anchor of the parent, or stretched over it with margins.
  bool placed = false;
  glm::vec2 anchor{0.5f};
  glm::vec2 size{100.0f};
  glm::vec2 position{0.0f};
  glm::vec2 pivot{0.5f};
  glm::vec4 stretch{0.0f};  // left, bottom, right, top

  ImageLook image;  // image, button and text entry
  TextLook text;    // text, and a button's "Text" label

  std::string target = "GameManager";  // the object a button's command is sent to by name
  std::string command;

  bool group = false;  // a UI group: opacity and pointer blocking for the subtree
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;

  int characterLimit = 0;  // text entry; 0: no limit

  // A slider's range, key step and parts.
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float step = 0.1f;
  bool wholeNumbers = false;
  std::optional<glm::vec4> fillColour;
  std::optional<glm::vec4> handleColour;
  float handleSize = 44.0f;
  // A toggle's mark while on.
  std::optional<glm::vec4> checkColour;

  std::vector<std::string> components;  // code components by name, added once the subtree exists
  std::string defaultSelected;          // a menu screen's first selected element, below this node
  int defaultSelectedLine = 0;
  std::string back;                     // a menu screen's button that Escape (B) presses, below it
  int backLine = 0;
  std::string backCommand;              // or the command Escape sends to GameManager
};

struct ScreenFile {
  std::string name;  // e.g. "ui/main_menu.toml"
  std::vector<ElementSpec> elements;  // parents before children
};

// A style's keys as written in canvas.toml; a node naming the style takes them under its own.
struct StyleTable;

struct UiTheme {
  std::vector<std::string> screens;  // back to front
  std::vector<int> screenLines;      // where each is listed, for messages
  std::map<std::string, glm::vec4, std::less<>> colours;
  std::map<std::string, int, std::less<>> fontSizes;
  std::map<std::string, std::shared_ptr<const StyleTable>, std::less<>> styles;
};

// The names the files may use that code supplies.
struct UiVocabulary {
  std::function<bool(std::string_view)> isTexture;
  std::function<bool(std::string_view)> isComponent;
};

struct ThemeParse {
  UiTheme theme;
  std::vector<std::string> errors;  // "FILE: line N: what is wrong and how to fix it"
  [[nodiscard]] bool ok() const { return errors.empty(); }
};

struct ScreenParse {
  ScreenFile screen;
  std::vector<std::string> errors;
  [[nodiscard]] bool ok() const { return errors.empty(); }
};

[[nodiscard]] ThemeParse parseUiTheme(std::string_view tomlText, std::string_view file, const UiVocabulary& vocabulary);
[[nodiscard]] ScreenParse parseScreen(std::string_view tomlText, std::string_view file, const UiTheme& theme,
                                      const UiVocabulary& vocabulary);

// Where the UI lives among the assets.
inline constexpr std::string_view kUiFolder = "ui/";
inline constexpr std::string_view kUiThemeAsset = "ui/canvas.toml";

}  // namespace scene
