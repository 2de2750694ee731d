#include "platform/config/settings_writer.h"

#include <toml++/toml.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/config/settings_file.h"

namespace engine {

bool writeSettings(const std::filesystem::path& file, const std::vector<SettingValue>& values, std::string& error) {
  std::error_code ec;
  // Through a link to the file it names, so the link stays.
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(file, ec)) {
    target = std::filesystem::canonical(file, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
  }
  toml::table table;
  if (std::filesystem::exists(target, ec)) {
    // A file the player made read-only is theirs to keep as it is (also when the game runs as
    // an owner the system would let write anyway).
    const auto perms = std::filesystem::status(target, ec).permissions();
    const auto writeBits = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;
    if (::access(target.c_str(), W_OK) != 0 || (perms & writeBits) == std::filesystem::perms::none) {
      error = "the file is read-only";
      return false;
    }
    try {
      table = toml::parse_file(target.string());
    } catch (const toml::parse_error& e) {
      error = "the file is not valid TOML (line " + std::to_string(e.source().begin.line) + ": " +
              std::string(e.description()) + "), so it is left as it is";
      return false;
    }
  }
  for (const SettingValue& v : values) {
    toml::node* section = table.get(v.section);
    if (section && !section->is_table()) {
      error = "[" + v.section + "] is not a table in the file, so it is left as it is";
      return false;
    }
    if (!section) section = &table.insert_or_assign(v.section, toml::table{}).first->second;
    toml::table& t = *section->as_table();
    std::visit([&](const auto& x) { t.insert_or_assign(v.key, x); }, v.value);
  }
  std::ostringstream text;
  text << table << '\n';
  return replaceSettingsFile(target, text.str(), error);
}

}  // namespace engine
