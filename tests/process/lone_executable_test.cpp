// The executable links none of the desktop's libraries: it loads a desktop
// backend's module only when it picks that backend. A copy of it alone in a
// folder, with no module beside it, still runs every mode that needs no
// desktop; a forced backend whose module is missing or broken ends with
// status 4 and the loader's reason on one line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/process/helper_process.h"

namespace tavu::test {
namespace {

namespace fs = std::filesystem;

// No desktop session, and nothing forced.
const std::map<std::string, std::string> kNoDesktop = {
    {"TAVU_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// The libraries of the desktop backends, which a run without a desktop must
// not map.
const char* const kDesktopLibraries[] = {"libX11",       "libxcb",   "libXi",   "libwayland-client",
                                         "libxkbcommon", "libatspi", "libglib", "libdbus",
                                         "libsystemd",   "libgcrypt"};

class LoneExecutable : public ::testing::Test {
 protected:
  // bin/ of a fresh prefix, so that the module folder beside it is empty too.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavu-lone-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "bin");
    program_ = (root_ / "bin" / "TavuSystemHelper").string();
    fs::copy_file(builtHelperPath(), program_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  std::string program_;
};

TEST_F(LoneExecutable, VersionAndHeadlessServerNeedNoModule) {
  HelperProcess version({"--version"}, kNoDesktop, {}, program_);
  EXPECT_EQ(version.readAllStdout(), "TavuSystemHelper 2.0.0\n");
  EXPECT_EQ(version.wait(), 0);

  auto env = kNoDesktop;
  const std::string secret = makeSecret();
  env["TAVU_HELPER_SECRET"] = secret;
  HelperProcess server({"--stdio"}, env, {}, program_);
  server.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n" +
               R"({"v":1,"id":"p","op":"ping"})" + "\n");
  auto hello = server.readLine();
  auto ping = server.readLine();
  ASSERT_TRUE(hello && ping);
  EXPECT_NE(hello->find(R"("ok":true)"), std::string::npos) << *hello;
  EXPECT_NE(ping->find(R"("ok":true)"), std::string::npos) << *ping;

  std::ifstream mapsFile("/proc/" + std::to_string(server.pid()) + "/maps");
  std::string maps((std::istreambuf_iterator<char>(mapsFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(maps.empty());
  for (const char* library : kDesktopLibraries) {
    EXPECT_EQ(maps.find(std::string("/") + library), std::string::npos) << library << " is mapped";
  }
  server.closeStdin();
  EXPECT_EQ(server.wait(), 0);
  EXPECT_EQ(server.readAllStderr(), "");
}

// Unforced, a display whose module is missing is a display that cannot be
// used: the headless backend runs, silently.
TEST_F(LoneExecutable, UnforcedDesktopWithoutItsModuleRunsHeadless) {
  auto env = kNoDesktop;
  env["DISPLAY"] = ":4711";
  env["WAYLAND_DISPLAY"] = "wayland-4711";
  HelperProcess selfTest({"--self-test"}, env, {}, program_);
  EXPECT_EQ(selfTest.readAllStdout(), "SELF_TEST_OK\n");
  EXPECT_EQ(selfTest.readAllStderr(), "");
  EXPECT_EQ(selfTest.wait(), 0);
}

// A shared object that is not one of ours: one this test process has mapped.
std::string foreignSharedObject() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    auto at = line.find('/');
    if (at != std::string::npos && line.find("/libstdc++.so", at) != std::string::npos)
      return line.substr(at);
  }
  return "";
}

TEST_F(LoneExecutable, ForcedBackendWithoutAWorkingModuleFailsWithTheLoadersReason) {
  enum class Module { kMissing, kNotAnObject, kForeign };
  struct Case {
    std::string backend, name, module;
    std::map<std::string, std::string> session;
    Module placed;
    std::string afterPath;  // what follows the module's path on the line
  };
  const std::string notOurs = " is not from this build of the helper.\n";
  const Case cases[] = {
      {"x11", "X11", "tavusystemhelper-x11.so", {{"DISPLAY", ":4711"}}, Module::kMissing, ": "},
      {"wayland",
       "Wayland",
       "tavusystemhelper-wayland.so",
       {{"WAYLAND_DISPLAY", "wayland-4711"}},
       Module::kMissing,
       ": "},
      // Cut short while installing, say.
      {"x11", "X11", "tavusystemhelper-x11.so", {{"DISPLAY", ":4711"}}, Module::kNotAnObject, ": "},
      // Loads, but is not a backend module of this build: nothing of it is called.
      {"wayland", "Wayland", "tavusystemhelper-wayland.so", {}, Module::kForeign, notOurs},
  };
  for (const Case& c : cases) {
    // A build without this backend has no module to miss.
    if (!fs::exists(fs::path(builtHelperPath()).parent_path() / c.module)) continue;
    const std::string modulePath = (root_ / "bin" / c.module).string();
    if (c.placed == Module::kNotAnObject) std::ofstream(modulePath) << "not a module\n";
    if (c.placed == Module::kForeign) {
      const std::string foreign = foreignSharedObject();
      ASSERT_FALSE(foreign.empty());
      fs::copy_file(foreign, modulePath);
    }
    auto env = kNoDesktop;
    env["TAVU_PLATFORM"] = c.backend;
    for (const auto& [name, value] : c.session) env[name] = value;
    env["TAVU_HELPER_SECRET"] = makeSecret();

    HelperProcess helper({"--stdio"}, env, {}, program_);
    helper.closeStdin();
    EXPECT_EQ(helper.readAllStdout(), "") << c.backend;
    const std::string err = helper.readAllStderr();
    const std::string expected = "TavuSystemHelper: TAVU_PLATFORM=" + c.backend + ", but the " + c.name +
                                 " backend cannot start: " + modulePath + c.afterPath;
    EXPECT_EQ(err.substr(0, expected.size()), expected);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(helper.wait(), 4) << c.backend;
    fs::remove(modulePath);
  }
}

}  // namespace
}  // namespace tavu::test
