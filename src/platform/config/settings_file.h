#pragma once
// Writing the player's settings file, which is theirs to edit: it is created, never replaced.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class CreateResult { Created, AlreadyThere, Failed };

// Writes `text` to `file`, creating its folders, only when nothing is at that path. The file
// appears whole or not at all; `error` says why on Failed.
[[nodiscard]] CreateResult createSettingsFile(const std::filesystem::path& file, std::string_view text,
                                              std::string& error);

// Replaces `file` with `text` atomically (written beside it, then renamed over it), so a reader
// sees the old file or the new one, never half of either. False with `error` set when it could
// not be written; the old file is then untouched.
[[nodiscard]] bool replaceSettingsFile(const std::filesystem::path& file, std::string_view text, std::string& error);

}  // namespace engine
