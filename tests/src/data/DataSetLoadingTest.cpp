// Data-set loading against real loopback servers: the outcomes of a first run, fallbacks, faults,
// bad documents and the mends (atomic writes, missing images, superseded runs, paths kept inside
// the region folder), image loads in flight out of order, superseded runs, version-stamped addresses.

#include "DataTestHost.h"
#include "ScriptedServer.h"

#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <set>

namespace {

using Raziroradu::Modules::Utils::Loading::LoadingManager;

// Each entry pairs the name in the data set with the fixture file behind it. The server has three
// pages and the stored copy two, so "pages=3" or "pages=2" in the construction event tells which
// one was built.
const std::vector<TestPage> kServerPages = {{"a.png", "box.png"}, {"b.jpg", "building.jpg"}, {"c.jpg", "fruits.jpg"}};
const std::vector<TestPage> kStoredPages = {{"a.png", "box.png"}, {"b.jpg", "building.jpg"}};
// The reference for the stored stamps: June 2024 counts as newer, December 2023 as older.
constexpr const char* kServerStamp = "2024-03-01T12:00:00Z";

// Answers the probe of the data set but fails its download (the request with the cache-breaking parameter).
class ProbeOnlyServer {
 public:
  // The body is captured by value, since the handler answers on the server's thread long after the
  // constructor's argument has gone. Both requests go to the same address, so the parameter alone
  // separates probe from download.
  explicit ProbeOnlyServer(std::string body) {
    server_.Get(".*", [body](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("randid")) {
        res.status = 500;
        res.set_content("failing on purpose", "text/plain");
      } else {
        res.set_content(body, "application/json");
      }
    });
    // Binding comes first, so the port is known before the thread starts. The wait below keeps the
    // constructor from returning until the server listens; otherwise the first probe could come
    // too early and be taken for a missing connection.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ProbeOnlyServer() {
    engine::WebClient::Shutdown();  // drops the client's kept-alive connection, so the stop is quick
    server_.stop();
    // The thread uses server_, and destroying a std::thread that was not joined ends the program,
    // so the join has to come before the members go.
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// How the server behaves in a case. FailsDownload answers the probe and fails the real request,
// while NotReachable keeps a working server and changes the device's reachability.
enum class ServerKind { Serves, ServesEmpty, FailsDownload, NotReachable, Stopped };
// What the region folder holds before the run. The three stamp kinds are relative to kServerStamp.
enum class StoredKind { None, SameStamp, NewerStamp, OlderStamp, Unreadable };

// One row of the first-run table: the two starting conditions, then the exact event sequence, a
// fragment of the log and the state of the region folder afterwards.
struct Outcome {
  const char* name;
  ServerKind server;
  StoredKind stored;
  std::vector<std::string> events;  // "ErrorDialog" stands for the updates dialog's title
  const char* logLine;
  bool storedReplaced;  // the region folder holds the server's data set and all its images afterwards
};

class DataSetOutcomeTest : public DataTestHost, public ::testing::WithParamInterface<Outcome> {};

// Sets up the server side, then the stored side, takes a copy of the stored text, runs once and
// compares events, log and files. The copy must be taken before the run, as it is the proof that a
// run without an update left the file alone.
TEST_P(DataSetOutcomeTest, FirstRunOfTheApp) {
  const Outcome& o = GetParam();
  // Built from the same stamp and pages as the published file, so the stored file can be compared
  // with it byte for byte.
  const std::string serverText = DataSetText(kServerStamp, kServerPages);
  PublishDataSet("DE", kServerStamp, kServerPages);
  std::unique_ptr<ProbeOnlyServer> probeOnly;
  switch (o.server) {
    case ServerKind::Serves: StartServer(); break;
    case ServerKind::ServesEmpty:
      // Overwrites the data set published above. The request succeeds, but blank text parses to no
      // record, so the run has to treat it like a failed download.
      WriteFile(serverRegionDir("DE") / "DE.json", "");
      StartServer();
      break;
    case ServerKind::FailsDownload:
      probeOnly = std::make_unique<ProbeOnlyServer>(serverText);
      // This server is not the host's own, so the test has to direct the content address to it.
      PathUtils::SetContentUrlOverride(probeOnly->BaseUrl());
      break;
    case ServerKind::NotReachable:
      // The server does run here. The probe gets its answer, yet the checker classifies it as None
      // because of the reachability.
      StartServer();
      engine::Reachability::Set(engine::NetworkReachability::NotReachable);
      break;
    case ServerKind::Stopped:
      // Started first so that the content address is set, then stopped, which leaves an address
      // nobody answers.
      StartServer();
      server_->Stop();
      break;
  }
  switch (o.stored) {
    case StoredKind::None: break;
    case StoredKind::SameStamp: StoreDataSet("DE", kServerStamp, kStoredPages); break;
    case StoredKind::NewerStamp: StoreDataSet("DE", "2024-06-01T00:00:00Z", kStoredPages); break;
    case StoredKind::OlderStamp: StoreDataSet("DE", "2023-12-24T18:00:00", kStoredPages); break;
    case StoredKind::Unreadable: {
      // Larger than the web client accepts, so reading it back fails while the file exists.
      StoreDataSet("DE", kServerStamp, kStoredPages);
      // The added blanks keep the JSON valid, so size is the sole reason for the failure: 128 KiB
      // of padding against a limit of 64 KiB. The server's own small document still fits and
      // downloads normally.
      WriteFile(regionDir("DE") / "DE.json", DataSetText(kServerStamp, kStoredPages) + std::string(128 * 1024, ' '));
      auto settings = engine::WebClient::Settings();
      settings.maxResponseBytes = 64 * 1024;
      engine::WebClient::SetSettings(settings);
      break;
    }
  }
  const std::string storedBefore = ReadFile(regionDir("DE") / "DE.json");
  CreateController();

  Run("DE");

  std::vector<std::string> expected = o.events;
  // The table is built before a fixture has been set up, so the translated title is filled in
  // here.
  for (auto& e : expected) {
    if (e == "ErrorDialog") e = "ErrorDialog " + Translation("ERROR_COULD_NOT_LOAD_UPDATES_TITLE");
  }
  EXPECT_EQ(events_, expected);
  EXPECT_TRUE(log_.ContainsFragment(o.logLine)) << o.logLine;
  // A replaced copy must match the server in the text and in each image, with one request per
  // image. Otherwise the stored text must be unchanged and no server image may have been
  // requested.
  if (o.storedReplaced) {
    EXPECT_EQ(ReadFile(regionDir("DE") / "DE.json"), serverText);
    for (const auto& page : kServerPages) {
      EXPECT_EQ(ReadFile(regionDir("DE") / page.image), ReadFile(Fixture(page.fixture))) << page.image;
      EXPECT_EQ(ServerGets("DE", page.image), 1u) << page.image;
    }
    // The version is saved after a complete download; its absence in the other branch shows that
    // no such download took place.
    EXPECT_EQ(engine::Settings::GetString("SavedDataSetVersionKey"), engine::Application::version());
  } else {
    EXPECT_EQ(ReadFile(regionDir("DE") / "DE.json"), storedBefore);
    for (const auto& page : kServerPages) EXPECT_EQ(ServerGets("DE", page.image), 0u) << page.image;
    EXPECT_FALSE(engine::Settings::HasKey("SavedDataSetVersionKey"));
  }
}

// One step per finished image out of three: 1/3, 2/3 and 3/3, with three decimals.
const std::vector<std::string> kDownloadAll = {"Progress 0.333", "Progress 0.667", "Progress 1.000"};

// Takes the first list by value, so the constants passed in stay unchanged while the second list
// is appended.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }
// The rows follow one pattern. A newer server copy is downloaded and built with 3 pages. An equal
// or newer stored stamp, a failed download or no connection leads to the stored copy with 2 pages.
// Without a usable stored copy the error dialog comes first and the packaged data set is built.
// With an older stored copy, "Progress 1.000" appears once before the three download steps begin
// at 0.333.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DataSetOutcomeTest,
    ::testing::Values(
        Outcome{"DownloadNoStoredCopy", ServerKind::Serves, StoredKind::None,
                Concat(kDownloadAll, {"LoadingComplete", "Construction absolute DE pages=3"}),
                "No Config file on device found!", true},
        Outcome{"DownloadStoredSameStamp", ServerKind::Serves, StoredKind::SameStamp,
                {"Progress 1.000", "LoadingComplete", "Construction absolute DE pages=2"}, "Json is up to date!", false},
        Outcome{"DownloadStoredNewerStamp", ServerKind::Serves, StoredKind::NewerStamp,
                {"Progress 1.000", "LoadingComplete", "Construction absolute DE pages=2"}, "Json is up to date!", false},
        Outcome{"DownloadStoredOlderStamp", ServerKind::Serves, StoredKind::OlderStamp,
                Concat(Concat({"Progress 1.000"}, kDownloadAll), {"LoadingComplete", "Construction absolute DE pages=3"}),
                "Json is not up to date!", true},
        Outcome{"DownloadStoredUnreadable", ServerKind::Serves, StoredKind::Unreadable,
                {"Progress 1.000", "ErrorDialog", "LoadingComplete", "Construction packaged DE pages=2"},
                "Could not load config file", false},
        Outcome{"DownloadFailsStoredCopy", ServerKind::FailsDownload, StoredKind::SameStamp,
                {"LoadingComplete", "Construction absolute DE pages=2"}, "ERROR: Could not download config file", false},
        Outcome{"DownloadEmptyStoredCopy", ServerKind::ServesEmpty, StoredKind::SameStamp,
                {"LoadingComplete", "Construction absolute DE pages=2"},
                "Failed Downloading DataSet from Server. Using Fallback...", false},
        Outcome{"DownloadFailsNoStoredCopy", ServerKind::FailsDownload, StoredKind::None,
                {"ErrorDialog", "LoadingComplete", "Construction packaged DE pages=2"},
                "Failed Downloading DataSet from Server. Using Fallback...", false},
        Outcome{"OfflineStoredCopy", ServerKind::NotReachable, StoredKind::SameStamp,
                {"LoadingComplete", "Construction absolute DE pages=2"}, "Json Path " , false},
        Outcome{"ServerStoppedStoredCopy", ServerKind::Stopped, StoredKind::OlderStamp,
                {"LoadingComplete", "Construction absolute DE pages=2"}, "Json Path ", false},
        Outcome{"OfflineNoStoredCopy", ServerKind::NotReachable, StoredKind::None,
                {"ErrorDialog", "LoadingComplete", "Construction packaged DE pages=2"}, "No Internet available", false},
        Outcome{"ServerStoppedNoStoredCopy", ServerKind::Stopped, StoredKind::None,
                {"ErrorDialog", "LoadingComplete", "Construction packaged DE pages=2"}, "No Internet available", false}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

class DataSetLoadingTest : public DataTestHost {};

// A region other than DE, here UK, gets the packaged French data set when neither server nor
// stored copy can be used.
TEST_F(DataSetLoadingTest, FallbackOfAnotherRegionIsTheFrenchDataSet) {
  StartServer();
  engine::Reachability::Set(engine::NetworkReachability::NotReachable);
  CreateController();
  Run("UK");
  EXPECT_EQ(events_, (std::vector<std::string>{"ErrorDialog " + Translation("ERROR_COULD_NOT_LOAD_UPDATES_TITLE"),
                                               "LoadingComplete", "Construction packaged FR pages=2"}));
  ASSERT_TRUE(targets_);
  // The first page tells the French data set from the German one, beyond the region code in the
  // event.
  EXPECT_EQ(targets_->Images[0].Image, "fruits.jpg");
  EXPECT_TRUE(log_.ContainsFragment("/FR/FR.json"));
  // The packaged data set is read in place: no folder appears for the requested region or for the
  // one built instead.
  EXPECT_FALSE(fs::exists(regionDir("UK")));
  EXPECT_FALSE(fs::exists(regionDir("FR")));
}

// With an empty assets folder the last resort fails as well. The dialog has already been shown by
// then, and neither LoadingComplete nor a construction event may follow, as there is nothing to
// build.
TEST_F(DataSetLoadingTest, UnreadableFallbackEndsTheRunWithoutConstruction) {
  const fs::path emptyAssets = root_ / "assets";
  fs::create_directories(emptyAssets);
  engine::Application::SetStreamingAssetsPath(emptyAssets.string());
  engine::Reachability::Set(engine::NetworkReachability::NotReachable);
  StartServer();
  CreateController();
  Run("DE");
  EXPECT_EQ(events_, (std::vector<std::string>{"ErrorDialog " + Translation("ERROR_COULD_NOT_LOAD_UPDATES_TITLE")}));
  EXPECT_TRUE(log_.Contains("Could not load config file"));
}

// Progress counts files and construction counts records. Three records name two files, so the
// steps are 1/2 and 2/2, yet three pages are built.
TEST_F(DataSetLoadingTest, TwoRecordsNamingOneFileAreFetchedAndStoredOnce) {
  PublishDataSet("DE", kServerStamp, {{"a.png", "box.png"}, {"a.png", "box.png"}, {"b.jpg", "building.jpg"}});
  StartServer();
  CreateController();
  Run("DE");
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.500", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute DE pages=3"}));
  // The second a.png is turned away at the queue, once, and must not be reported as a failed
  // image.
  EXPECT_EQ(log_.Count("Duplicate key in dict of LoaderQueue"), 1u);
  EXPECT_EQ(ServerGets("DE", "a.png"), 1u);
  EXPECT_TRUE(fs::is_regular_file(regionDir("DE") / "a.png"));
  EXPECT_TRUE(fs::is_regular_file(regionDir("DE") / "b.jpg"));
  EXPECT_FALSE(log_.ContainsFragment("ERROR: Image target could not downloaded"));
  // Two stored files complete this data set, so the duplicate does not keep the version from being
  // saved.
  EXPECT_EQ(engine::Settings::GetString("SavedDataSetVersionKey"), engine::Application::version());
}

TEST_F(DataSetLoadingTest, ImagesMissingAfterAPartialDownloadAreFetchedByTheNextRun) {
  PublishDataSet("DE", kServerStamp, kServerPages);
  // Removed after publishing, so the document still names three images while the server can
  // deliver one.
  fs::remove(serverRegionDir("DE") / "b.jpg");
  fs::remove(serverRegionDir("DE") / "c.jpg");
  StartServer();
  CreateController();
  Run("DE");
  EXPECT_TRUE(log_.Contains("ERROR: Image target could not downloaded: b.jpg"));
  EXPECT_TRUE(log_.Contains("ERROR: Image target could not downloaded: c.jpg"));
  // The data set file is stored but the version is not, which marks the copy as incomplete.
  EXPECT_FALSE(engine::Settings::HasKey("SavedDataSetVersionKey"));
  EXPECT_TRUE(fs::is_regular_file(regionDir("DE") / "DE.json"));
  EXPECT_FALSE(fs::exists(regionDir("DE") / "b.jpg"));

  // The server gets the images; the stored copy is up to date, so only the missing images are
  // fetched, and the progress goes on from the one stored image instead of from 100 % back to 50 %.
  fs::copy_file(Fixture("building.jpg"), serverRegionDir("DE") / "b.jpg");
  fs::copy_file(Fixture("fruits.jpg"), serverRegionDir("DE") / "c.jpg");
  events_.clear();
  // The request counts below start anew from here; a.png was fetched in the first run and would
  // otherwise count.
  log_.Clear();
  Run("DE");
  EXPECT_TRUE(log_.Contains("Json is up to date!"));
  // One of three images is already stored, so the first one fetched makes 2/3 and the second 3/3.
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.667", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute DE pages=3"}));
  // The log prints the unrounded fraction, while the event above shows three decimals.
  EXPECT_TRUE(log_.Contains("download progess: 0.666667"));
  EXPECT_EQ(ServerGets("DE", "a.png"), 0u);
  EXPECT_EQ(ServerGets("DE", "b.jpg"), 1u);
  EXPECT_EQ(ServerGets("DE", "c.jpg"), 1u);
  EXPECT_EQ(ReadFile(regionDir("DE") / "b.jpg"), ReadFile(Fixture("building.jpg")));
  EXPECT_EQ(engine::Settings::GetString("SavedDataSetVersionKey"), engine::Application::version());

  // Complete now: the next run shows 100 % once and fetches nothing.
  events_.clear();
  Run("DE");
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 1.000", "LoadingComplete", "Construction absolute DE pages=3"}));
  // The log was not cleared before this third run, so the count of 1 is the earlier fetch and
  // nothing was added.
  EXPECT_EQ(ServerGets("DE", "b.jpg"), 1u);
}

// Image names come from the server's document and are joined to the region folder, so a name with
// a separator or ".." could lead out of it. Four such names are refused and logged as failed
// downloads, and the fifth is stored normally.
TEST_F(DataSetLoadingTest, ImageNamesThatAreNotPlainFileNamesAreNeverFetchedOrWritten) {
  const std::vector<TestPage> pages = {{"../outside.png"}, {"sub/inner.png"}, {".."}, {"..\\up.png"}, {"ok.png"}};
  PublishDataSet("DE", kServerStamp, pages);
  fs::create_directories(serverDir() / engine::Application::version() / "DataSets" / "sub");
  // Puts a real file where "DE/../outside.png" would lead. Without it, a missing file could
  // explain why nothing was stored.
  fs::copy_file(Fixture("box.png"), serverDir() / engine::Application::version() / "DataSets" / "outside.png");
  StartServer();
  CreateController();
  Run("DE");
  for (const char* name : {"../outside.png", "sub/inner.png", "..", "..\\up.png"}) {
    EXPECT_TRUE(log_.Contains(std::string("ERROR: Image target could not downloaded: ") + name)) << name;
  }
  EXPECT_FALSE(log_.ContainsFragment("GET /" + engine::Application::version() + "/DataSets/outside.png"));
  EXPECT_FALSE(fs::exists(dataDir() / "outside.png"));
  std::set<std::string> stored;
  for (const auto& entry : fs::recursive_directory_iterator(dataDir())) {
    // The settings file lies in the same folder and is no part of the data set. Whatever else the
    // walk finds is compared exactly, so a stray file in any subfolder fails the test.
    if (entry.path().filename() != "settings.json") stored.insert(entry.path().lexically_relative(dataDir()).string());
  }
  EXPECT_EQ(stored, (std::set<std::string>{"DE", "DE/DE.json", "DE/ok.png"}));
  EXPECT_FALSE(engine::Settings::HasKey("SavedDataSetVersionKey"));
  // The refused images keep their records: all five pages are still handed to construction.
  EXPECT_EQ(events_.back(), "Construction absolute DE pages=5");
}

// Characters that mean something in an address ("%", "#", "?", space) in the persistent folder or
// the region: the stored copy is read back from exactly the file that was written.
TEST_F(DataSetLoadingTest, StoredCopyIsReadBackFromFoldersWithAddressCharacters) {
  // Read as an address, "%41" would become "A", "%2e%2e" would become "..", and "#" or "?" would
  // cut the path short. Each of these would make the read miss the file that was written.
  const std::pair<const char*, const char*> table[] = {{"My Data #1 %41?x", "DE"}, {"data", "%2e%2e"}, {"data", "D E#1"}};
  for (const auto& [folder, region] : table) {
    SCOPED_TRACE(std::string(folder) + " " + region);
    // The rows share one fixture, so engine and message bus are reset before the next controller
    // is created.
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    events_.clear();
    const fs::path data = root_ / folder;
    fs::create_directories(data);
    engine::Application::SetPersistentDataPath(data.string());
    PublishDataSet(region, kServerStamp, kStoredPages);
    // One server is enough for all rows, because each row publishes its region into the same
    // server folder.
    if (!server_) StartServer();
    CreateController();
    Run(region);
    EXPECT_TRUE(fs::is_regular_file(data / region / (std::string(region) + ".json")));
    EXPECT_TRUE(fs::is_regular_file(data / region / "b.jpg"));
    events_.clear();
    // The first run downloads and the second must find that copy. "Json is up to date!" needs a
    // stored stamp to compare with, so it proves that the file was read back.
    Run(region);
    EXPECT_TRUE(log_.Contains("Json is up to date!"));
    EXPECT_EQ(events_, (std::vector<std::string>{"Progress 1.000", "LoadingComplete",
                                                 "Construction absolute " + std::string(region) + " pages=2"}));
    log_.Clear();
  }
}

// The code is refused before an address is built from it, so the server sees no request for
// DE.json. As "../DE" is not "DE", the fallback is the French data set.
TEST_F(DataSetLoadingTest, RegionCodeThatIsNotAFolderNameFallsBack) {
  StartServer();
  CreateController();
  Run("../DE");
  EXPECT_TRUE(log_.Contains("DataSetLoadingController::LoadDataSet(): region code '../DE' is not a plain folder name"));
  EXPECT_EQ(events_.back(), "Construction packaged FR pages=2");
  EXPECT_EQ(ServerGets("DE", "DE.json"), 0u);
}

// One way for the server to fail, with a name that becomes part of the test's name.
struct ServerFault {
  const char* name;
  contentserver::ContentServerOptions options;
};

class DataSetServerFaultTest : public DataTestHost, public ::testing::WithParamInterface<ServerFault> {};

// A server that fails the data set leaves the stored copy in use and untouched.
TEST_P(DataSetServerFaultTest, StoredCopyIsUsedAndKept) {
  // The server's copy is newer and has one page more, so "pages=2" and the unchanged text can only
  // come from the stored copy.
  PublishDataSet("DE", kServerStamp, kServerPages);
  StoreDataSet("DE", "2023-01-01T00:00:00Z", kStoredPages);
  const std::string storedBefore = ReadFile(regionDir("DE") / "DE.json");
  StartServer(GetParam().options);
  CreateController();
  Run("DE");
  EXPECT_EQ(events_, (std::vector<std::string>{"LoadingComplete", "Construction absolute DE pages=2"}));
  EXPECT_EQ(ReadFile(regionDir("DE") / "DE.json"), storedBefore);
  EXPECT_TRUE(log_.ContainsFragment("ERROR: "));
}

// The rule is limited to the data-set file by its pattern; other paths are not matched by it.
contentserver::ContentServerOptions FailWith(int status) {
  contentserver::ContentServerOptions o;
  o.failRules.push_back({"*/DE.json", status});
  return o;
}
// Ends the answer after the given number of bytes. The 20 used below are far less than the
// document, so the client must not take the part it got for the whole.
contentserver::ContentServerOptions CutAfter(size_t bytes) {
  contentserver::ContentServerOptions o;
  o.dropAfterBytes = bytes;
  return o;
}

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const ServerFault& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Faults, DataSetServerFaultTest,
                         ::testing::Values(ServerFault{"NotFound", FailWith(404)}, ServerFault{"ServerError", FailWith(500)},
                                           ServerFault{"BodyCut", CutAfter(20)}),
                         [](const ::testing::TestParamInfo<ServerFault>& info) { return std::string(info.param.name); });

// Holds plain pointers, so the text behind them has to outlive the tests.
struct BadDocument {
  const char* name;
  const char* text;
};

// A namespace constant, because a BadDocument row keeps the pointer from its c_str(). It is
// defined above the table, so it is initialised before the table uses it.
const std::string kTooDeep = R"({"Images": [], "_note": )" + std::string(100000, '[') + std::string(100000, ']') + "}";

class DataSetBadDocumentTest : public DataTestHost, public ::testing::WithParamInterface<BadDocument> {
 protected:
  // Writes the raw text in place of a generated data set, then starts the server. Each test calls
  // it itself before creating the controller.
  void Publish() {
    WriteFile(serverRegionDir("DE") / "DE.json", GetParam().text);
    StartServer();
  }
};

// The download succeeds here and the parsing fails, so the text must be parsed before it may
// replace the stored file. No progress event appears, since no image is queued.
TEST_P(DataSetBadDocumentTest, WithAStoredCopyTheStoredCopyIsBuiltAndKept) {
  Publish();
  StoreDataSet("DE", "2023-01-01T00:00:00Z", kStoredPages);
  const std::string storedBefore = ReadFile(regionDir("DE") / "DE.json");
  CreateController();
  Run("DE");
  EXPECT_TRUE(log_.Contains("<color=red>Could not Deserialize Json File!</color>"));
  EXPECT_EQ(events_, (std::vector<std::string>{"LoadingComplete", "Construction absolute DE pages=2"}));
  EXPECT_EQ(ReadFile(regionDir("DE") / "DE.json"), storedBefore);
}

// The unreadable text must not reach the region folder, where a later run would find it as its
// stored copy.
TEST_P(DataSetBadDocumentTest, WithoutAStoredCopyNothingIsStoredAndTheFallbackIsBuilt) {
  Publish();
  CreateController();
  Run("DE");
  EXPECT_TRUE(log_.Contains("<color=red>Could not Deserialize Json File!</color>"));
  EXPECT_EQ(events_.back(), "Construction packaged DE pages=2");
  EXPECT_FALSE(fs::exists(regionDir("DE") / "DE.json"));
}

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.name; }
// The rows cover text that is no JSON, JSON cut short, a wrong type, an unknown action class, a
// missing Images member and excessive nesting.
INSTANTIATE_TEST_SUITE_P(
    Documents, DataSetBadDocumentTest,
    ::testing::Values(BadDocument{"NotJson", "<html>maintenance</html>"},
                      BadDocument{"Truncated", R"({"VersionTimestamp": "2024-03-01T12:00:00Z", "Images": [{"Image": "a.png")"},
                      BadDocument{"WrongType", R"({"VersionTimestamp": 20240301, "Images": []})"},
                      BadDocument{"UnknownTag", R"({"Images": [{"Image": "a.png", "Name": "A", "Size": [1, 1], "Action": [{"$type": "ImageTargetSoundActionData, X", "Id": "S"}]}]})"},
                      BadDocument{"NoImages", R"({"VersionTimestamp": "2024-03-01T12:00:00Z"})"},
                      BadDocument{"TooDeep", kTooDeep.c_str()}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.name); });

// The German run comes first, so that its text has been downloaded before the French download
// fails. Were that text kept and reused, it would end up in FR.json.
TEST_F(DataSetLoadingTest, AFailedDownloadNeverStoresTheTextOfAnEarlierRegion) {
  // A server whose French data set answers the probe and then fails the download itself.
  const std::string german = DataSetText("2024-05-01T00:00:00", {{"de.png"}});
  std::string image;
  ASSERT_TRUE(engine::ReadTextFile(Fixture("box.png").string(), image));
  httplib::Server server;
  // Counts requests for the French data set alone, since the path is compared before the counter
  // moves. Request 0, the probe, gets "{}" and the next one falls through to status 500.
  int frenchRequests = 0;
  const std::string prefix = "/" + engine::Application::version() + "/DataSets/";
  // The handler uses the local variables by reference, so the server has to be stopped and its
  // thread joined before they go out of scope.
  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == prefix + "DE/DE.json") {
      res.set_content(german, "application/json");
    } else if (req.path == prefix + "DE/de.png") {
      res.set_content(image, "image/png");
    } else if (req.path == prefix + "FR/FR.json" && frenchRequests++ == 0) {
      res.set_content("{}", "application/json");
    } else {
      res.status = 500;
    }
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  PathUtils::SetContentUrlOverride("http://127.0.0.1:" + std::to_string(port) + "/");
  CreateController();
  Run("DE");
  // Makes sure that the first half worked; without a stored German text the French half would
  // prove nothing.
  ASSERT_TRUE(fs::exists(regionDir("DE") / "DE.json"));
  events_.clear();
  Run("FR");
  // The probe and one download: the failed request is not repeated.
  EXPECT_EQ(frenchRequests, 2);
  EXPECT_FALSE(fs::exists(regionDir("FR") / "FR.json")) << "the German text was stored as the French data set";
  EXPECT_TRUE(log_.Contains("Failed Downloading DataSet from Server. Using Fallback..."));
  ASSERT_FALSE(events_.empty());
  // rfind with position 0 can match at the start alone, so this tests the beginning of the event
  // and leaves the page count open.
  EXPECT_EQ(events_.back().rfind("Construction packaged FR", 0), 0u) << events_.back();
  // The client's connections are closed first, then the server stops, and then the thread can be
  // joined.
  engine::WebClient::Shutdown();
  server.stop();
  serving.join();
}

// The German run is still waiting for its first answers when the French region is posted. It must
// end without an event and without storing its data set.
TEST_F(DataSetLoadingTest, NewerRegionSetMessageSupersedesARunStillWaiting) {
  PublishDataSet("DE", kServerStamp, kServerPages);
  PublishDataSet("FR", kServerStamp, kStoredPages);
  contentserver::ContentServerOptions slow;
  // Two frames are stepped after the first post. With each answer held back for 100 ms, the German
  // run is meant to be still waiting at that point.
  slow.delay = std::chrono::milliseconds(100);
  StartServer(slow);
  CreateController();
  msgbus::MessageBus::Post(RegionSetMessage("DE"));
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  Run("FR");
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.500", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute FR pages=2"}));
  EXPECT_FALSE(fs::exists(regionDir("DE") / "DE.json"));
}

TEST_F(DataSetLoadingTest, ImageThatCannotBeWrittenIsLoggedAndTheRunGoesOn) {
  PublishDataSet("DE", kServerStamp, kServerPages);
  // The inner folder makes "b.jpg" a folder that is not empty, which a file cannot replace.
  fs::create_directories(regionDir("DE") / "b.jpg" / "blocking");  // a folder where the image belongs
  StartServer();
  CreateController();
  Run("DE");
  // Exactly one failed save, the one for b.jpg. The image behind it in the list, c.jpg, is still
  // stored, and construction gets all three pages.
  EXPECT_EQ(log_.Count("<color=red>Could not save DataSet to local storage!</color>"), 1u);
  EXPECT_EQ(events_.back(), "Construction absolute DE pages=3");
  EXPECT_TRUE(fs::is_regular_file(regionDir("DE") / "c.jpg"));
}

// Calls SaveFile directly and makes the write break off halfway. The old content must survive, so
// the new text may not be written straight over the existing file.
TEST_F(DataSetLoadingTest, FailedSaveLeavesTheStoredFileIntact) {
  auto* controller = CreateController();
  const fs::path path = regionDir("DE") / "DE.json";
  WriteFile(path, "stored copy");
  // The write of the new file stops at the file size limit.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that SaveFile can report.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone, so the process may raise it again. 4096 bytes are to be written
  // and 16 are allowed.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = controller->SaveFile(path.string(), std::string(4096, 'x'));
  // Limit and signal handler are put back before the checks, because the limit holds for the whole
  // process and would also hit files written by the test program.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadFile(path), "stored copy");
  EXPECT_TRUE(log_.Contains("<color=red>Could not save DataSet to local storage!</color>"));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(regionDir("DE"))) left.insert(entry.path().filename().string());
  // The exact listing shows that no half-written temporary file stays behind.
  EXPECT_EQ(left, (std::set<std::string>{"DE.json"}));
}

// Reads the location record twice without a run, switching the build type in between. The server
// address changes with it while the local path stays the same, so both builds look for the stored
// copy in one place.
TEST_F(DataSetLoadingTest, LocationRecordFollowsTheRegionAndBuildType) {
  auto* controller = CreateController();
  controller->Model()->RegionCode = "FR";
  // An empty override makes the default addresses apply, which are the subject here.
  PathUtils::SetContentUrlOverride("");
  engine::Application::SetDevelopmentBuild(true);
  const DataSetVO dev = controller->GetNewDataSetVO();
  engine::Application::SetDevelopmentBuild(false);
  const DataSetVO prod = controller->GetNewDataSetVO();
  const std::string v = engine::Application::version();
  EXPECT_EQ(dev.UserRegion, "FR");
  EXPECT_EQ(dev.ConfigFileName, "FR.json");
  EXPECT_EQ(dev.JsonLocalPath, dataDir().string() + "/FR/FR.json");
  EXPECT_EQ(dev.FolderURL, std::string(PathUtils::kDefaultDevelopmentUrl) + v + "/DataSets/FR");
  EXPECT_EQ(dev.JsonUrl, dev.FolderURL + "/FR.json");
  EXPECT_EQ(prod.JsonUrl, std::string(PathUtils::kDefaultProductionUrl) + v + "/DataSets/FR/FR.json");
  EXPECT_EQ(prod.JsonLocalPath, dev.JsonLocalPath);
  EXPECT_TRUE(log_.Contains("Json Path " + prod.JsonUrl));
}

// The path as the server sees it. With an empty image name it ends in the slash, which gives the
// address of the region folder.
std::string ImagePath(const std::string& region, const std::string& image) {
  return "/" + engine::Application::version() + "/DataSets/" + region + "/" + image;
}

// Answers arrive in the order p5 to p0, yet log lines and progress must run from p0 to p5.
// Finished loads therefore have to be held back until those before them are done.
TEST_F(DataSetLoadingTest, ImageLinesAndProgressFollowTheDataSetOrderWhileAnswersComeInReverse) {
  std::vector<TestPage> pages;
  std::map<std::string, std::string> waits;
  for (int i = 0; i < 6; ++i) {
    pages.push_back({"p" + std::to_string(i) + ".png", "box.png"});
    // Makes each image wait for the next one: p0 for p1, and so on up to p4 for p5. p5 waits for
    // nothing and is answered first. This works only if all six requests are in flight together.
    if (i > 0) waits[ImagePath("DE", "p" + std::to_string(i - 1) + ".png")] = ImagePath("DE", "p" + std::to_string(i) + ".png");
  }
  PublishDataSet("DE", kServerStamp, pages);
  ScriptedServer server({serverDir(), waits, {}, std::chrono::milliseconds(0)});
  PathUtils::SetContentUrlOverride(server.BaseUrl());
  CreateController();
  Run("DE");

  std::vector<std::string> answered;
  for (const auto& path : server.Answered()) {
    if (path.ends_with(".png")) answered.push_back(path.substr(path.rfind('/') + 1));
  }
  // Confirms that the answers really came in reverse; otherwise the ordered log below would be no
  // achievement.
  EXPECT_EQ(answered, (std::vector<std::string>{"p5.png", "p4.png", "p3.png", "p2.png", "p1.png", "p0.png"}));
  std::vector<std::string> lines;
  for (const auto& line : log_.Texts()) {
    // Both kinds of line go into one list, so the comparison also shows that each image's progress
    // follows directly on its completion.
    if (line.starts_with("OnImageTargetCompletedHandler: ") || line.starts_with("download progess: ")) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "OnImageTargetCompletedHandler: p0.png", "download progess: 0.166667",
                       "OnImageTargetCompletedHandler: p1.png", "download progess: 0.333333",
                       "OnImageTargetCompletedHandler: p2.png", "download progess: 0.5",
                       "OnImageTargetCompletedHandler: p3.png", "download progess: 0.666667",
                       "OnImageTargetCompletedHandler: p4.png", "download progess: 0.833333",
                       "OnImageTargetCompletedHandler: p5.png", "download progess: 1"}));
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.167", "Progress 0.333", "Progress 0.500", "Progress 0.667",
                                               "Progress 0.833", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute DE pages=6"}));
  for (const auto& page : pages) EXPECT_EQ(ReadFile(regionDir("DE") / page.image), ReadFile(Fixture("box.png")));
}

// The French region is posted from inside the handler of the German LoadingComplete, between that
// event and the construction. The German construction event must then be missing, although all its
// images were loaded.
TEST_F(DataSetLoadingTest, ANewerRegionPostedBetweenTheFinalPostsEndsTheOlderRun) {
  PublishDataSet("DE", kServerStamp, kServerPages);
  PublishDataSet("FR", kServerStamp, kStoredPages);
  StartServer();
  CreateController();
  bool reposted = false;
  msgbus::MessageBus::AddListener<LoadingCompleteMessage>(this, [&](const LoadingCompleteMessage&) {
    // std::exchange returns the old value and sets the flag, so the first call posts and later
    // ones return. Without it, the French run's own LoadingComplete would post the region again,
    // and so on without end.
    if (std::exchange(reposted, true)) return;
    msgbus::MessageBus::Post(RegionSetMessage("FR"));
  });
  Run("DE");
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.333", "Progress 0.667", "Progress 1.000", "LoadingComplete",
                                               "Progress 0.500", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute FR pages=2"}));
  ASSERT_TRUE(targets_);
  EXPECT_EQ(targets_->Images.size(), kStoredPages.size());
  // The log shows that the German build was announced, so the older run was ended at this late
  // point and not before.
  EXPECT_TRUE(log_.Contains("Building image targets: 3 pages, stored images, region DE"));
  EXPECT_TRUE(log_.Contains("Building image targets: 2 pages, stored images, region FR"));
}

TEST_F(DataSetLoadingTest, ANewerRegionCancelsTheOlderRunsImageLoadsInFlight) {
  // These names do not occur in the French data set, so each log line, loader and file below can
  // be assigned to the German run.
  const std::vector<TestPage> germanPages = {{"de0.png", "box.png"}, {"de1.png", "building.jpg"}};
  PublishDataSet("DE", kServerStamp, germanPages);
  PublishDataSet("FR", kServerStamp, kStoredPages);
  // The third member lists the paths whose answers are held back until Release(), which keeps both
  // German loads open for as long as the test needs.
  ScriptedServer server({serverDir(), {}, {ImagePath("DE", "de0.png"), ImagePath("DE", "de1.png")}, std::chrono::milliseconds(0)});
  PathUtils::SetContentUrlOverride(server.BaseUrl());
  CreateController();
  msgbus::MessageBus::Post(RegionSetMessage("DE"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // True once each of the two images has been requested: one request for each makes 2. Posting the
  // new region earlier would leave no load in flight to cancel.
  auto requested = [&] {
    const auto paths = server.Requested();
    return std::count(paths.begin(), paths.end(), ImagePath("DE", "de0.png")) +
               std::count(paths.begin(), paths.end(), ImagePath("DE", "de1.png")) == 2;
  };
  // Frames drive the controller while the short sleep gives the server's thread real time. The
  // deadline of 60 seconds turns a request that never comes into a failed test instead of a hang.
  while (!requested() && std::chrono::steady_clock::now() < deadline) {
    engine::Engine::StepFrames(1, 1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(requested());

  Run("FR");
  // The French run is complete by now. The late German answers are let go, and ten more frames
  // give them the chance to cause an effect that the checks below would find.
  server.Release();
  engine::Engine::StepFrames(10, 1.0 / 60.0);
  EXPECT_EQ(events_, (std::vector<std::string>{"Progress 0.500", "Progress 1.000", "LoadingComplete",
                                               "Construction absolute FR pages=2"}));
  for (const char* image : {"de0.png", "de1.png"}) {
    EXPECT_FALSE(log_.ContainsFragment(std::string("OnImageTargetCompletedHandler: ") + image)) << image;
    // A cancelled load is not a failed one, so it must not be logged as an error either.
    EXPECT_FALSE(log_.ContainsFragment(std::string("could not downloaded: ") + image)) << image;
    // The cancelled loads must also leave the loading manager's map, where their entries would
    // otherwise remain.
    EXPECT_EQ(LoadingManager::Instance()->loaders().count(image), 0u) << image;
    EXPECT_FALSE(fs::exists(regionDir("DE") / image)) << image;
  }
}

// With the flag set, an image address stays the same as long as the data set's stamp does, so a
// cache can serve it again. A new stamp gives the same image a new address.
TEST_F(DataSetLoadingTest, PageImageAddressesCanCarryTheVersionStampInsteadOfARandomNumber) {
  PublishDataSet("DE", kServerStamp, kStoredPages);
  StartServer();
  CreateController();
  // Set before the run, because the addresses are built during it.
  LoadingManager::Instance()->CacheBreakByVersion = true;
  Run("DE");
  const std::string folder = "catalive-server: GET " + ImagePath("DE", "");
  EXPECT_TRUE(ServerLogged(folder + "a.png?v=2024-03-01T12:00:00Z 200"));
  EXPECT_TRUE(ServerLogged(folder + "b.jpg?v=2024-03-01T12:00:00Z 200"));
  EXPECT_TRUE(ServerLogged(folder + "DE.json?randid="));  // the data set itself stays uncacheable

  // A new version: new addresses.
  PublishDataSet("DE", "2024-04-02T08:30:00Z", kStoredPages);
  log_.Clear();
  Run("DE");
  // The later stamp makes the stored copy outdated, so the images are fetched again under their
  // unchanged names, now with the April stamp.
  EXPECT_TRUE(log_.Contains("Json is not up to date!"));
  EXPECT_TRUE(ServerLogged(folder + "a.png?v=2024-04-02T08:30:00Z 200"));
}

}  // namespace
