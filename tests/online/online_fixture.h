#pragma once
// A scene wired as the application wires it for the online services: a store on disk, settings
// pointing at stand-in services on 127.0.0.1, the HTTP client posting to the scene's main-thread
// queue, and the web client bound to them. Frames run on demand until something happens.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/users.h"
#include "online/web.h"
#include "platform/config/settings.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/net/http.h"
#include "platform/net/net_test_support.h"
#include "platform/store/key_value_store.h"
#include "services/services.h"

namespace onlinetest {

using namespace std::chrono_literals;

// A key the stand-in insists on, so a lookup only succeeds when the real key was sent.
inline constexpr const char* kLookupKey = "5f2c9a0e7b1d4c3a8e6f0b9d2a7c4e1f";

struct FixtureOptions {
  bool https = false;
  double totalTimeout = 5.0;
};

class OnlineTest : public ::testing::Test {
 protected:
  explicit OnlineTest(FixtureOptions options = {}) : options_(options) {}

  void SetUp() override {
    engine::log::init(true);
    engine::log::clearCaptured();
    standin::Config config;
    config.ipKey = kLookupKey;
    config.stallSeconds = 20.0;
    config.adcode = "440000";
    if (options_.https) {
      certificate_ = std::make_unique<nettest::TestCertificate>();
      ASSERT_TRUE(certificate_->made) << "openssl could not make a test certificate";
      config.certFile = certificate_->cert;
      config.keyFile = certificate_->key;
    }
    services = std::make_unique<standin::Services>(config);
    ASSERT_TRUE(services->start()) << services->error();

    store = engine::KeyValueStore::open(dir_.path() / "store.sqlite3");
    settings.services.east = services->regionUrl("east");
    settings.services.north = services->regionUrl("north");
    settings.services.west = services->regionUrl("west");
    settings.services.south = services->regionUrl("south");
    settings.services.ipLocationUrl = services->ipLocationUrl();
    settings.services.ipLocationKey = kLookupKey;
    if (options_.https) settings.services.caFile = certificate_->cert;

    engine::net::HttpOptions http;
    http.connectTimeout = 2.0;
    http.totalTimeout = options_.totalTimeout;
    http.caFile = settings.services.caFile;
    client = std::make_unique<engine::net::HttpClient>(
        http, [this](std::function<void()> work) { scene.mainThread().post(std::move(work)); });

    scene.provide<engine::KeyValueStore>(store.get());
    scene.provide<const engine::Settings>(&settings);
    scene.provide<engine::net::HttpClient>(client.get());
    users = scene.createNode("Users")->addComponent<Users>();
    scene.start();
    Ambervale::Scripts::Net::Web::Instance().Init(scene);
  }

  void TearDown() override {
    // As the application does: no completion may be posted to a scene that is going away.
    if (client) client->shutdown();
    Ambervale::Scripts::Net::Web::Instance().Shutdown();
  }

  // Runs frames until `done` holds; false when `limit` of wall time passes first.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      scene.frame(1.0f / 60.0f);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Runs frames until every request has come back and been handled.
  bool settle() {
    if (!runUntil([this] { return client->inFlight() == 0; })) return false;
    for (int i = 0; i < 3; ++i) scene.frame(1.0f / 60.0f);
    return true;
  }

  void hostSends(const std::string& json) {
    ASSERT_TRUE(scene.sendMessage("Users", "GetUserInfoFromClient", &json));
  }

  // The request bodies the stand-in received on `path` (e.g. "/north/v1/newuser/").
  std::vector<standin::RecordedRequest> received(const std::string& suffix) const {
    std::vector<standin::RecordedRequest> out;
    for (auto& request : services->requests()) {
      if (request.path.size() >= suffix.size() &&
          request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        out.push_back(request);
      }
    }
    return out;
  }

  static std::vector<std::string> logLines() {
    std::vector<std::string> out;
    for (auto& line : engine::log::recent(100000)) out.push_back(line.text);
    return out;
  }
  // Whether `text` went to the log through the online debug writer.
  static bool printed(const std::string& text) {
    for (auto& line : logLines()) {
      if (line == "###:" + text) return true;
    }
    return false;
  }

  FixtureOptions options_;
  std::unique_ptr<nettest::TestCertificate> certificate_;  // HTTPS only
  TestDir dir_{"online"};
  std::unique_ptr<standin::Services> services;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::Settings settings;
  engine::Scene scene;
  std::unique_ptr<engine::net::HttpClient> client;
  Users* users = nullptr;
};

}  // namespace onlinetest
