#pragma once
namespace app {
class Console;

// snapshot: "music" {clip, playing, volume} and "sfx" {clip, playing}.
void bindSoundConsole(Console& console);

}  // namespace app
