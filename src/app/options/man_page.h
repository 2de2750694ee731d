#pragma once
// The manual page kestrune(6), in roff, written from the option table.
#include <string>

namespace app {

[[nodiscard]] std::string manPage();

}  // namespace app
