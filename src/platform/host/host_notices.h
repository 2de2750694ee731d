#pragma once
// The notice pages the desktop host shows for "openPrivacy", "openAgreement" and "openWarnage",
// standing in for the pages a phone host opens.
#include <string>
#include <string_view>
#include <vector>

namespace engine::host {

struct Notice {
  std::string_view title;
  std::vector<std::string_view> pages;  // each page one screenful of text, paragraphs split by '\n'
};

[[nodiscard]] const Notice& privacyNotice();
[[nodiscard]] const Notice& userAgreement();
[[nodiscard]] const Notice& ageNotice();

}  // namespace engine::host
