#include "platform/host/host_emulator.h"

#include <emscripten/emscripten.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/host_emulator_parts.h"
#include "platform/host/host_notices.h"

// In the browser the page is the host: its script (host.js) answers the play permission, plays the
// rewarded video and the interstitial and shows the notices in the page itself, and sends the host's
// messages back through the functions exported below. The page has one thread, so the host's "UI
// thread" is the page's event loop between frames: work posted to it runs before the next frame.
namespace engine::host {
namespace {

HostEmulator* current = nullptr;

// The page's answer to a host method; `text` carries what the page shows (a notice's pages, split
// by form feeds) or the video's length in seconds.
EM_JS(int, pageHostCall, (const char* method, const char* arg, const char* title, const char* text), {
  const host = globalThis.kestruneHost;
  if (!host || !host.call) return 0;
  return host.call(UTF8ToString(method), arg ? UTF8ToString(arg) : null, UTF8ToString(title),
                   UTF8ToString(text)) ? 1 : 0;
});

EM_JS(void, pageHostAnswer, (const char* method, const char* value), {
  const host = globalThis.kestruneHost;
  if (host && host.setAnswer) host.setAnswer(UTF8ToString(method), UTF8ToString(value));
});

std::string joinPages(const Notice& notice) {
  std::string text;
  for (auto page : notice.pages) {
    if (!text.empty()) text += '\f';
    text += page;
  }
  return text;
}

}  // namespace

HostEmulator::HostEmulator(Scene& scene, const Settings::Host& settings, std::string videoReceiver,
                           bool settleEveryFrame)
    : scene_(scene),
      settings_(settings),
      videoReceiver_(std::move(videoReceiver)),
      settle_(settleEveryFrame),
      canPlayGame_(settings.canPlayGame),
      videoCompletes_(videoSettingCompletes(settings.video)) {
  work_.reserve(16);
  scene_.addSystem(this);
  current = this;
  pageHostAnswer("canPlayGame", canPlayGame_ ? "true" : "false");
  pageHostAnswer("showVideo", videoCompletes_ ? "complete" : "fail");
  pageHostAnswer("videoReceiver", videoReceiver_.c_str());
}

HostEmulator::~HostEmulator() {
  if (current == this) current = nullptr;
  scene_.removeSystem(this);
}

void HostEmulator::runOnUiThread(Work work) { work_.push_back(std::move(work)); }

void HostEmulator::waitIdle() {
  if (running_) return;  // work posting work runs it in the same pass
  running_ = true;
  while (!work_.empty()) {
    Work work = std::move(work_.front());
    work_.erase(work_.begin());
    work();
  }
  running_ = false;
}

void HostEmulator::call(std::string_view method) { invoke(method, nullptr); }
void HostEmulator::call(std::string_view method, const std::string& arg) { invoke(method, &arg); }
bool HostEmulator::callBool(std::string_view method) { return invoke(method, nullptr); }
bool HostEmulator::callBool(std::string_view method, const std::string& arg) { return invoke(method, &arg); }

bool HostEmulator::invoke(std::string_view method, const std::string* arg) {
  calls_.push_back({std::string(method), arg ? std::optional<std::string>(*arg) : std::nullopt});
  const std::string name(method);
  std::string title, text;
  if (method == "openPrivacy" || method == "openAgreement" || method == "openWarnage") {
    const Notice& n = method == "openPrivacy"     ? privacyNotice()
                      : method == "openAgreement" ? userAgreement()
                                                  : ageNotice();
    title = std::string(n.title);
    text = joinPages(n);
  } else if (method == "showVideo") {
    text = std::to_string(settings_.videoSeconds);
  }
  const bool answer = pageHostCall(name.c_str(), arg ? arg->c_str() : nullptr, title.c_str(), text.c_str()) != 0;
  log::info("host: the page answered {} with {}", method, answer);
  if (method == "exitGame" && onExit_) scene_.mainThread().post(onExit_);
  return answer;
}

// The page draws whatever it shows over the game, so the game's own overlay stays empty.
Overlay HostEmulator::overlay() const { return {}; }
OverlayKind HostEmulator::overlayKind() const { return OverlayKind::None; }
std::size_t HostEmulator::overlayPage() const { return 0; }
float HostEmulator::overlaySecondsLeft() const { return 0.0f; }
void HostEmulator::advanceOverlay() {}
void HostEmulator::closeOverlay() {}

void HostEmulator::finishVideo(bool completed) {
  log::info("host: the video ended, {}", completed ? "watched to the end" : "failed");
  runOnUiThread([this, completed] {
    deliver(videoReceiver_, completed ? "VideoCompleteCallback" : "VideoFailCallback", std::nullopt);
  });
}

void HostEmulator::deliver(std::string object, std::string method, std::optional<std::string> arg) {
  Scene* scene = &scene_;
  scene_.mainThread().post([scene, object = std::move(object), method = std::move(method), arg = std::move(arg)] {
    scene->sendMessage(object, method, arg ? &*arg : nullptr);
  });
}

void HostEmulator::send(std::string object, std::string method, std::optional<std::string> arg) {
  runOnUiThread([this, object = std::move(object), method = std::move(method), arg = std::move(arg)]() mutable {
    deliver(std::move(object), std::move(method), std::move(arg));
  });
}

void HostEmulator::setExitHandler(std::function<void()> onExit) { onExit_ = std::move(onExit); }

bool HostEmulator::setAnswer(std::string_view method, std::string_view value, std::string& error) {
  if (method == "canPlayGame" && (value == "true" || value == "false")) {
    canPlayGame_ = value == "true";
  } else if (method == "showVideo" && (value == "complete" || value == "fail")) {
    videoCompletes_ = value == "complete";
  } else {
    error = "the host has no answer to set for " + std::string(method) + " " + std::string(value) +
            "; try canPlayGame true|false or showVideo complete|fail";
    return false;
  }
  pageHostAnswer(std::string(method).c_str(), std::string(value).c_str());
  return true;
}

std::vector<HostCall> HostEmulator::calls() {
  waitIdle();
  return calls_;
}

void HostEmulator::beforeFrame(Scene&) { waitIdle(); }

void HostEmulator::afterLateUpdate(Scene&) {
  if (!announced_) {
    announced_ = true;
    if (!settings_.market.empty()) send("Markets", "setMarket", settings_.market);
    if (!settings_.user.empty()) send("Users", "GetUserInfoFromClient", settings_.user);
  }
  waitIdle();
}

// What the page's host sends: a message to a scene object (the video's outcome included, to the
// receiver it was told).
void pageMessage(const char* object, const char* method, const char* arg) {
  if (!current || !object || !method) return;
  current->send(object, method, arg ? std::optional<std::string>(arg) : std::nullopt);
}

}  // namespace engine::host

extern "C" {
EMSCRIPTEN_KEEPALIVE void kestrune_host_message(const char* object, const char* method, const char* arg) {
  engine::host::pageMessage(object, method, arg);
}
}
