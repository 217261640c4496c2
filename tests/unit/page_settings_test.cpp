// The web page's address read into its settings: what it accepts, and that
// a bad value gets exactly the message `wisps --headless` gives for it.
#include "platform/linux/command_line.h"
#include "platform/web/page_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What `wisps --headless --NAME VALUE` says of the value, or "" if it takes it.
std::string headlessSays(const std::string& name, const std::string& value) {
  std::vector<std::string> words = {"wisps", "--headless", "--" + name, value};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  CommandLine command;
  std::string error;
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), &command, &error) ? "" : error;
}

const char* const kRun = "size=320x180&clock=1766000000.123&pid=7&tick=20&frames=120";

}  // namespace

TEST(PageSettings, ABadValueGetsTheHeadlessMessageAndNothingElseCounts) {
  const struct {
    const char* name;
    const char* value;
  } bad[] = {
      {"size", "0x0"},         {"size", "99999x99999"}, {"size", "320x"},  {"size", "320X180"},
      {"size", "320x180x"},    {"frames", "-1"},        {"frames", "0"},   {"frames", "99999999999"},
      {"frames", "1000001"},   {"frames", "12 "},       {"clock", "abc"},  {"clock", "1766000000."},
      {"clock", "1.2345"},     {"clock", "4294967296"}, {"tick", "0"},     {"tick", "60001"},
      {"tick", "0x14"},        {"pid", "18446744073709551616"},            {"pid", "4294967296"},
      {"pid", "-7"},           {"pid", ""},
  };
  for (const auto& c : bad) {
    std::string headless = headlessSays(c.name, c.value);
    ASSERT_FALSE(headless.empty()) << c.name << "=" << c.value;
    // Alone, and as one bad value in an otherwise good run, before or after.
    for (const std::string& query : {std::string("?") + c.name + "=" + c.value,
                                     std::string("?") + kRun + "&" + c.name + "=" + c.value,
                                     std::string(c.name) + "=" + c.value + "&" + kRun}) {
      PageSettings settings;
      std::string error;
      EXPECT_FALSE(readPageSettings(query, &settings, &error)) << query;
      // The same words, the option named as the page spells it.
      EXPECT_EQ("--" + error, headless) << query;
    }
  }
}

TEST(PageSettings, AGoodRunIsReadWholeAndTheLivePageIsTheDefault) {
  PageSettings settings;
  std::string error;
  ASSERT_TRUE(readPageSettings(std::string("?") + kRun, &settings, &error)) << error;
  EXPECT_TRUE(settings.virtualRun);
  EXPECT_EQ(settings.run.width, 320);
  EXPECT_EQ(settings.run.height, 180);
  EXPECT_TRUE(settings.run.clockGiven);
  EXPECT_EQ(settings.run.clockMs, 1766000000123ull);
  EXPECT_TRUE(settings.run.pidGiven);
  EXPECT_EQ(settings.run.pid, 7u);
  EXPECT_EQ(settings.run.tickMs, 20);
  EXPECT_EQ(settings.run.frames, 120);
  EXPECT_TRUE(settings.keepBuffer);

  // Decoded as a form: %32 is '2'; the last of a repeated setting counts,
  // as on the command line; empty pieces are nothing.
  ASSERT_TRUE(readPageSettings("?&pid=4294967295&frames=%32&frames=3&&preserve=0&", &settings, &error))
      << error;
  EXPECT_TRUE(settings.virtualRun);
  EXPECT_EQ(settings.run.pid, 4294967295u);
  EXPECT_EQ(settings.run.frames, 3);
  EXPECT_FALSE(settings.keepBuffer);
  EXPECT_FALSE(settings.run.clockGiven);  // the page's clock, as headless takes the real one
  EXPECT_EQ(settings.run.width, 1280);

  for (const char* live : {"", "?", "?preserve=1", "?&"}) {
    ASSERT_TRUE(readPageSettings(live, &settings, &error)) << live << ": " << error;
    EXPECT_FALSE(settings.virtualRun) << live;
  }
}

TEST(PageSettings, BadValuesAreRefusedByNameAndOtherNamesLeftAlone) {
  const struct {
    const char* query;
    const char* message;
  } refused[] = {
      {"?size", "size: expected WxH with each side 1..8192, got ''"},
      {"?preserve=yes", "preserve: expected 0 or 1, got 'yes'"},
      {"?size=%0a320x180", "size: expected WxH with each side 1..8192, got '\\n320x180'"},
      {"?size=320+x180", "size: expected WxH with each side 1..8192, got '320 x180'"},
      {"?size=320%x180", "size: expected WxH with each side 1..8192, got '320%x180'"},
      {"?fps=0", "fps: expected frames a second 1..240, got '0'"},
      {"?fps=241", "fps: expected frames a second 1..240, got '241'"},
      {"?fps=1e1", "fps: expected frames a second 1..240, got '1e1'"},
      {"?fps=%2010", "fps: expected frames a second 1..240, got ' 10'"},
      {"?fps=", "fps: expected frames a second 1..240, got ''"},
      {"?size=320x180&fps=10", "fps is for the live saver; a run on the virtual clock is timed by tick"},
  };
  for (const auto& c : refused) {
    PageSettings settings;
    std::string error;
    EXPECT_FALSE(readPageSettings(c.query, &settings, &error)) << c.query;
    EXPECT_EQ(error, c.message) << c.query;
  }
  // A shared link's own parameters, and names that are not the page's, run
  // the live saver, or the run the page's own names ask for.
  for (const char* left : {"?fbclid=IwAR0x", "?utm_source=feed&utm_medium=rss", "?Size=320x180",
                           "?frame=120"}) {
    PageSettings settings;
    std::string error;
    ASSERT_TRUE(readPageSettings(left, &settings, &error)) << left << ": " << error;
    EXPECT_FALSE(settings.virtualRun) << left;
  }
  PageSettings settings;
  std::string error;
  ASSERT_TRUE(readPageSettings("?fps=10&utm_source=x", &settings, &error)) << error;
  EXPECT_EQ(settings.pace.fps, 10u);
  EXPECT_FALSE(settings.virtualRun);
  ASSERT_TRUE(readPageSettings("?utm_source=x&size=320x180&frames=3", &settings, &error)) << error;
  EXPECT_EQ(settings.pace.fps, 0u);
  EXPECT_TRUE(settings.virtualRun);
  EXPECT_EQ(settings.run.frames, 3);
}
