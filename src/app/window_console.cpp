#include "app/window_console.h"

namespace app {

void bindAppEventCommands(Console& console, engine::AppEvents& events) {
  console.addCommand("app", [&events](std::string_view args) -> Console::Json {
    std::string_view rest = args;
    const std::string_view what = nextWord(rest);
    if (what == "focus-lost") events.raise(engine::AppEvent::FocusLost);
    else if (what == "focus-gained") events.raise(engine::AppEvent::FocusGained);
    else if (what == "minimised") events.raise(engine::AppEvent::Minimised);
    else if (what == "restored") events.raise(engine::AppEvent::Restored);
    else return {{"error", "usage: app focus-lost|focus-gained|minimised|restored"}};
    return {{"ok", true}};
  });
}

}  // namespace app
