/*
 * Carries the game's requests to the Android host. The named commands come down to two private
 * helpers: one posts a call and forgets it, the other also brings a boolean answer back through
 * the game's main-thread queue. With no host activity a request is logged and dropped, so its
 * callback does not run.
 */
#include "host/billing.h"

#include "host/my_debug.h"
#include "platform/core/main_thread_queue.h"
#include "platform/host/host_activity.h"

namespace host = engine::host;

BillingAndroid& BillingAndroid::Instance() {
  static BillingAndroid instance;
  return instance;
}

// A null `arg` selects the call without an argument. Otherwise the string is copied into the
// posted closure, because the pointer may no longer be valid when the UI thread runs it.
void BillingAndroid::Post(std::string method, const std::string* arg) {
  host::HostActivity* activity = host::activity();
  if (!activity) {
    MyDebug::print("no host activity: " + method + " not called");
    return;
  }
  if (arg)
    activity->runOnUiThread([activity, method = std::move(method), a = *arg] { activity->call(method, a); });
  else
    activity->runOnUiThread([activity, method = std::move(method)] { activity->call(method); });
}

// Two hops: the host is asked on its UI thread, then the answer is queued for the game. Both the
// activity and the queue are needed before anything is posted, as an answer with no queue could
// not be delivered.
void BillingAndroid::PostBool(std::string method, engine::Delegate<void(bool)> callback) {
  host::HostActivity* activity = host::activity();
  engine::MainThreadQueue* game = host::gameThread();
  if (!activity || !game) {
    MyDebug::print("no host activity: " + method + " not called");
    return;
  }
  // The answer is the host's; only the main thread may act on it.
  activity->runOnUiThread([activity, game, method = std::move(method), callback = std::move(callback)]() mutable {
    const bool answer = activity->callBool(method);
    // The name is moved only after callBool has used it. The closure is mutable so that the name
    // and the callback can be moved out of it.
    engine::HostInput input{engine::HostInput::Kind::Answer, {}, std::move(method), std::nullopt, answer};
    // The callback takes its answer from the input handed back by the queue, not from the local
    // value; an empty callback is skipped.
    game->postHostInput(std::move(input), [callback = std::move(callback)](const engine::HostInput& in) {
      if (callback) callback(in.answer);
    });
  });
}

void BillingAndroid::CallAndroid(const std::string& method) { Post(method, nullptr); }
void BillingAndroid::CallAndroid(const std::string& method, const std::string& jsonparam) { Post(method, &jsonparam); }
void BillingAndroid::CanPlayGame(GamePlayed callback) { PostBool("canPlayGame", std::move(callback)); }
void BillingAndroid::ShowVideo(VideoComplete callback) { PostBool("showVideo", std::move(callback)); }

void BillingAndroid::ShowRewardVideo() { CallAndroid("showVideo"); }
void BillingAndroid::IsTimeout() { CallAndroid("isTimeout"); }
void BillingAndroid::ExitGame() {
  MyDebug::print("BillingAndroid ExitGame()");
  CallAndroid("exitGame");
}
void BillingAndroid::MoreGame() { CallAndroid("moreGame"); }
void BillingAndroid::OpenPrivacy() { CallAndroid("openPrivacy"); }
void BillingAndroid::OpenAgreement() { CallAndroid("openAgreement"); }
void BillingAndroid::OpenWarnage() { CallAndroid("openWarnage"); }

BillingIos& BillingIos::Instance() {
  static BillingIos instance;
  return instance;
}

// Callers holding an IBilling must be ready for this exception, which the Android bridge's own
// ExitGame does not raise.
void BillingIos::ExitGame() { throw NotImplementedError("BillingIos.ExitGame is not implemented"); }
