#pragma once
// The platform bridges to the host application. The game's commands call these; nothing else in
// the game reaches the host.
#include <stdexcept>
#include <string>

#include "platform/core/delegate.h"

// A platform bridge.
class IBilling {
 public:
  virtual ~IBilling() = default;
  virtual void ExitGame() = 0;
};

// The Android bridge: every host call is posted to the host's UI thread and returns at once.
class BillingAndroid final : public IBilling {
 public:
  // Delegates: asking the host allocates nothing once the block pool has warmed up.
  using GamePlayed = engine::Delegate<void(bool play)>;
  using VideoComplete = engine::Delegate<void(bool complete)>;

  static BillingAndroid& Instance();

  // Post a call of the named host method, with no argument or one string argument.
  static void CallAndroid(const std::string& method);
  static void CallAndroid(const std::string& method, const std::string& jsonparam);
  // Post "canPlayGame"; its answer reaches `callback` on the game's main thread.
  static void CanPlayGame(GamePlayed callback);
  // Post "showVideo"; its boolean result reaches `callback` on the main thread.
  static void ShowVideo(VideoComplete callback);

  void ShowRewardVideo();
  void IsTimeout();
  void ExitGame() override;
  void MoreGame();
  void OpenPrivacy();
  void OpenAgreement();
  void OpenWarnage();

 private:
  BillingAndroid() = default;
  static void Post(std::string method, const std::string* arg);
  static void PostBool(std::string method, engine::Delegate<void(bool)> callback);
};

// What a bridge raises for an operation its platform does not provide.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The iOS bridge. It provides no exit: ExitGame raises NotImplementedError.
class BillingIos final : public IBilling {
 public:
  static BillingIos& Instance();
  void ExitGame() override;

 private:
  BillingIos() = default;
};
