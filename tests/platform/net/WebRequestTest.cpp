/*
 * Runs the web client against small servers on the loopback address and checks results, errors,
 * limits, timeouts, cancelling and request groups. Transfers progress in the background, but a
 * finished result reaches its request only when the test thread calls WebClient::Poll, which
 * WaitDone does in a loop like a game's frames. Client settings are shared by the whole process,
 * so they are set before Send and put back to their defaults afterwards. Handlers that block on
 * purpose must be released before their server is stopped, or joining its thread would have to
 * wait for them.
 */
#include "net/WebRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "net/Reachability.h"
#include "net/WebClient.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The values are easy to recompute and show a shift: index 37 gives 259 % 256 = 3. Since 7 and 256
// share no factor, all 256 byte values appear before the pattern repeats.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 % 256);
  return data;
}

// Steps the main-thread side like a frame loop until the request is done.
bool WaitDone(const engine::WebRequest& request, std::chrono::milliseconds limit = 60s,
              const std::function<void()>& eachFrame = {}) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    engine::WebClient::Poll();
    // Runs after Poll, so its last call already sees the finished request.
    if (eachFrame) eachFrame();
    std::this_thread::sleep_for(1ms);
  }
  // Asks the request again instead of reporting the deadline, so a result delivered by the very
  // last Poll still counts.
  return request.IsDone();
}

// A port on which nothing listens: bound once, then released.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, and getsockname below reads back which one it was.
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// One server serves a whole suite, and its state is static because the handlers run on server
// threads without a fixture object. The derived fixtures inherit the suite setup and teardown, so
// each of their suites starts and stops a server of its own.
class WebRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The teardown of an earlier suite in the same process leaves this true, which would make the
    // blocking handlers return at once.
    released_ = false;
    server_ = new httplib::Server();
    auto& server = *server_;
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Pattern(300), "application/octet-stream");
    });
    // 4 << 20 is 4194304 bytes, sent with a Content-Length; large enough for progress and size
    // limits to matter.
    server.Get("/large", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Pattern(4 << 20), "application/octet-stream");
    });
    server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    // Points from the web to a local file, a redirect the client has to refuse.
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server.Get("/to-text", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // Promises 1000 bytes, sends 100, then drops the connection.
    server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        // The first call has offset 0 and writes 100 bytes. The next has offset 100 and returns
        // false, which makes the server give up the connection with 900 bytes still owed.
        if (offset > 0) return false;
        const std::string part = Pattern(100);
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // No Content-Length, so only the running count can catch the size.
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Pieces of 1000 bytes go out at offsets 0 to 7000, and the call at 8000 ends the body, so
        // it is 8000 bytes long.
        if (offset >= 8000) {
          sink.done();
          return true;
        }
        const std::string part = Pattern(1000);
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // Fifteen small pieces, one every 150 ms: slow, but never silent for long.
    server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // The body ends at 300 bytes, which is 30 pieces of 10. A pause of 100 ms comes before
        // each piece but the first, so the whole takes at least 29 * 100 ms = 2.9 s.
        if (offset >= 30 * 10) {
          sink.done();
          return true;
        }
        if (offset > 0) std::this_thread::sleep_for(100ms);
        sink.write("0123456789", 10);
        return true;
      });
    });
    // Sends a little, then nothing until the suite ends.
    server.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // The five bytes get the status and headers out to the client; the second call then
        // blocks, so the transfer goes silent in the middle of the body.
        if (offset == 0) {
          sink.write("begin", 5);
          return true;
        }
        WaitForRelease();
        return false;
      });
    });
    server.Get("/hang", [](const httplib::Request&, httplib::Response& res) {
      // Blocks before anything is sent, so the client has a connection but not even a status line.
      WaitForRelease();
      res.set_content("late", "text/plain");
    });
    // Idle connections that are kept open occupy server threads; one second keeps them from
    // delaying the shutdown for long.
    server.set_keep_alive_timeout(1);
    // Binding here, before the thread starts, means the port is known as soon as a test builds an
    // address.
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = new std::thread([] { server_->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a test that never touches the server
    // could otherwise tear it down first and leave join() waiting for ever.
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }

  static void TearDownTestSuite() {
    {
      std::lock_guard lock(mutex_);
      // Changed under the mutex, so a handler between testing the flag and going to sleep cannot
      // miss the notification.
      released_ = true;
    }
    released_cv_.notify_all();
    // The handlers were released first because stopping has to wait for those still running. The
    // server is deleted only after the join, since its thread uses it until then.
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
  }

  // Also resets before the test, in case something outside this fixture left other settings
  // behind.
  void SetUp() override { engine::WebClient::SetSettings({}); }
  void TearDown() override { engine::WebClient::SetSettings({}); }

  static void WaitForRelease() {
    std::unique_lock lock(mutex_);
    // The 20 s cap lets a handler end even if the release never comes; once released, the
    // predicate makes the wait return at once.
    released_cv_.wait_for(lock, 20s, [] { return released_; });
  }

  static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static inline httplib::Server* server_ = nullptr;
  static inline std::thread* thread_ = nullptr;
  static inline int port_ = 0;
  static inline std::mutex mutex_;
  static inline std::condition_variable released_cv_;
  static inline bool released_ = false;
};

TEST_F(WebRequestTest, SuccessfulGetsDeliverTextAndBytes) {
  auto text = engine::WebRequest::Get(Url("/text"));
  auto bytes = engine::WebRequest::Get(Url("/bytes"));
  // Both are sent before either is waited for, so the two transfers may overlap.
  text->Send();
  bytes->Send();
  ASSERT_TRUE(WaitDone(*text));
  ASSERT_TRUE(WaitDone(*bytes));

  EXPECT_EQ(text->Error(), "");
  EXPECT_EQ(text->ResponseCode(), 200);
  EXPECT_EQ(text->Text(), "hello world");

  EXPECT_EQ(bytes->Error(), "");
  const std::string expected = Pattern(300);
  ASSERT_EQ(bytes->Bytes().size(), expected.size());
  // Compared as unsigned bytes, because char may be signed and the pattern has values above 127.
  EXPECT_TRUE(std::equal(bytes->Bytes().begin(), bytes->Bytes().end(),
                         reinterpret_cast<const std::uint8_t*>(expected.data())));
  EXPECT_EQ(bytes->DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, NothingIsDeliveredBeforeTheMainThreadPolls) {
  auto request = engine::WebRequest::Get(Url("/text"));
  EXPECT_FALSE(request->IsSent());
  request->Send();
  // Gives the transfer time to finish in the background, so the checks below show that the missing
  // Poll, not a slow server, holds the result back.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->Text(), "");
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->Text(), "hello world");
}

TEST_F(WebRequestTest, WaitingUntilSettledLeavesEveryAnswerForTheNextPoll) {
  EXPECT_TRUE(engine::WebClient::WaitUntilSettled(1s)) << "nothing sent: settled at once";
  auto large = engine::WebRequest::Get(Url("/large"));
  auto text = engine::WebRequest::Get(Url("/text"));
  large->Send();
  text->Send();
  // Waits for the transfers themselves without delivering anything, which leaves both results to
  // the one Poll below.
  ASSERT_TRUE(engine::WebClient::WaitUntilSettled(60s));
  EXPECT_FALSE(large->IsDone()) << "results wait for the main thread";
  // Poll returns the number of requests it completed.
  EXPECT_EQ(engine::WebClient::Poll(), 2u) << "one poll completes both";
  EXPECT_TRUE(large->IsDone());
  EXPECT_EQ(large->Bytes().size(), size_t{4} << 20);
  EXPECT_EQ(text->Text(), "hello world");
}

// One failing request and what it must report. A sizeLimit of 0 keeps the default settings, and a
// code of 0 means that no HTTP status was received.
struct FailureCase {
  const char* name;
  std::string path;  // below the test server, or a full address when it has a scheme
  std::size_t sizeLimit;
  long code;
  const char* errorFragment;
};

class WebRequestFailureTest : public WebRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebRequestFailureTest, EndsWithAClearError) {
  const FailureCase& c = GetParam();
  if (c.sizeLimit != 0) {
    engine::WebClientSettings settings;
    settings.maxResponseBytes = c.sizeLimit;
    engine::WebClient::SetSettings(settings);
  }
  // Addresses with a scheme are used as they are; plain paths get the test server's address in
  // front.
  const std::string url = c.path.find("://") != std::string::npos ? c.path : Url(c.path);
  auto request = engine::WebRequest::Get(url);
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->ResponseCode(), c.code);
  // Only a fragment is compared, so wording around it may differ.
  EXPECT_NE(request->Error().find(c.errorFragment), std::string::npos) << request->Error();
}

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
// A status can stand beside an error: in BodyCut the 200 arrived before the connection broke.
// SizeLimitByLength allows 1 << 20 = 1048576 bytes against an announced 4194304.
// SizeLimitWhileReceiving has no announced size, so the count passes 5000 only during the sixth
// piece of 1000. RedirectToFileRefused keeps the 302, because the target is never fetched.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestFailureTest,
    ::testing::Values(FailureCase{"NotFound", "/missing", 0, 404, "HTTP/1.1 404 Not Found"},
                      FailureCase{"ServerError", "/fail", 0, 500, "HTTP/1.1 500 Internal Server Error"},
                      FailureCase{"BodyCut", "/cut", 0, 200, "Transferred a partial file"},
                      FailureCase{"SizeLimitByLength", "/large", 1 << 20, 200, "exceeds the size limit of 1048576 bytes"},
                      FailureCase{"SizeLimitWhileReceiving", "/chunked", 5000, 200, "exceeds the size limit of 5000 bytes"},
                      FailureCase{"RedirectToFileRefused", "/to-file", 0, 302, "protocol"},
                      FailureCase{"UnsupportedScheme", "ftp://127.0.0.1/x", 0, 0, "Unsupported protocol"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, ServerErrorKeepsTheBody) {
  auto request = engine::WebRequest::Get(Url("/fail"));
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  // An HTTP error status still delivers the body the server sent with it, unlike a transfer that
  // breaks off.
  EXPECT_EQ(request->Text(), "broken");
}

TEST_F(WebRequestTest, RedirectWithinTheWebIsFollowed) {
  auto request = engine::WebRequest::Get(Url("/to-text"));
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->Error(), "");
  // The text comes from the redirect's target, given by the server as a path without a host.
  EXPECT_EQ(request->Text(), "hello world");
}

TEST_F(WebRequestTest, ConnectionRefused) {
  auto request = engine::WebRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  // No server answered, so there is no status and the code stays 0.
  EXPECT_EQ(request->ResponseCode(), 0);
  EXPECT_NE(request->Error().find("Couldn't connect to server"), std::string::npos) << request->Error();
  EXPECT_EQ(request->Text(), "");
}

TEST_F(WebRequestTest, StalledTransferEndsAfterTheStallTimeout) {
  engine::WebClientSettings settings;
  // Must be set before Send; the fixture restores the default after the test.
  settings.stallTimeout = 500ms;
  engine::WebClient::SetSettings(settings);
  auto request = engine::WebRequest::Get(Url("/stall"));
  const auto start = std::chrono::steady_clock::now();
  request->Send();
  // The server holds the body until the test ends, so only the stall check can end the request.
  ASSERT_TRUE(WaitDone(*request, 60s));
  // Checks the lower bound only, since a busy machine may take longer to notice the stall.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(request->Error(), "Transfer stalled: no data received for 500 ms");
  // The headers and the five bytes of "begin" did arrive, so the status is known. The unfinished
  // body is not handed out, and the text stays empty.
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Text(), "");
}

TEST_F(WebRequestTest, BodyBytesArrivingSteadilyKeepAStallAway) {
  engine::WebClientSettings settings;
  // Well below the 2.9 s the whole body takes, and far above the 0.1 s between its pieces.
  settings.stallTimeout = 2s;
  engine::WebClient::SetSettings(settings);
  auto request = engine::WebRequest::Get(Url("/trickle"));
  request->Send();
  ASSERT_TRUE(WaitDone(*request, 60s));
  EXPECT_EQ(request->Error(), "");
  // All 30 pieces of 10 bytes arrived, although the transfer took longer than the stall timeout:
  // the timeout measures silence, not total time.
  EXPECT_EQ(request->Text().size(), 300u);
}

// One body size against one cap. "/bytes" announces its 300 bytes up front, while "/chunked" sends
// 8000 that the client has to count.
struct SizeCapCase {
  const char* name;
  const char* path;
  std::size_t limit;
  bool accepted;
};

[[maybe_unused]] void PrintTo(const SizeCapCase& c, std::ostream* os) { *os << c.name; }

class WebRequestSizeCapTest : public WebRequestTest, public ::testing::WithParamInterface<SizeCapCase> {};

// The cap is the largest body accepted, whether the size is announced or only counted.
TEST_P(WebRequestSizeCapTest, ABodyOfExactlyTheCapIsAcceptedAndOneByteMoreIsNot) {
  const SizeCapCase& c = GetParam();
  engine::WebClientSettings settings;
  settings.maxResponseBytes = c.limit;
  engine::WebClient::SetSettings(settings);
  auto request = engine::WebRequest::Get(Url(c.path));
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  if (c.accepted) {
    EXPECT_EQ(request->Error(), "");
    // In the accepted rows the cap equals the body size, so it also serves as the expected length.
    EXPECT_EQ(request->Bytes().size(), c.limit);
  } else {
    EXPECT_EQ(request->Error(), "Response exceeds the size limit of " + std::to_string(c.limit) + " bytes");
  }
}

// Each pair brackets the border: 300 bytes pass a cap of 300 and fail at 299, and 8000 pass at
// 8000 and fail at 7999.
INSTANTIATE_TEST_SUITE_P(Cases, WebRequestSizeCapTest,
                         ::testing::Values(SizeCapCase{"AnnouncedAtTheCap", "/bytes", 300, true},
                                           SizeCapCase{"AnnouncedOneOver", "/bytes", 299, false},
                                           SizeCapCase{"CountedAtTheCap", "/chunked", 8000, true},
                                           SizeCapCase{"CountedOneOver", "/chunked", 7999, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, ConnectTimeout) {
  // A listener that never accepts, with its queue filled, leaves further handshakes unanswered.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // A backlog of 0 asks for the shortest queue of waiting connections, so that few fillers are
  // needed.
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking sockets make connect return at once; a blocking one would hang the test itself
    // as soon as the queue is full.
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The sockets stay open until the request has ended, because closing one early could free its
    // place in the queue.
    fillers.push_back(filler);
  }

  engine::WebClientSettings settings;
  settings.connectTimeout = 300ms;
  engine::WebClient::SetSettings(settings);
  auto request = engine::WebRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x");
  request->Send();
  // The result is kept for later, since a failing ASSERT leaves the function and would skip
  // closing the sockets.
  const bool done = WaitDone(*request, 5s);
  for (int filler : fillers) close(filler);
  close(listener);
  ASSERT_TRUE(done);
  // rfind with position 0 tests for a prefix, so whatever follows the time-out text is left open.
  EXPECT_EQ(request->Error().rfind("Connect time-out (300 ms): ", 0), 0u) << request->Error();
}

TEST_F(WebRequestTest, AbortEndsAtOnceAndStaysAborted) {
  auto request = engine::WebRequest::Get(Url("/hang"));
  request->Send();
  // About 50 ms of polling lets the request get under way, so the abort hits a running transfer.
  for (int i = 0; i < 50; ++i) {
    engine::WebClient::Poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_FALSE(request->IsDone());
  // Abort completes the request itself; no Poll is needed before IsDone turns true.
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Error(), "Request aborted");
  // Further polls give a late end of the background transfer the chance to overwrite the error,
  // which must not happen.
  for (int i = 0; i < 50; ++i) {
    engine::WebClient::Poll();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(request->Error(), "Request aborted");

  // Dropping an unfinished request cancels it without a result to deliver.
  auto dropped = engine::WebRequest::Get(Url("/hang"));
  dropped->Send();
  // Releases the test's handle while the server still holds the answer back.
  dropped.reset();
  engine::WebClient::Poll();
}

TEST_F(WebRequestTest, SecondSendIsIgnored) {
  auto request = engine::WebRequest::Get(Url("/text"));
  request->Send();
  request->Send();
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->Text(), "hello world");
  // A second transfer or a second completion would leave something for this Poll to count.
  EXPECT_EQ(engine::WebClient::Poll(), 0u);
}

TEST_F(WebRequestTest, ProgressRisesToOne) {
  auto request = engine::WebRequest::Get(Url("/large"));
  EXPECT_EQ(request->DownloadProgress(), 0.0f);
  request->Send();
  std::vector<float> seen;
  // A sample is taken after each Poll, including the one that completes the request, so the last
  // value must be exactly 1.
  ASSERT_TRUE(WaitDone(*request, 10s, [&] { seen.push_back(request->DownloadProgress()); }));
  ASSERT_FALSE(seen.empty());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_GE(seen[i], 0.0f);
    EXPECT_LE(seen[i], 1.0f);
    // Progress may stand still between frames but must not fall back; the first sample has nothing
    // to be compared with.
    if (i > 0) {
      EXPECT_GE(seen[i], seen[i - 1]);
    }
  }
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_EQ(request->Bytes().size(), size_t{4} << 20);
  // The byte counter must agree with the body once the transfer is done.
  EXPECT_EQ(request->DownloadedBytes(), size_t{4} << 20);
}

TEST_F(WebRequestTest, FileAddresses) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / ("catalive-web-" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "DE.json", std::ios::binary);
    out << "{\"Images\": []}";
  }
  // An absolute path starts with a slash, which gives the three slashes of a file address without
  // a host.
  auto present = engine::WebRequest::Get("file://" + (folder / "DE.json").string());
  auto missing = engine::WebRequest::Get("file://" + (folder / "none.json").string());
  present->Send();
  missing->Send();
  ASSERT_TRUE(WaitDone(*present));
  ASSERT_TRUE(WaitDone(*missing));
  // Both requests are done and hold their results, so the files can go before the checks.
  fs::remove_all(folder);

  EXPECT_EQ(present->Error(), "");
  // A file has no HTTP status, so the code is 0 even on success; callers have to judge by the
  // error text.
  EXPECT_EQ(present->ResponseCode(), 0);
  EXPECT_EQ(present->Text(), "{\"Images\": []}");
  EXPECT_NE(missing->Error().find("Couldn't read a file:// file"), std::string::npos) << missing->Error();
  EXPECT_EQ(missing->Text(), "");
}

TEST_F(WebRequestTest, ShutdownEndsRunningRequestsAndALaterSendRestarts) {
  auto hanging = engine::WebRequest::Get(Url("/hang"));
  hanging->Send();
  engine::WebClient::Shutdown();
  // The 2 s limit is far below the 20 s for which the handler may block, so the shutdown must be
  // what ends the request.
  ASSERT_TRUE(WaitDone(*hanging, 2s));
  EXPECT_EQ(hanging->Error(), "Request cancelled: the web client was shut down");

  auto later = engine::WebRequest::Get(Url("/text"));
  // Sending is enough to bring the client back; no separate start call is made.
  later->Send();
  ASSERT_TRUE(WaitDone(*later));
  EXPECT_EQ(later->Text(), "hello world");
}

// Writes a self-signed certificate for 127.0.0.1 and its key as PEM files.
bool WriteSelfSignedCertificate(const fs::path& certificate, const fs::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  // From here on ok carries the first failure forward, so later steps are skipped but the cleanup
  // at the end still runs.
  bool ok = pkey != nullptr && x509 != nullptr;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Validity starts an hour in the past, so a small clock difference cannot make the certificate
    // not yet valid, and it ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    // Clients match an IP address against this extension, so without it the host check could fail
    // even with the certificate trusted.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    ok = san != nullptr && X509_add_ext(x509, san, -1) == 1;
    // The certificate holds its own copy of the extension, so this one is freed whether or not
    // adding it worked; freeing null does nothing.
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers all the fields set above.
    ok = ok && X509_sign(x509, pkey, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* out = std::fopen(certificate.c_str(), "w");
    ok = out != nullptr && PEM_write_X509(out, x509) == 1;
    if (out != nullptr) std::fclose(out);
    // Opened even when the certificate could not be written; ok stays false then, and the file is
    // still closed.
    out = std::fopen(key.c_str(), "w");
    ok = ok && out != nullptr && PEM_write_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (out != nullptr) std::fclose(out);
  }
  // Both free functions accept null, so this also covers a failed creation at the top.
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return ok;
}

TEST(WebRequestTlsTest, CertificatesAreVerified) {
  const fs::path folder = fs::temp_directory_path() / ("catalive-tls-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path certificate = folder / "server.pem";
  ASSERT_TRUE(WriteSelfSignedCertificate(certificate, folder / "key.pem"));
  httplib::SSLServer server(certificate.c_str(), (folder / "key.pem").c_str());
  // An unreadable certificate or key shows here, before a thread exists that would need joining.
  ASSERT_TRUE(server.is_valid());
  server.set_keep_alive_timeout(1);
  server.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/secure";

  auto untrusted = engine::WebRequest::Get(url);
  untrusted->Send();
  // Results are only stored until the thread is joined: a failing ASSERT in between would destroy
  // a joinable std::thread, which terminates the program.
  const bool untrustedDone = WaitDone(*untrusted);

  engine::WebClientSettings settings;
  // A self-signed certificate is its own issuer, so the same file can serve as the list of trusted
  // authorities.
  settings.caFile = certificate.string();
  engine::WebClient::SetSettings(settings);
  auto trusted = engine::WebRequest::Get(url);
  trusted->Send();
  const bool trustedDone = WaitDone(*trusted);
  // This test has no fixture to reset the shared settings, so it does so itself.
  engine::WebClient::SetSettings({});

  server.stop();
  thread.join();
  fs::remove_all(folder);
  // The server is stopped and its thread joined by now, so an early return does no harm.
  ASSERT_TRUE(untrustedDone);
  ASSERT_TRUE(trustedDone);
  EXPECT_NE(untrusted->Error().find("certificate"), std::string::npos) << untrusted->Error();
  // A failed verification must end the request before any body is delivered.
  EXPECT_EQ(untrusted->Text(), "");
  EXPECT_EQ(trusted->Error(), "");
  EXPECT_EQ(trusted->Text(), "secure");
}

// Flags are matched exactly, so "WIFI" gives no value. Each valid flag must also survive the way
// back through ToFlag.
TEST(ReachabilityTest, ParsesTheNetworkFlag) {
  struct Case {
    const char* flag;
    std::optional<engine::NetworkReachability> value;
  };
  const Case cases[] = {
      {"wifi", engine::NetworkReachability::ReachableViaLocalAreaNetwork},
      {"carrier", engine::NetworkReachability::ReachableViaCarrierDataNetwork},
      {"none", engine::NetworkReachability::NotReachable},
      {"WIFI", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::Reachability::Parse(c.flag), c.value) << c.flag;
    if (c.value) {
      EXPECT_STREQ(engine::Reachability::ToFlag(*c.value), c.flag);
    }
  }
}

TEST(ReachabilityTest, DefaultsToLocalAreaNetworkAndCanBeSet) {
  EXPECT_EQ(engine::Reachability::Current(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  engine::Reachability::Set(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(engine::Reachability::Current(), engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  // The value is shared by the process, so the default is put back for later tests.
  engine::Reachability::Set(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// A server that counts the requests it handles at once and holds "/held" until released.
class CountingServer {
 public:
  CountingServer() {
    // Sixteen workers are more than the eight requests sent at most, so the number seen at once is
    // limited by the client and not by this server.
    server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server_.set_keep_alive_timeout(1);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      paths_.push_back(req.path);
      // Counts the request in and updates the peak in one step under the mutex.
      most_ = std::max(most_, ++current_);
      changed_.notify_all();
      // Waiting gives up the mutex, so other handlers can still enter and be counted. The 10 s cap
      // ends the wait if no release comes.
      if (req.path == "/held") changed_.wait_for(lock, 10s, [this] { return released_; });
      // The mutex must be free during the pause below. If it were held, only one handler at a time
      // could be counted and the peak would never pass 1.
      lock.unlock();
      std::this_thread::sleep_for(20ms);  // lets an overlap show
      lock.lock();
      --current_;
      // Counted just before the response is sent, so a waiting test may wake slightly ahead of the
      // client receiving it.
      ++answered_;
      changed_.notify_all();
      res.set_content("answer " + req.path, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // The order matters: held handlers are let go, the client stops so that no further requests come
  // in, and only then is the server stopped and its thread joined, while the members the handlers
  // use still exist.
  ~CountingServer() {
    Release();
    engine::WebClient::Shutdown();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Returns false if the count is not reached within 10 s; it does not poll the client, so
  // requests have to progress without the main thread.
  bool WaitAnswered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return answered_ >= count; });
  }
  // Searches everything asked for so far, so a request that arrived before this call is found at
  // once.
  bool WaitAsked(const std::string& path) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return std::find(paths_.begin(), paths_.end(), path) != paths_.end(); });
  }
  int MostAtOnce() {
    std::lock_guard lock(mutex_);
    return most_;
  }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  int current_ = 0;
  int most_ = 0;
  int answered_ = 0;
  // Paths in the order their handlers took the mutex, including requests still being held.
  std::vector<std::string> paths_;
};

TEST(WebRequestGroupTest, AtMostTheGroupsLimitIsInFlightAndTheNextStartsWithoutTheMainThread) {
  // A limit of 1 shows strict sequence; a limit of 3 shows that requests do run side by side.
  for (const std::size_t limit : {1u, 3u}) {
    SCOPED_TRACE(limit);
    CountingServer server;
    const auto group = std::make_shared<const engine::WebRequestGroup>(limit);
    std::vector<std::shared_ptr<engine::WebRequest>> requests;
    for (int i = 0; i < 8; ++i) {
      requests.push_back(engine::WebRequest::Get(server.Url("/r" + std::to_string(i))));
      // All eight are sent at once. With a limit of 3, /r0 to /r2 may start and the other five
      // wait until a place is free.
      requests.back()->Send(group);
    }
    // No poll from the main thread until every answer has gone out.
    ASSERT_TRUE(server.WaitAnswered(8));
    // Equality checks both sides: the limit is not exceeded, and it is actually reached thanks to
    // the server's 20 ms pause.
    EXPECT_EQ(server.MostAtOnce(), static_cast<int>(limit));
    if (limit == 1) {
      // With one place, requests start in the order they were sent. With three, the arrival order
      // at the server is not fixed, so it is not compared.
      EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/r0", "/r1", "/r2", "/r3", "/r4", "/r5", "/r6", "/r7"}));
    }
    for (auto& request : requests) {
      ASSERT_TRUE(WaitDone(*request));
      EXPECT_EQ(request->Error(), "");
      // The part from the last slash on is the path, so an address ending in "/r3" expects "answer
      // /r3".
      EXPECT_EQ(request->Text(), "answer " + request->Url().substr(request->Url().rfind('/')));
    }
  }
}

TEST(WebRequestGroupTest, AWaitingRequestThatIsAbortedNeverStarts) {
  CountingServer server;
  const auto group = std::make_shared<const engine::WebRequestGroup>(1);
  auto held = engine::WebRequest::Get(server.Url("/held"));
  auto waiting = engine::WebRequest::Get(server.Url("/waiting"));
  auto after = engine::WebRequest::Get(server.Url("/after"));
  held->Send(group);
  waiting->Send(group);
  after->Send(group);
  // Makes sure the first request holds the group's only place, so the abort hits one that is still
  // waiting.
  ASSERT_TRUE(server.WaitAsked("/held"));
  waiting->Abort();
  server.Release();
  ASSERT_TRUE(WaitDone(*held));
  // The aborted request must not keep its turn in the queue, or this one would never start.
  ASSERT_TRUE(WaitDone(*after));
  EXPECT_EQ(waiting->Error(), "Request aborted");
  EXPECT_EQ(after->Text(), "answer /after");
  // The server was never asked for "/waiting", so the abort removed it before any connection
  // carried it.
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/held", "/after"}));
}

TEST(WebRequestGroupTest, ShutdownEndsTheWaitingRequestsToo) {
  CountingServer server;
  const auto group = std::make_shared<const engine::WebRequestGroup>(1);
  auto held = engine::WebRequest::Get(server.Url("/held"));
  auto waiting = engine::WebRequest::Get(server.Url("/waiting"));
  held->Send(group);
  waiting->Send(group);
  // At this point one request is running and one is queued, the two states that the shutdown has
  // to end.
  ASSERT_TRUE(server.WaitAsked("/held"));
  engine::WebClient::Shutdown();
  // The handler holds its answer for up to 10 s, so finishing within 2 s can only come from the
  // shutdown.
  ASSERT_TRUE(WaitDone(*held, 2s));
  ASSERT_TRUE(WaitDone(*waiting, 2s));
  EXPECT_EQ(held->Error(), "Request cancelled: the web client was shut down");
  // A request that never started reports the same error as one cut off in the middle.
  EXPECT_EQ(waiting->Error(), "Request cancelled: the web client was shut down");
}

}  // namespace
