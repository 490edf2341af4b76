// The bundle, its information dictionary and the launch settings built on them.

#include <glib.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <vector>

#include "launch/bundle.h"
#include "launch/info_dictionary.h"
#include "launch/launch_settings.h"
#include "test_support.h"

namespace quorvel {
namespace {

const char* kXml = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>QuorvelPort</key><string>4000</string>
  <key>SUEnableAutomaticChecks</key><true/><key>SUScheduledCheckInterval</key><integer>3600</integer>
  <key>Ratio</key><real>0.5</real><key>Nested</key><array><string>x</string></array></dict></plist>)";

TEST(InfoDictionary, XmlAndBinaryReadAlikeAndAnythingElseIsEmpty) {
  InfoDictionary xml = parseInfoDictionary(kXml);
  EXPECT_EQ(infoString(xml, "QuorvelPort"), "4000");
  EXPECT_EQ(infoBool(xml, "SUEnableAutomaticChecks"), true);
  EXPECT_EQ(infoNumber(xml, "SUScheduledCheckInterval"), 3600.0);
  EXPECT_EQ(infoNumber(xml, "Ratio"), 0.5);
  EXPECT_FALSE(infoString(xml, "Nested")) << "arrays read as another kind";
  EXPECT_FALSE(infoString(xml, "SUScheduledCheckInterval")) << "a number is not a string";

  plist_t root = nullptr;
  plist_from_xml(kXml, static_cast<uint32_t>(strlen(kXml)), &root);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  EXPECT_EQ(parseInfoDictionary(std::string_view(bin, length)), xml);
  free(bin);
  plist_free(root);

  for (const char* input : {"", "garbage", "<plist><array><string>x</string></array></plist>",
                            "<plist><dict><key>QuorvelPort</key><string>40", "bplist00\xff\xff\xff"})
    EXPECT_TRUE(parseInfoDictionary(input).empty()) << input;
  test::TempDir dir;
  EXPECT_TRUE(readInfoDictionary(dir.path() + "/missing.plist").empty());
  EXPECT_TRUE(readInfoDictionary(dir.path()).empty()) << "a folder";
  test::writeFile(dir.path() + "/huge.plist", std::string(9 * 1024 * 1024, ' ') + kXml);
  EXPECT_TRUE(readInfoDictionary(dir.path() + "/huge.plist").empty());
}

// Launch settings from an Info.plist whose QuorvelPort, if any, is `port`.
Result<LaunchSettings> withPort(std::optional<InfoValue> port) {
  LaunchInputs in = test::inputsWith({{"HOME", "/Users/u"}});
  if (port) in.info["QuorvelPort"] = *port;
  return computeLaunchSettings(in);
}

TEST(LaunchSettings, PortComesOnlyFromAStrictDecimalStringAndIsOneAServerCanListenOn) {
  using namespace std::string_literals;
  const std::pair<std::optional<InfoValue>, std::int64_t> rows[] = {
      {"4000"s, 4000}, {"+4000"s, 4000}, {"1"s, 1}, {"65535"s, 65535},
      {" 4000"s, 3789}, {"4000 "s, 3789}, {"4000\n"s, 3789}, {"40a0"s, 3789}, {""s, 3789}, {"+"s, 3789},
      {"+-4000"s, 3789}, {"9223372036854775808"s, 3789}, {"٤٠٠٠"s, 3789}, {std::int64_t{4000}, 3789}, {true, 3789},
      {std::nullopt, 3789}};
  for (const auto& [port, expected] : rows)
    EXPECT_EQ(withPort(port).value().baseURL, "http://127.0.0.1:" + std::to_string(expected) + "/")
        << testing::PrintToString(port);
  for (const char* port : {"-5", "0", "65536", "70000", "9223372036854775807"})
    EXPECT_TRUE(test::has(withPort(port).error().message(), "port "s + port + " ")) << port;
}

TEST(LocalOrigin, HttpOnExactlyTheServersHostAndPortOrABlobItMade) {
  // Each row: the port, URLs of the server's own, and URLs that are not (where GLib could read a host or port
  // that WebKit does not: after a user name, before a ';', around a control character).
  const struct { const char* port; std::vector<const char*> local, foreign; } rows[] = {
      {"1", {"http://127.0.0.1:1/"}, {"http://127.0.0.1/"}},
      {"65535", {"http://127.0.0.1:65535/x?y#z"}, {"http://127.0.0.1:0/", "http://127.0.0.1:65536/"}},
      {"80", {"http://127.0.0.1/", "http://127.0.0.1:80/"}, {"http://127.0.0.1:8080/"}},
      {"3789", {"HTTP://127.0.0.1:3789", "blob:http://127.0.0.1:3789/0b1c"},
       {"http://localhost:3789/", "http://127.0.0.2:3789/", "http://[::1]:3789/", "https://127.0.0.1:3789/", "", "http:127.0.0.1:3789/",
        "ws://127.0.0.1:3789/", "http://user@127.0.0.1:3789/", "http://127.0.0.1:3789@example.com/", "http://127.0.0.1:3789;x/",
        "http://example.com\\@127.0.0.1:3789/", "http://127.0.0.1:3789.example.com/", "http://127\f.0.0.1:3789/",
        "blob:blob:http://127.0.0.1:3789/x", "blob:https://example.com/0b1c"}}};
  for (const auto& row : rows) for (bool local : {true, false})
      for (const char* url : local ? row.local : row.foreign) EXPECT_EQ(withPort(row.port).value().origin.isLocal(url), local) << url;
}

TEST(LaunchSettings, BaseDirectoryChoiceAndPathBuilding) {
  // QUORVEL_HOME beats HOME, even empty (the current directory then); trailing or doubled separators go; the root
  // gives one separator; a relative one is taken from the current directory; with neither, the account's home.
  const struct { Environment env; const char* home; } rows[] = {
      {{{"QUORVEL_HOME", "/tmp/q"}, {"HOME", "/Users/u"}}, "/tmp/q"}, {{{"QUORVEL_HOME", "/tmp/q//"}}, "/tmp/q"},
      {{{"QUORVEL_HOME", "/"}}, ""}, {{{"QUORVEL_HOME", ""}, {"HOME", "/Users/u"}}, "/work/cwd"},
      {{{"QUORVEL_HOME", "rel/dir"}}, "/work/cwd/rel/dir"}, {{{"HOME", "/Users/u/"}}, "/Users/u"}, {{}, "/home/account"}};
  for (const auto& row : rows) {
    auto s = computeLaunchSettings(test::inputsWith(row.env)).value();
    EXPECT_EQ(s.supportDir, std::string(row.home) + "/Library/Application Support/Quorvel") << row.home;
    EXPECT_EQ(s.logDir, std::string(row.home) + "/Library/Logs/Quorvel") << row.home;
  }
}

TEST(LaunchSettings, ProcessInputsAreASnapshotAndNeedABundle) {
  g_setenv("QUORVEL_TEST_MARK", "before", TRUE);
  LaunchInputs in = processLaunchInputs();
  g_setenv("QUORVEL_TEST_MARK", "after", TRUE);
  in.resourceSearchedAt = "/opt/x/Resources";  // the test program is in no bundle
  EXPECT_TRUE(test::has(computeLaunchSettings(in).error().message(), "no resource folder at /opt/x/Resources "));
  in.resourcePath = "/r";
  EXPECT_EQ(computeLaunchSettings(in).value().inherited.at("QUORVEL_TEST_MARK"), "before");
  g_unsetenv("QUORVEL_TEST_MARK");

  test::TempDir dir;
  const std::string app = dir.path() + "/Quorvel.app/Contents";
  test::writeFile(app + "/Linux/quorvel", "");
  auto paths = locateBundle(app + "/Linux/quorvel");
  EXPECT_EQ(paths.infoPlist, app + "/Info.plist");
  EXPECT_FALSE(paths.resources) << "Contents/Resources does not exist yet";
  test::writeFile(app + "/Resources/server.rb", "");
  EXPECT_EQ(locateBundle(app + "/Linux/quorvel").resources, app + "/Resources");
  auto loose = locateBundle("/usr/local/bin/quorvel");
  EXPECT_FALSE(loose.infoPlist || loose.resources);
  EXPECT_EQ(loose.resourcesSearchedAt, "/usr/local/Resources");
  EXPECT_FALSE(locateBundle("").resources);
}

}  // namespace
}  // namespace quorvel
