#pragma once
// The game's data files (level layouts and the like), found by a relative name such as
// "tunnel/level.toml" in the asset folders, searched in order: $KESTRUNE_ASSETS, then the nearest
// share/kestrune above the executable (PREFIX/share/kestrune when installed, a link to the source
// tree's assets in a build tree).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::assets {

// A name is relative, '/'-separated, and stays inside the asset folder: no root, no "..", no
// empty or "." parts, no backslashes.
[[nodiscard]] bool isSafeName(std::string_view name);

[[nodiscard]] std::vector<std::filesystem::path> searchFolders();

// The file's text, or nullopt (logged) when the name is unsafe or no folder holds it.
[[nodiscard]] std::optional<std::string> readText(std::string_view name);

}  // namespace engine::assets
