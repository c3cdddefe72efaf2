/*
 * Checks how permission requests are decided and when their answers arrive. An explicit setting
 * for a permission wins over the service's mode; without one, the mode grants, refuses or asks on
 * the given streams. The decision takes effect during Request, but the callback waits in a queue
 * until Poll. The table drives one request for two permissions through the modes, and the tests
 * after it cover changes over time, nested requests and the reset of the shared instance.
 */
#include "native/PermissionService.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using native::PermissionAnswer;
using native::PermissionMode;
using native::PermissionService;
using native::Permissions;

const std::string& kStorage = Permissions::AndroidWriteExternalStorage;
const std::string& kCamera = Permissions::AndroidCamera;

TEST(PermissionMode, ParsesTheSettingValues) {
  EXPECT_EQ(native::ParsePermissionMode("granted"), PermissionMode::Granted);
  EXPECT_EQ(native::ParsePermissionMode("denied"), PermissionMode::Denied);
  EXPECT_EQ(native::ParsePermissionMode("ask"), PermissionMode::Ask);
  // Matching is exact, so a different case or a shortened word gives no mode instead of falling
  // back to one.
  for (const char* bad : {"", "Granted", "yes", "grant"}) EXPECT_EQ(native::ParsePermissionMode(bad), std::nullopt);
  EXPECT_STREQ(native::ToString(PermissionMode::Ask), "ask");
}

struct RequestCase {
  const char* name;
  PermissionMode mode;
  std::vector<std::pair<std::string, bool>> settings;  // what the system settings hold
  std::string typed;                                   // terminal input in ask mode
  std::vector<bool> answers;                           // for storage, then camera
  std::vector<bool> checksAfter;
  // Expected number of "[y/n]" prompts, counting those repeated after an unusable answer.
  int questions;
};

class PermissionRequests : public testing::TestWithParam<RequestCase> {
 protected:
  // Log output to the terminal is switched off for each case and restored in TearDown, so later
  // tests are not left silent.
  void SetUp() override { engine::Log::SetTerminalEnabled(false); }
  void TearDown() override { engine::Log::SetTerminalEnabled(true); }
};

TEST_P(PermissionRequests, AnswerByModeAndSettings) {
  const auto& c = GetParam();
  // Both streams are declared before the service so that they outlive it.
  std::istringstream in(c.typed);
  std::ostringstream out;
  PermissionService service(c.mode, in, out);
  // Settings must be in place before Request, because that is where each permission is decided.
  for (const auto& [permission, granted] : c.settings) service.SetGranted(permission, granted);

  std::vector<PermissionAnswer> received;
  int calls = 0;
  service.Request({kStorage, kCamera}, [&](const std::vector<PermissionAnswer>& answers) {
    received = answers;
    ++calls;
  });
  EXPECT_EQ(calls, 0) << "the callback must wait for Poll";
  EXPECT_EQ(service.Poll(), 1u);
  ASSERT_EQ(calls, 1);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].permission, kStorage);
  EXPECT_EQ(received[1].permission, kCamera);
  // Answers come back in the order of the request, so index 0 is storage and index 1 is the
  // camera.
  EXPECT_EQ((std::vector<bool>{received[0].granted, received[1].granted}), c.answers);
  EXPECT_EQ((std::vector<bool>{service.Check(kStorage), service.Check(kCamera)}), c.checksAfter);

  const std::string prompts = out.str();
  int questions = 0;
  // Each search starts one past the last match, so the loop counts every prompt in the output
  // once.
  for (auto pos = prompts.find("[y/n]"); pos != std::string::npos; pos = prompts.find("[y/n]", pos + 1)) ++questions;
  EXPECT_EQ(questions, c.questions) << prompts;
}

// In AskRepeatsUntilAnswered, "maybe" and the empty line each cause a repeat, " No " counts as no
// despite its spaces and capital, and "y" answers for the camera: three prompts plus one make 4.
// When the input has ended, as in AskWithoutInputRefuses, the answer is no after a single prompt
// for each permission, which makes 2. A permission already set in the settings is not asked about,
// so AskSkipsPermissionsSetInSettings reads its only line for the camera.
const RequestCase kRequestCases[] = {
    {"GrantedGrantsAll", PermissionMode::Granted, {}, "", {true, true}, {true, true}, 0},
    {"DeniedRefusesAll", PermissionMode::Denied, {}, "", {false, false}, {false, false}, 0},
    {"GrantedButStorageRefusedInSettings", PermissionMode::Granted, {{kStorage, false}}, "", {false, true},
     {false, true}, 0},
    {"DeniedButCameraGrantedInSettings", PermissionMode::Denied, {{kCamera, true}}, "", {false, true},
     {false, true}, 0},
    {"AskYesToBoth", PermissionMode::Ask, {}, "y\nyes\n", {true, true}, {true, true}, 2},
    {"AskNoToStorage", PermissionMode::Ask, {}, "n\nY\n", {false, true}, {false, true}, 2},
    {"AskRepeatsUntilAnswered", PermissionMode::Ask, {}, "maybe\n\n No \ny\n", {false, true}, {false, true}, 4},
    {"AskWithoutInputRefuses", PermissionMode::Ask, {}, "", {false, false}, {false, false}, 2},
    {"AskSkipsPermissionsSetInSettings", PermissionMode::Ask, {{kStorage, true}}, "n\n", {true, false},
     {true, false}, 1},
};

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PermissionRequests, testing::ValuesIn(kRequestCases),
                         [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(PermissionService, ChecksAreFreshAndSettingsGrantLater) {
  PermissionService service(PermissionMode::Denied);
  EXPECT_FALSE(service.Check(kStorage));
  EXPECT_FALSE(service.Check(kCamera));
  service.GrantInSettings(kStorage);
  service.GrantInSettings(kCamera);
  EXPECT_TRUE(service.Check(kStorage));
  EXPECT_TRUE(service.Check(kCamera));
  service.SetGranted(kCamera, false);
  EXPECT_FALSE(service.Check(kCamera));
  // Clearing removes the explicit refusal and the mode decides again. The mode is still Denied, so
  // the check stays false.
  service.ClearSetting(kCamera);
  EXPECT_FALSE(service.Check(kCamera));
  EXPECT_FALSE(service.Check(Permissions::IOSCamera));
  // The iOS camera has no setting of its own, so its check follows the new mode at once.
  service.SetMode(PermissionMode::Granted);
  EXPECT_TRUE(service.Check(Permissions::IOSCamera));
}

TEST(PermissionService, AskRemembersYesAndAsksAgainAfterNo) {
  // One line for each expected question: the first request reads "n", the second reads "y".
  std::istringstream in("n\ny\n");
  std::ostringstream out;
  PermissionService service(PermissionMode::Ask, in, out);
  service.Request({kCamera}, nullptr);
  // Checked before any Poll: the answer already counts when Request returns, and only the callback
  // is delayed.
  EXPECT_FALSE(service.Check(kCamera));
  service.Request({kCamera}, nullptr);
  EXPECT_TRUE(service.Check(kCamera));
  service.Request({kCamera}, nullptr);  // already granted: no third question (the input is used up anyway)
  // Requests with a null callback are queued and counted as well, so three requests make 3.
  EXPECT_EQ(service.Poll(), 3u);
  EXPECT_TRUE(service.Check(kCamera));
  EXPECT_NE(out.str().find("Allow the app to use the camera (android.permission.CAMERA)? [y/n] "), std::string::npos);
}

TEST(PermissionService, CallbacksQueuedDuringPollWaitForTheNextPoll) {
  PermissionService service(PermissionMode::Granted);
  std::vector<std::string> order;
  service.Request({kStorage}, [&](const std::vector<PermissionAnswer>&) {
    order.push_back("first");
    // Poll runs only what was queued when it started. Without that rule, a callback that keeps
    // requesting could hold Poll in an endless loop.
    service.Request({kCamera}, [&](const std::vector<PermissionAnswer>&) { order.push_back("second"); });
  });
  EXPECT_EQ(service.PendingCallbacks(), 1u);
  EXPECT_EQ(service.Poll(), 1u);
  EXPECT_EQ(order, std::vector<std::string>{"first"});
  EXPECT_EQ(service.PendingCallbacks(), 1u);
  EXPECT_EQ(service.Poll(), 1u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(service.Poll(), 0u);
}

TEST(PermissionService, ResetRestoresTheGrantedMode) {
  // This is the instance shared by the whole process, so a mode or refusal left behind would leak
  // into later tests.
  auto& service = PermissionService::Instance();
  service.SetMode(PermissionMode::Denied);
  service.SetGranted(kCamera, false);
  // Leaves a callback waiting, so that Reset has a mode, a setting and a queue entry to clear.
  service.Request({kCamera}, nullptr);
  service.Reset();
  EXPECT_EQ(service.Mode(), PermissionMode::Granted);
  EXPECT_TRUE(service.Check(kCamera));
  EXPECT_EQ(service.PendingCallbacks(), 0u);
}

}  // namespace
