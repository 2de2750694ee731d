#pragma once
// What the desktop emulator and the browser page's host share, so both read the settings alike.
#include <string>

namespace engine::host {

// `[host] video`: "complete" or "fail"; anything else is warned about and completes.
[[nodiscard]] bool videoSettingCompletes(const std::string& video);

}  // namespace engine::host
