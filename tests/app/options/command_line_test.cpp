// The option table drives the parser, --help and the manual page alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/options/command_line.h"
#include "app/options/man_page.h"
#include "app/options/option_table.h"

namespace {

// The parser expects the program name first, as in argv, so it is added here and the tests list
// only the options.
app::ParsedCommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "kestrune");
  return app::parseCommandLine(args);
}

// Writes a name as roff needs it for a plain minus: "--seed" becomes "\-\-seed".
std::string manEscaped(std::string_view name) {
  std::string out;
  for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(OptionTable, EveryOptionIsInTheHelpAndTheManualPage) {
  const auto help = parse({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  const std::string man = app::manPage();
  std::set<std::string_view> names;
  for (const app::OptionInfo& o : app::optionTable()) {
    EXPECT_TRUE(names.insert(o.name).second) << o.name << " is in the table twice";
    EXPECT_NE(help.output.find(o.name), std::string::npos) << o.name << " missing from --help";
    EXPECT_NE(man.find(".B " + manEscaped(o.name)), std::string::npos) << o.name << " missing from the manual";
    // Plain flags have an empty value text, and searching for an empty string would succeed
    // anywhere, so only options that take a value are checked.
    if (!o.value.empty()) {
      EXPECT_NE(help.output.find(o.value), std::string::npos) << o.value;
    }
  }
}

TEST(OptionTable, ManualPageIsRoffThatNoLineCanBreak) {
  const std::string man = app::manPage();
  // Searching backwards from position 0 can match only at the start, so this and the similar
  // checks below test for a prefix.
  EXPECT_EQ(man.rfind(".TH KESTRUNE 6 ", 0), 0u);
  std::size_t start = 0;
  while (start < man.size()) {
    const std::size_t end = man.find('\n', start);
    // On a last line without a newline the length is far too large, but substr stops at the end of
    // the text, and the step below then ends the loop.
    const std::string line = man.substr(start, end - start);
    // A text line starting with an apostrophe would be taken as a request; a bare '-' as a hyphen.
    EXPECT_NE(line.rfind('\'', 0), 0u) << line;
    // An escaped name reads " \-" after the macro, so a space directly before a hyphen shows that
    // the escape was left out.
    if (line.rfind(".B ", 0) == 0) {
      EXPECT_EQ(line.find(" -"), std::string::npos) << line;
    }
    start = end == std::string::npos ? man.size() : end + 1;
  }
}

TEST(CommandLine, VersionNamesTheReleaseAndTheCommit) {
  const auto r = parse({"--version"});
  ASSERT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, app::versionLine() + "\n");
  EXPECT_EQ(r.output.rfind("kestrune " + std::string(app::gameVersion()) + " (commit ", 0), 0u) << r.output;
  EXPECT_FALSE(app::buildCommit().empty());
}

TEST(CommandLine, ReadsEveryKindOfOption) {
  const auto r = parse({"--headless", "--console", "--autoplay", "--seconds", "2.5", "--seed", "7", "--data-dir", "d",
                        "--config", "c.toml", "--platform", "android", "--size", "300x400", "--screenshot", "s.png",
                        "--write-config"});
  // An empty status means the program should go on to run. Options such as --help set it to 0,
  // which still counts as set, so this tests presence and not the number.
  ASSERT_FALSE(r.exitStatus) << r.output;
  const app::CommandLine& v = r.values;
  EXPECT_TRUE(v.headless && v.console && v.autoplay && v.writeConfig);
  EXPECT_FALSE(v.fullscreen);
  EXPECT_DOUBLE_EQ(v.seconds, 2.5);
  EXPECT_EQ(v.seed, 7u);
  EXPECT_EQ(v.dataDir, "d");
  EXPECT_EQ(v.configFile, "c.toml");
  EXPECT_EQ(v.platform, "android");
  EXPECT_EQ(v.width, 300);
  EXPECT_EQ(v.height, 400);
  EXPECT_EQ(v.screenshot, "s.png");
  // No --seed is not seed 0: an unseeded run differs from run to run.
  EXPECT_FALSE(parse({}).values.seed.has_value());
  EXPECT_EQ(parse({"--seed", "0"}).values.seed, 0u);
}

// The rows cover an unknown flag, words where a number or a known platform belongs, sizes with a
// missing, zero or extra part, and a negative seed, which must not wrap round to a large unsigned
// one.
TEST(CommandLine, RefusesMistakesWithAMessage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--no-such-flag"}, {"--seconds", "soon"}, {"--platform", "symbian"}, {"--size", "540"},
      {"--size", "540x"}, {"--size", "0x960"},   {"--size", "540x960x2"},   {"--seed", "-1"},
  };
  for (const auto& args : bad) {
    const auto r = parse(args);
    // Checked with an assertion because the next line reads the value, which an empty optional
    // does not have.
    ASSERT_TRUE(r.exitStatus.has_value()) << args.front() << " " << args.back();
    EXPECT_NE(*r.exitStatus, 0) << args.back();
    EXPECT_FALSE(r.output.empty()) << args.back();
  }
}

}  // namespace
