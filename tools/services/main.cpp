// kestrune-services: the stand-in web services for local play and tests. The first line on
// standard output is the port; a settings block for the game follows. Logs go to standard error.
// SIGINT or SIGTERM ends it with status 0.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <thread>

#include "services/services.h"

namespace {

// Takes MODE alone or SERVICE=MODE. The mode is parsed first, so a bad one is refused before
// config changes. main applies the options in the order given and later ones win: fail followed by
// ip=normal leaves the lookup answering normally and the other two services failing.
bool applyModeOption(standin::Config& config, const std::string& option) {
  const std::size_t equals = option.find('=');
  const auto mode = standin::parseMode(equals == std::string::npos ? option
                                                                   : option.substr(equals + 1));
  if (!mode) return false;
  if (equals == std::string::npos || option.substr(0, equals) == "all") {
    config.modes.fill(*mode);
    return true;
  }
  // An empty name, as in "=fail", does not count as "all": parseService finds no service for it
  // and the option is refused.
  const auto service = standin::parseService(option.substr(0, equals));
  if (!service) return false;
  config.modes[static_cast<std::size_t>(*service)] = *mode;
  return true;
}

// Repeating a pack name appends to its codes. "p=" still creates the pack, with no codes, while
// "=A" or a missing "=" is refused. Empty items are skipped: "p=A,,B" adds A, leaves ",B", drops
// the empty item before that comma, then adds B and stops.
bool applyPackOption(standin::Config& config, const std::string& option) {
  const std::size_t equals = option.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  auto& codes = config.packs[option.substr(0, equals)];
  std::string_view rest = std::string_view(option).substr(equals + 1);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (comma != 0) codes.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Stand-in IP-location and user services for Kestrune, on 127.0.0.1"};
  standin::Config config;
  std::vector<std::string> modes;
  std::vector<std::string> packs;
  app.add_option("--port", config.port, "port to listen on; 0 picks a free one")
      ->capture_default_str();
  app.add_option("--cert", config.certFile, "PEM certificate: serve HTTPS (needs --key)");
  app.add_option("--key", config.keyFile, "PEM private key of --cert");
  app.add_option("--ip-key", config.ipKey, "the only lookup key accepted (default: any)");
  app.add_option("--adcode", config.adcode,
                 "region code the lookup answers; \"none\" answers as for an unknown address")
      ->capture_default_str();
  app.add_option("--pack", packs,
                 "gift pack NAME=CODE,CODE,... (repeatable; default: every channel's pack with "
                 "GIFT01..GIFT05)");
  app.add_option("--mode", modes,
                 "[ip|newuser|validatecode|all=]normal|fail|stall|garbage|huge (repeatable)");
  app.add_option("--stall-seconds", config.stallSeconds, "how long a stalled reply is held")
      ->capture_default_str();
  app.add_option("--huge-bytes", config.hugeBytes, "size of a huge reply")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // True when exactly one of the two is given. Services::https() needs both, so half a pair would
  // otherwise be served as plain HTTP without a word.
  if (config.certFile.empty() != config.keyFile.empty()) {
    std::cerr << "kestrune-services: --cert and --key go together\n";
    return 2;
  }
  for (const std::string& option : modes) {
    if (!applyModeOption(config, option)) {
      std::cerr << "kestrune-services: bad --mode " << option
                << " (try --mode fail or --mode validatecode=stall)\n";
      return 2;
    }
  }
  for (const std::string& option : packs) {
    if (!applyPackOption(config, option)) {
      std::cerr << "kestrune-services: bad --pack " << option << " (try --pack oppo_x=ABC123)\n";
      return 2;
    }
  }

  // Signals are taken by a waiting thread, so block them before any server thread exists.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Both values are taken before config is moved into the service; afterwards its strings can no
  // longer be relied on.
  const bool keyRequired = !config.ipKey.empty();
  const std::string certFile = config.certFile;
  standin::Services services(std::move(config));
  if (!services.start()) {
    std::cerr << "kestrune-services: " << services.error() << "\n";
    return 1;
  }
  std::cout << services.port() << "\n"
            << "# settings for the game's config.toml:\n"
            << "[services]\n";
  for (std::string_view region : standin::kRegions) {
    std::cout << region << " = \"" << services.regionUrl(region) << "\"\n";
  }
  std::cout << "ip_location_url = \"" << services.ipLocationUrl() << "\"\n";
  std::cout << (keyRequired ? "# ip_location_key: the key given with --ip-key\n"
                            : "# ip_location_key: any value is accepted\n");
  if (services.https()) {
    // The error_code overload does not throw. The path is made absolute because a relative one
    // would be resolved against the working directory of whichever program reads the settings.
    std::error_code ignored;
    const auto cert = std::filesystem::absolute(certFile, ignored);
    std::cout << "ca_file = \"" << cert.string() << "\"\n";
  }
  // Standard output is usually fully buffered when piped, and the process now sleeps in sigwait,
  // so without the flush a reader waiting for the port could wait until shutdown.
  std::cout << std::flush;

  int received = 0;
  // The signals have been blocked since before start(), so one that arrived in the meantime is
  // still pending and ends this wait at once.
  sigwait(&signals, &received);
  std::cerr << "kestrune-services: stopping\n";
  services.stop();
  return 0;
}
