/*
 * Finds and reads game assets by relative name. A name is checked first, then tried in each search
 * folder in turn, with the environment's folder ahead of the one found above the executable. The
 * folder list is rebuilt on each read, and a refused, missing or unreadable asset is logged and
 * returned as nullopt.
 */
#include "platform/assets/asset_files.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/log.h"

namespace engine::assets {
namespace {

constexpr const char* kInstalledFolder = "share/kestrune";
// Test binaries sit deepest, in BUILD/tests/SUBSYSTEM/PART/.
constexpr int kFoldersAbove = 4;

std::filesystem::path executableFolder() {
  std::array<char, 4096> buffer{};
  // readlink adds no terminator, so the length it returns bounds the string.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n))).parent_path();
}

}  // namespace

bool isSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // The bound includes name.size() so that "a/" is seen to end in an empty part and is refused, as
  // "a//b" is.
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::vector<std::filesystem::path> searchFolders() {
  std::vector<std::filesystem::path> folders;
  if (const char* env = std::getenv("KESTRUNE_ASSETS"); env && *env) folders.emplace_back(env);
  if (const auto exe = executableFolder(); !exe.empty()) {
    // Installed: PREFIX/bin (or games)/kestrune beside PREFIX/share/kestrune. The build tree has
    // BUILD/share/kestrune too, a link to the source assets, a few folders above every binary.
    std::filesystem::path above = exe.parent_path();
    // For /usr/bin/kestrune the walk starts at /usr and tries /usr/share/kestrune first.
    for (int level = 0; level < kFoldersAbove && !above.empty(); ++level) {
      std::error_code ec;
      if (std::filesystem::is_directory(above / kInstalledFolder, ec)) {
        folders.push_back(above / kInstalledFolder);
        break;
      }
      // The root is its own parent, so going on would only test it again.
      if (above == above.root_path()) break;
      above = above.parent_path();
    }
  }
  return folders;
}

std::optional<std::string> readText(std::string_view name) {
  if (!isSafeName(name)) {
    log::error("asset name '{}' is not a relative path inside the assets folder", name);
    return std::nullopt;
  }
  for (const auto& folder : searchFolders()) {
    const auto file = folder / std::filesystem::path(std::string(name));
    std::error_code ec;
    // A missing file or a failed query moves on to the next folder.
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      log::error("asset {} exists but cannot be read", file.string());
      // An unreadable match ends the search; a copy in a later folder is not tried.
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  log::error("asset '{}' not found; looked in $KESTRUNE_ASSETS and in share/kestrune above the executable "
             "(is the game installed whole?)",
             name);
  return std::nullopt;
}

}  // namespace engine::assets
