// The connectivity probe against a loopback server: classification by the device's reachability,
// failed requests, and the per-probe result beside the shared last one.

#include "DataTestHost.h"

namespace {

// Both components sit on one scene object built in SetUp. The fixture keeps plain pointers to them
// and never deletes them.
class ConnectionCheckerTest : public DataTestHost {
 protected:
  void SetUp() override {
    DataTestHost::SetUp();
    WriteFile(serverDir() / "probe.txt", "here");
    StartServer();
    auto* root = engine::SceneObject::Create("Root");
    checker_ = root->AddComponent<ConnectionChecker>();
    caller_ = root->AddComponent<Caller>();
  }

  // Runs one probe as the caller's own routine and returns its result.
  std::shared_ptr<ConnectionProbe> Probe(const std::string& url) {
    // Probe and routine share the object, so the result can be read here after the routine has
    // ended. The checks are EXPECT because ASSERT needs a function returning void.
    auto probe = std::make_shared<ConnectionProbe>();
    caller_->StartRoutine(checker_->Check(url, probe));
    EXPECT_TRUE(RunUntilIdle());
    EXPECT_TRUE(probe->done);
    return probe;
  }

  class Caller : public engine::Component {};
  ConnectionChecker* checker_ = nullptr;
  Caller* caller_ = nullptr;
};

TEST_F(ConnectionCheckerTest, AnsweringAddressIsClassifiedByTheReachability) {
  EXPECT_EQ(ConnectionChecker::Instance(), checker_);
  // Has to stand before the loop, since a probe overwrites this shared field.
  EXPECT_EQ(checker_->LastConnectionType, InternetConnectionType::None);  // before any probe
  const std::pair<engine::NetworkReachability, InternetConnectionType> table[] = {
      {engine::NetworkReachability::ReachableViaLocalAreaNetwork, InternetConnectionType::WiFiOrCable},
      {engine::NetworkReachability::ReachableViaCarrierDataNetwork, InternetConnectionType::Carrier},
      {engine::NetworkReachability::NotReachable, InternetConnectionType::None},
  };
  // The address answers with "here" in all three rows, even the last one, so None there comes from
  // the reachability alone.
  for (const auto& [reachability, expected] : table) {
    engine::Reachability::Set(reachability);
    const auto probe = Probe(server_->BaseUrl() + "/probe.txt");
    EXPECT_EQ(probe->connectionType, expected);
    EXPECT_EQ(checker_->LastConnectionType, expected);
    ASSERT_TRUE(checker_->LastRequest);
    EXPECT_EQ(checker_->LastRequest->Text(), "here");
  }
  EXPECT_FALSE(log_.ContainsFragment("ERROR: "));
}

TEST_F(ConnectionCheckerTest, FailedRequestGivesNoneAndLogsTheError) {
  // SetUp started the server, so its address can still be built after the stop and leads to a
  // closed port.
  server_->Stop();  // nothing listens on its port any more
  for (const std::string& url : {server_->BaseUrl() + "/probe.txt", "file://" + (root_ / "missing.txt").string()}) {
    // Cleared per address, so that the error found below belongs to this probe and not to the one
    // before.
    log_.Clear();
    const auto probe = Probe(url);
    EXPECT_EQ(probe->connectionType, InternetConnectionType::None);
    EXPECT_EQ(checker_->LastConnectionType, InternetConnectionType::None);
    // ASSERT, because the next lines go through the pointer.
    ASSERT_TRUE(checker_->LastRequest);
    EXPECT_FALSE(checker_->LastRequest->Error().empty());
    EXPECT_TRUE(log_.Contains("ERROR: " + checker_->LastRequest->Error()));
  }
}

TEST_F(ConnectionCheckerTest, ServerErrorStatusGivesNone) {
  const auto probe = Probe(server_->BaseUrl() + "/missing.txt");
  EXPECT_EQ(probe->connectionType, InternetConnectionType::None);
  EXPECT_TRUE(log_.Contains("ERROR: HTTP/1.1 404 Not Found"));
}

TEST_F(ConnectionCheckerTest, OverlappingProbesKeepTheirOwnResults) {
  auto good = std::make_shared<ConnectionProbe>();
  auto bad = std::make_shared<ConnectionProbe>();
  // Both routines start before RunUntilIdle steps them to their end. Each writes into its own
  // probe object; the shared last result is left unchecked, as it can hold just one of the two.
  caller_->StartRoutine(checker_->Check(server_->BaseUrl() + "/probe.txt", good));
  caller_->StartRoutine(checker_->Check(server_->BaseUrl() + "/missing.txt", bad));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(good->connectionType, InternetConnectionType::WiFiOrCable);
  EXPECT_EQ(bad->connectionType, InternetConnectionType::None);
}

}  // namespace
