#pragma once
// Shared pieces of the network tests: a main-thread queue the tests drain themselves, a scratch
// folder, a self-signed certificate for 127.0.0.1, and a stand-in service fixture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/http.h"
#include "services/services.h"
#include "support/temp_dir.h"

namespace nettest {

using namespace std::chrono_literals;

// Stands in for the engine's main-thread queue: the network thread posts, the test thread runs.
class MainQueue {
 public:
  engine::net::Poster poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    };
  }

  [[nodiscard]] std::size_t queued() const {
    std::lock_guard lock(mutex_);
    return work_.size();
  }

  // Waits, without running anything, until some work was posted.
  bool waitForWork(std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (queued() == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  void drain() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(work_);
    }
    for (auto& work : batch) work();
  }

  // Drains, as frames would, until `done` holds; false if `limit` passes first.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      drain();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> work_;
};

// A self-signed certificate naming only the address 127.0.0.1, made fresh by openssl.
struct TestCertificate {
  TestDir dir{"cert"};
  std::string cert = (dir.path() / "cert.pem").string();
  std::string key = (dir.path() / "key.pem").string();
  bool made = false;

  TestCertificate() {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    made = !dir.path().empty() && std::system(command.c_str()) == 0;
  }
};

// Runs one request to completion through the queue and returns its result.
inline engine::net::HttpResult fetch(MainQueue& queue, engine::net::HttpClient& client,
                                     engine::net::HttpRequest request) {
  bool called = false;
  engine::net::HttpResult result;
  client.send(std::move(request), [&](const engine::net::HttpResult& r) {
    called = true;
    result = r;
  });
  EXPECT_TRUE(queue.runUntil([&] { return called; })) << "no completion arrived";
  return result;
}

inline engine::net::HttpRequest get(std::string url) {
  engine::net::HttpRequest request;
  request.url = std::move(url);
  return request;
}

inline engine::net::HttpRequest postJson(std::string url, std::string body) {
  engine::net::HttpRequest request;
  request.method = engine::net::HttpMethod::Post;
  request.url = std::move(url);
  request.body = std::move(body);
  request.header = engine::net::HttpHeader{"Content-Type", "application/json"};
  return request;
}

// A running stand-in service over plain HTTP and a client with short limits.
class ServicesTest : public ::testing::Test {
 protected:
  static standin::Config defaultConfig() {
    standin::Config config;
    config.stallSeconds = 20.0;
    return config;
  }
  static engine::net::HttpOptions defaultOptions() {
    engine::net::HttpOptions options;
    options.connectTimeout = 2.0;
    options.totalTimeout = 5.0;
    return options;
  }

  void SetUp() override { ASSERT_TRUE(services.start()) << services.error(); }

  standin::Services services{defaultConfig()};
  MainQueue queue;
  engine::net::HttpClient client{defaultOptions(), queue.poster()};
};

}  // namespace nettest
