// The one unit that compiles CLI11: it is header-only and slow to build.
#include "app/options/command_line.h"

#include <CLI/CLI.hpp>

#include <sstream>

#include "app/options/option_table.h"

namespace app {
namespace {

constexpr const char* kDescription = "Kestrune: steer a ball through an endless bending tunnel.";

// Binds one entry of the table to the field it fills.
CLI::Option* add(CLI::App& cli, const OptionInfo& o, CommandLine& v, std::string& size, std::uint32_t& seed) {
  const std::string name(o.name);
  const std::string help(o.help);
  // No default case, so a compiler that checks switches over enums can point at an id left out
  // here.
  switch (o.id) {
    case OptionId::Headless: return cli.add_flag(name, v.headless, help);
    case OptionId::Console: return cli.add_flag(name, v.console, help);
    case OptionId::Autoplay: return cli.add_flag(name, v.autoplay, help);
    case OptionId::Fullscreen: return cli.add_flag(name, v.fullscreen, help);
    case OptionId::WriteConfig: return cli.add_flag(name, v.writeConfig, help);
    case OptionId::NoFrameLimit: return cli.add_flag(name, v.noFrameLimit, help);
    case OptionId::Replay: return cli.add_option(name, v.replayFile, help);
    case OptionId::Verify: return cli.add_flag(name, v.verify, help);
    case OptionId::Seconds: return cli.add_option(name, v.seconds, help);
    case OptionId::Seed: return cli.add_option(name, seed, help);
    case OptionId::DataDir: return cli.add_option(name, v.dataDir, help);
    case OptionId::Config: return cli.add_option(name, v.configFile, help);
    case OptionId::Platform:
      return cli.add_option(name, v.platform, help)->check(CLI::IsMember({"android", "ios", "desktop"}));
    // Kept as text here; parseCommandLine splits it into width and height after the parse.
    case OptionId::Size: return cli.add_option(name, size, help);
    case OptionId::Screenshot: return cli.add_option(name, v.screenshot, help);
    case OptionId::Help:
    case OptionId::Version: return nullptr;  // CLI11's own flags, set up below
  }
  return nullptr;
}

}  // namespace

std::string versionLine() {
  return "kestrune " + std::string(gameVersion()) + " (commit " + std::string(buildCommit()) + ")";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine result;
  CommandLine& v = result.values;
  CLI::App cli{kDescription, "kestrune"};
  // CLI11 writes into these through references when parse runs, so they must live until then.
  std::string size;
  std::uint32_t seed = 0;
  CLI::Option* seedOption = nullptr;
  for (const OptionInfo& o : optionTable()) {
    CLI::Option* option = nullptr;
    if (o.id == OptionId::Help) {
      // CLI11 reports a request for help or the version by throwing from parse, so both end in the
      // catch below, with status 0.
      option = cli.set_help_flag("-h," + std::string(o.name), std::string(o.help));
    } else if (o.id == OptionId::Version) {
      option = cli.set_version_flag(std::string(o.name), versionLine(), std::string(o.help));
    } else {
      option = add(cli, o, v, size, seed);
    }
    // Flags have an empty value text and keep CLI11's own display.
    if (option && !o.value.empty()) option->type_name(std::string(o.value));
    if (o.id == OptionId::Seed) seedOption = option;
  }

  // The first argument is the program's name. An empty list has no begin() + 1, so it gives an
  // empty rest.
  std::vector<std::string> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  std::reverse(rest.begin(), rest.end());  // CLI11 takes them last first
  try {
    cli.parse(rest);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    // exit() sorts the text into the two streams and gives 0 for help and version, another status
    // for a mistake.
    result.exitStatus = cli.exit(e, out, err);
    result.output = out.str() + err.str();
    return result;
  }
  // The count tells a given 0 from the starting 0, so v.seed stays empty unless --seed was used.
  if (seedOption && seedOption->count() > 0) v.seed = seed;
  if (!size.empty()) {
    char tail = 0;
    // The %c catches anything after the height: 540x960 fills 2 fields and passes, 540x960px fills
    // 3 and 540 only 1, and both are refused.
    if (std::sscanf(size.c_str(), "%dx%d%c", &v.width, &v.height, &tail) != 2 || v.width <= 0 || v.height <= 0) {
      result.exitStatus = 2;
      result.output = "--size takes WxH in pixels, for example 540x960\n";
    }
  }
  return result;
}

}  // namespace app
