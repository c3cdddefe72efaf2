/*
 * Tests the content server over real loopback connections, mostly with a hand-written HTTP client
 * so that targets, headers and half-sent requests reach it exactly as typed. The fixture builds a
 * fresh file tree for each test, Start runs a server on it with the options of that test, and Get
 * or Send returns the parsed answer. Start must come before Get, which uses the running server's
 * port. Two tests go further: one fetches through the engine's own web client, the other runs the
 * server's executable as a child process.
 */
#include "catalive-server/ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "engine/Log.h"
#include "net/WebClient.h"
#include "net/WebRequest.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so the child gets this
// process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A status of 0 means that no complete HTTP/1.1 answer arrived. The multimap keeps repeated
// headers, so a test can notice one that was sent twice.
struct RawResponse {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The name must be given in lower case, as Parse stores it. A missing header reads as empty
  // text; Count tells the two apart.
  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
  size_t Count(const std::string& name) const { return headers.count(name); }
};

// A loopback connection to the server; -1 when it cannot connect. Reads give up after 30 s, so a
// server that never answers fails the test instead of hanging it.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const timeval limit{30, 0};
  // A read that times out returns -1, which the reading loops treat like the end of the
  // connection.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

// MSG_NOSIGNAL matters because the server may already have closed the connection: a plain send
// would then raise SIGPIPE and end the test program. The result is dropped on purpose; tests judge
// by what they read back.
void SendText(int fd, std::string_view text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything the server sends until it closes the connection.
std::string ReadToEnd(int fd) {
  std::string raw;
  char buffer[4096];
  // Ends on 0, when the server closed, and on -1, for an error or the time-out. On a connection
  // that is kept open it would wait for that time-out, so requests read this way ask for
  // Connection: close.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<size_t>(n));
  return raw;
}

// True also when the server has closed the connection, since the end of the stream counts as
// readable. With a timeout of 0 it only looks and does not wait.
bool IsReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, timeoutMs) == 1;
}

RawResponse Parse(const std::string& raw);

// Sends the request line exactly as given (no client-side normalisation) and reads until the server closes.
// `headers` are extra header lines, each ending in CRLF.
RawResponse Send(int port, const std::string& method, const std::string& target, const std::string& headers = "") {
  const int fd = Connect(port);
  if (fd < 0) return {};
  // Content-Length: 0 makes the request complete without a body for methods such as POST, so the
  // server has nothing more to wait for.
  SendText(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n" +
                   headers + "\r\n");
  const std::string raw = ReadToEnd(fd);
  close(fd);
  return Parse(raw);
}

// Splits a raw answer into status, headers and body. Text that does not start with "HTTP/1.1 " or
// lacks the blank line after the headers gives the default response with status 0.
RawResponse Parse(const std::string& raw) {
  RawResponse response;
  const auto headerEnd = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos) return response;
  // "HTTP/1.1 " is 9 characters long, so in "HTTP/1.1 200 OK" the three characters from position 9
  // are "200".
  response.status = std::stoi(raw.substr(9, 3));
  size_t line = raw.find("\r\n") + 2;
  // The last header's line break is the first half of the blank-line marker, so next equals
  // headerEnd there, line moves past it and the loop ends.
  while (line < headerEnd) {
    const size_t next = raw.find("\r\n", line);
    const std::string header = raw.substr(line, next - line);
    const size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    // Going through unsigned char is needed because tolower is undefined for negative values,
    // which a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    response.headers.emplace(name, header.substr(header.find_first_not_of(' ', colon + 1)));
    line = next + 2;
  }
  response.body = raw.substr(headerEnd + 4);
  return response;
}

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Test data in which each byte depends on its position: 0, 13, 26, and at index 20 it is 260 % 251
// = 9. The sequence repeats only every 251 bytes, so a body cut at a wrong offset differs from the
// expected one unless the shift is a multiple of 251.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 13 % 251);
  return data;
}

// A content tree with sibling folders that must stay out of reach, one of them named like the root:
//   work/root/{a.txt, 0.1.0/DataSets/DE/DE.json, page.png, data.bin, video.mp4, empty.bin, sub/,
//              inside -> a.txt, outside -> ../secret, secret-link.txt -> ../secret/secret.txt,
//              private-dir -> ../root-private, private-link.txt -> ../root-private/private.txt}
//   work/secret/secret.txt
//   work/root-private/private.txt
class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    // Process id and test name together give each test its own folder, even when several test
    // processes run at once.
    work_ = fs::temp_directory_path() / ("catalive-server-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    root_ = work_ / "root";
    WriteFile(root_ / "a.txt", "hello");
    WriteFile(root_ / "0.1.0/DataSets/DE/DE.json", R"({"Images": []})");
    WriteFile(root_ / "page.png", Pattern(3000));
    WriteFile(root_ / "data.bin", Pattern(100000));
    fs::create_directories(root_ / "sub");
    WriteFile(work_ / "secret/secret.txt", "secret");
    // A relative link target is resolved from the link's own folder, so this one stays inside the
    // root; the other links lead out of it.
    fs::create_symlink("a.txt", root_ / "inside");
    fs::create_symlink(work_ / "secret", root_ / "outside");
    fs::create_symlink(work_ / "secret/secret.txt", root_ / "secret-link.txt");
    WriteFile(root_ / "video.mp4", Pattern(kVideoSize));
    WriteFile(root_ / "empty.bin", "");
    // The path of this folder begins with the root's path as plain text, so a check that only
    // compared leading characters would take it for part of the root.
    WriteFile(work_ / "root-private/private.txt", "secret of the sibling");
    fs::create_symlink(work_ / "root-private", root_ / "private-dir");
    fs::create_symlink(work_ / "root-private/private.txt", root_ / "private-link.txt");
  }

  // The range tests spell out 50728 and positions derived from it, so their tables must change
  // along with this value.
  static constexpr size_t kVideoSize = 50728;

  void TearDown() override {
    // The server goes before the files it serves are removed.
    server_.reset();
    fs::remove_all(work_);
    engine::Log::SetTerminalEnabled(true);
  }

  // Starts a server on the fixture's tree, overriding any root in the options and replacing an
  // earlier server. A failed start is reported but does not end the test here.
  contentserver::ContentServer& Start(contentserver::ContentServerOptions options = {}) {
    options.root = root_;
    server_ = std::make_unique<contentserver::ContentServer>(options);
    std::string error;
    EXPECT_TRUE(server_->Start(error)) << error;
    return *server_;
  }

  RawResponse Get(const std::string& target, const std::string& method = "GET") {
    return Send(server_->Port(), method, target);
  }

  fs::path work_;
  fs::path root_;
  std::unique_ptr<contentserver::ContentServer> server_;
};

TEST_F(ContentServerTest, ServesFilesWithLengthAndType) {
  Start();
  struct Case {
    const char* target;
    const char* type;
    size_t length;
  };
  // A length of 0 marks a target that must give 404. The query string does not take part in
  // finding the file, and the type follows the requested name: /inside has no extension, so it is
  // sent as octet-stream although it links to a text file.
  const Case cases[] = {
      {"/a.txt", "text/plain; charset=utf-8", 5},
      {"/0.1.0/DataSets/DE/DE.json", "application/json", 14},
      {"/0.1.0/DataSets/DE/DE.json?randid=0042", "application/json", 14},
      {"/page.png", "image/png", 3000},
      {"/data.bin", "application/octet-stream", 100000},
      {"/inside", "application/octet-stream", 5},
      {"/sub/../a.txt/", "", 0},
  };
  for (const Case& c : cases) {
    const RawResponse response = Get(c.target);
    if (c.length == 0) {
      EXPECT_EQ(response.status, 404) << c.target;
      continue;
    }
    EXPECT_EQ(response.status, 200) << c.target;
    EXPECT_EQ(response.Header("content-type"), c.type) << c.target;
    EXPECT_EQ(response.Header("content-length"), std::to_string(c.length)) << c.target;
    EXPECT_EQ(response.body.size(), c.length) << c.target;
  }
  EXPECT_EQ(Get("/data.bin").body, Pattern(100000));
}

TEST_F(ContentServerTest, NothingOutsideTheRootIsReachable) {
  Start();
  // The temporary path is itself absolute, so this target begins with two slashes. Joining an
  // absolute path with std::filesystem's / operator discards the left side, which would lose the
  // root.
  const std::string absolute = "/" + (work_ / "secret/secret.txt").string();
  // Covers dot segments in plain, percent-encoded and mixed form, links to a file and to a folder
  // outside, an encoded zero byte, and absolute paths.
  for (const std::string& target : std::vector<std::string>{"/../secret/secret.txt", "/sub/../../secret/secret.txt", "/%2e%2e/secret/secret.txt",
                             "/%2E%2E%2Fsecret%2Fsecret.txt", "/..%2fsecret/secret.txt", "/sub/%2e%2e/%2e%2e/secret/secret.txt",
                             "/outside/secret.txt", "/secret-link.txt", "/outside/", "/%00a.txt",
                             "/private-dir/private.txt", "/private-link.txt", "/private-dir/",
                             "//etc/passwd", absolute}) {
    const RawResponse response = Get(target);
    EXPECT_EQ(response.status, 404) << target;
    // Both outside files contain the word "secret", so this also catches an answer that has status
    // 404 but carries their content.
    EXPECT_EQ(response.body.find("secret"), std::string::npos) << target;
  }
}

// A folder that exists answers like a missing path, with or without the final slash.
TEST_F(ContentServerTest, FoldersAreNotListed) {
  Start();
  for (const char* target : {"/", "/sub", "/sub/", "/0.1.0/DataSets/", "/0.1.0/DataSets/DE"}) {
    EXPECT_EQ(Get(target).status, 404) << target;
  }
}

TEST_F(ContentServerTest, AFileIsNotAFolder) {
  Start();
  // A slash, a dot segment or a further name after a file would need a folder there, so each gives
  // 404, also through the link and for HEAD.
  for (const char* target : {"/a.txt/", "/a.txt/.", "/a.txt/./", "/a.txt//", "/0.1.0/DataSets/DE/DE.json/",
                             "/0.1.0/DataSets/DE/DE.json/.", "/inside/", "/a.txt/x"}) {
    EXPECT_EQ(Get(target).status, 404) << target;
    EXPECT_EQ(Get(target, "HEAD").status, 404) << target;
  }
  // Dot segments before a name still lead to it.
  EXPECT_EQ(Get("/./0.1.0/./DataSets/DE/DE.json").status, 200);
}

// HEAD must announce the length and type that GET would send, 3000 bytes here, while the body
// stays empty.
TEST_F(ContentServerTest, HeadGivesTheHeadersWithoutABody) {
  Start();
  const RawResponse response = Get("/page.png", "HEAD");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.Header("content-length"), "3000");
  EXPECT_EQ(response.Header("content-type"), "image/png");
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(Get("/missing", "HEAD").status, 404);
}

// Ranges as a video player seeking over HTTP sends them, on a 50,728-byte file.
TEST_F(ContentServerTest, AnswersSingleByteRanges) {
  Start();
  struct Case {
    const char* name;
    std::string headers;
    int status;
    const char* contentRange;  // "" for none
    size_t first;              // of the body in the file
    size_t length;
  };
  const std::string size = std::to_string(kVideoSize);
  // Both ends of a range count, so 1000-1999 is 1000 bytes. The last position is 50727: an open
  // range from 50000 has 728 bytes, and a suffix of 100 starts at 50728 - 100 = 50628. A range
  // that selects no byte of the file gives 416 with the file's size.
  const Case cases[] = {
      {"first bytes", "Range: bytes=0-99\r\n", 206, "bytes 0-99/50728", 0, 100},
      {"middle", "Range: bytes=1000-1999\r\n", 206, "bytes 1000-1999/50728", 1000, 1000},
      {"one byte", "Range: bytes=7-7\r\n", 206, "bytes 7-7/50728", 7, 1},
      {"last byte by position", "Range: bytes=50727-50727\r\n", 206, "bytes 50727-50727/50728", 50727, 1},
      {"open-ended", "Range: bytes=50000-\r\n", 206, "bytes 50000-50727/50728", 50000, 728},
      {"open-ended from zero", "Range: bytes=0-\r\n", 206, "bytes 0-50727/50728", 0, kVideoSize},
      {"suffix", "Range: bytes=-100\r\n", 206, "bytes 50628-50727/50728", 50628, 100},
      {"suffix longer than the file", "Range: bytes=-100000\r\n", 206, "bytes 0-50727/50728", 0, kVideoSize},
      {"end past the file is clamped", "Range: bytes=50000-200000\r\n", 206, "bytes 50000-50727/50728", 50000, 728},
      {"upper-case unit", "Range: BYTES=10-19\r\n", 206, "bytes 10-19/50728", 10, 10},
      {"start past the file", "Range: bytes=100000-200000\r\n", 416, "bytes */50728", 0, 0},
      {"start at the end", "Range: bytes=50728-\r\n", 416, "bytes */50728", 0, 0},
      {"huge start", "Range: bytes=99999999999999999999999-\r\n", 416, "bytes */50728", 0, 0},
      {"empty suffix", "Range: bytes=-0\r\n", 416, "bytes */50728", 0, 0},
      // Ignored: the whole file is an allowed answer.
      {"no range", "", 200, "", 0, kVideoSize},
      {"several ranges", "Range: bytes=0-1,5-6\r\n", 200, "", 0, kVideoSize},
      {"reversed", "Range: bytes=5-2\r\n", 200, "", 0, kVideoSize},
      {"not a number", "Range: bytes=abc\r\n", 200, "", 0, kVideoSize},
      {"other unit", "Range: items=0-1\r\n", 200, "", 0, kVideoSize},
      {"with If-Range", "Range: bytes=0-99\r\nIf-Range: \"x\"\r\n", 200, "", 0, kVideoSize},
  };
  const std::string video = Pattern(kVideoSize);
  for (const Case& c : cases) {
    // HEAD must give the same status and headers as GET for every range; only the body differs.
    for (const char* method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(c.name) + " " + method);
      const RawResponse response = Send(server_->Port(), method, "/video.mp4", c.headers);
      EXPECT_EQ(response.status, c.status);
      EXPECT_EQ(response.Header("content-range"), c.contentRange);
      // Counted as well, because Header returns the same empty text for a missing header and an
      // empty one.
      EXPECT_EQ(response.Count("content-range"), *c.contentRange ? 1u : 0u);
      EXPECT_EQ(response.Header("accept-ranges"), "bytes");
      EXPECT_EQ(response.Count("accept-ranges"), 1u);
      if (c.status == 416) {
        EXPECT_EQ(response.Header("content-type"), "text/plain; charset=utf-8");
        EXPECT_EQ(response.body, std::string(method) == "GET" ? "416 Range Not Satisfiable\n" : "");
        // A 416 answer carries its own short text, so the checks on the video's type, length and
        // bytes do not apply.
        continue;
      }
      EXPECT_EQ(response.Header("content-type"), "video/mp4");
      EXPECT_EQ(response.Header("content-length"), std::to_string(c.length));
      EXPECT_EQ(response.body, std::string(method) == "GET" ? video.substr(c.first, c.length) : "");
    }
  }
}

// With no first byte to start from, even the range from 0 cannot be satisfied, while a plain GET
// still succeeds with length 0.
TEST_F(ContentServerTest, AnEmptyFileHasNoBytesToRange) {
  Start();
  const RawResponse whole = Get("/empty.bin");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.Header("content-length"), "0");
  EXPECT_EQ(whole.body, "");
  const RawResponse ranged = Send(server_->Port(), "GET", "/empty.bin", "Range: bytes=0-\r\n");
  EXPECT_EQ(ranged.status, 416);
  EXPECT_EQ(ranged.Header("content-range"), "bytes */0");
}

TEST_F(ContentServerTest, ARangedBodyIsCutLikeAWholeOne) {
  contentserver::ContentServerOptions options;
  // The limit counts bytes of the answer's body, not positions in the file: of the requested
  // 1000-1999 only 1000-1099 arrive, while Content-Length still says 1000.
  options.dropAfterBytes = 100;
  Start(options);
  const RawResponse cut = Send(server_->Port(), "GET", "/video.mp4", "Range: bytes=1000-1999\r\n");
  EXPECT_EQ(cut.status, 206);
  EXPECT_EQ(cut.Header("content-length"), "1000");
  EXPECT_EQ(cut.body, Pattern(kVideoSize).substr(1000, 100));
}

// Each slow client holds one connection open with half a request head.
TEST_F(ContentServerTest, SlowHeadsDoNotHoldUpOtherRequests) {
  contentserver::ContentServerOptions options;
  options.requestTimeout = std::chrono::minutes(10);  // so the slow clients stay connected throughout
  Start(options);
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    const int fd = Connect(server_->Port());
    ASSERT_GE(fd, 0);
    // The head stops inside the name "Host"; the rest, starting with "st:", is sent further down
    // to complete the first client's request.
    SendText(fd, "GET /a.txt HTTP/1.1\r\nHo");
    slow.push_back(fd);
  }
  const RawResponse normal = Get("/a.txt");
  EXPECT_EQ(normal.status, 200);
  EXPECT_EQ(normal.body, "hello");
  // Readable would mean either an answer or a closed connection; neither may happen to an
  // unfinished request yet.
  for (int fd : slow) EXPECT_FALSE(IsReadable(fd, 0)) << "a slow client was answered or cut off early";

  // A slow head that does complete is answered.
  SendText(slow.front(), "st: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const RawResponse late = Parse(ReadToEnd(slow.front()));
  EXPECT_EQ(late.status, 200);
  EXPECT_EQ(late.body, "hello");

  // Stopping does not wait for the request time-out of the others.
  server_->Stop();
  // Starts at 1 because the first client was already answered and read to its end. The others must
  // receive no bytes at all.
  for (size_t i = 1; i < slow.size(); ++i) EXPECT_EQ(ReadToEnd(slow[i]), "");
  for (int fd : slow) close(fd);
}

TEST_F(ContentServerTest, ARequestThatTakesTooLongToArriveIsCutOff) {
  struct Case {
    const char* name;
    const char* start;     // sent at once, then one more byte every 20 ms
    const char* answered;  // what the server answers before it cuts off
  };
  const Case cases[] = {
      {"head", "GET /a.txt HTTP/1.1\r\nX-Slow: ", ""},
      {"body", "POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", ""},
      {"second head on a kept connection", "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /a.txt HTTP/1.1\r\nX-Slow: ",
       "HTTP/1.1 200 OK\r\n"},
  };
  contentserver::ContentServerOptions options;
  options.requestTimeout = 200ms;
  Start(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the line count below covers this case alone.
    engine::LogCapture log;
    const int fd = Connect(server_->Port());
    ASSERT_GE(fd, 0);
    SendText(fd, c.start);
    // Every read comes well within the read time-out; only the bound on the whole request can end this.
    std::string received;
    // Bounds the loop in case the server never closes, since the bytes sent along the way would
    // keep it going.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < giveUp) {
      // After 20 ms without an answer one more byte goes out, so the connection is never idle for
      // as long as the 200 ms limit and yet the request never completes.
      if (!IsReadable(fd, 20)) {
        SendText(fd, "a");
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // Searching backwards from position 0 can match only there, which makes this a starts-with
    // test.
    EXPECT_EQ(received.rfind(c.answered, 0), 0u) << received;
    // The last status line is where the final answer begins. On the kept connection the text holds
    // a 200 answer first and the 408 after it.
    const RawResponse response = Parse(received.substr(received.rfind("HTTP/1.1 ")));
    EXPECT_EQ(response.status, 408);
    EXPECT_EQ(response.Header("connection"), "close");
    EXPECT_EQ(response.body, "408 Request Timeout\n");
    EXPECT_TRUE(log.Contains("catalive-server: request not received within 200 ms, connection closed 408"))
        << ::testing::PrintToString(log.Texts());
    // The cut-off request is not logged as anything else, and the server goes on serving.
    EXPECT_EQ(log.Lines().size(), *c.answered ? 2u : 1u) << ::testing::PrintToString(log.Texts());
    // Sent after the lines were counted, because this request is logged too.
    EXPECT_EQ(Get("/a.txt").body, "hello");
  }
}

// A refused method gets 405 together with an Allow header that names the two accepted ones, even
// though the file exists.
TEST_F(ContentServerTest, OtherMethodsAreRefused) {
  Start();
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
    const RawResponse response = Get("/a.txt", method);
    EXPECT_EQ(response.status, 405) << method;
    EXPECT_EQ(response.Header("allow"), "GET, HEAD") << method;
  }
}

TEST_F(ContentServerTest, LogsOneLinePerRequest) {
  // Captures from before the start, so the exact count at the end also shows that starting adds no
  // line.
  engine::LogCapture log;
  Start();
  Get("/a.txt");
  Get("/missing?x=1");
  Get("/a.txt", "POST");
  EXPECT_TRUE(log.Contains("catalive-server: GET /a.txt 200 5")) << ::testing::PrintToString(log.Texts());
  // The last number is the size of the answer's body, which for errors is the short status text:
  // "404 Not Found" with its line break has 14 bytes. The query is kept in the logged target.
  EXPECT_TRUE(log.Contains("catalive-server: GET /missing?x=1 404 14")) << ::testing::PrintToString(log.Texts());
  EXPECT_TRUE(log.Contains("catalive-server: POST /a.txt 405 23")) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(ContentServerTest, FailRulesForceStatusesByPath) {
  contentserver::ContentServerOptions options;
  options.failRules = {{"*/DE.json", 500}, {"/page.*", 404}, {"/missing", 503}};
  Start(options);
  EXPECT_EQ(Get("/0.1.0/DataSets/DE/DE.json").status, 500);
  EXPECT_EQ(Get("/0.1.0/DataSets/DE/DE.json?randid=1234").status, 500);
  EXPECT_EQ(Get("/page.png").status, 404);
  EXPECT_EQ(Get("/missing").status, 503);
  EXPECT_EQ(Get("/a.txt").status, 200);
}

TEST_F(ContentServerTest, ParsesFailRules) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, int>> rule;
  };
  const Case cases[] = {
      {"*.json=500", std::pair<std::string, int>{"*.json", 500}},
      {"/a=b/*=404", std::pair<std::string, int>{"/a=b/*", 404}},
      {"*.json", std::nullopt},
      {"=500", std::nullopt},
      {"*=abc", std::nullopt},
      {"*=99", std::nullopt},
      {"*=600", std::nullopt},
      {"*=500x", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto rule = contentserver::ContentServer::ParseFailRule(c.text);
    // Ends the test on a mismatch, because the checks below read both optionals.
    ASSERT_EQ(rule.has_value(), c.rule.has_value()) << c.text;
    if (rule) {
      EXPECT_EQ(rule->glob, c.rule->first) << c.text;
      EXPECT_EQ(rule->status, c.rule->second) << c.text;
    }
  }
}

TEST_F(ContentServerTest, DelayHoldsEveryAnswer) {
  contentserver::ContentServerOptions options;
  options.delay = 200ms;
  Start(options);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("/a.txt").status, 200);
  // Only the lower bound is checked, as a busy machine may take any time longer. The steady clock
  // is not moved by changes to the system time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST_F(ContentServerTest, ADelayRuleHoldsOnlyTheFilesItMatches) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, long long>> rule;
  };
  // The delay is in milliseconds without a unit. Zero is allowed; a negative value and 600001, one
  // past ten minutes, are refused.
  const Case cases[] = {
      {"*.jpg=2500", std::pair<std::string, long long>{"*.jpg", 2500}},
      {"/a=b/*=0", std::pair<std::string, long long>{"/a=b/*", 0}},
      {"*.jpg", std::nullopt},
      {"=100", std::nullopt},
      {"*=-1", std::nullopt},
      {"*=600001", std::nullopt},
      {"*=5s", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto rule = contentserver::ContentServer::ParseDelayRule(c.text);
    ASSERT_EQ(rule.has_value(), c.rule.has_value()) << c.text;
    if (rule) {
      EXPECT_EQ(rule->glob, c.rule->first) << c.text;
      EXPECT_EQ(rule->delay.count(), c.rule->second) << c.text;
    }
  }
  contentserver::ContentServerOptions options;
  options.delayRules = {{"/a.txt", 300ms}};
  Start(options);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("/a.txt").body, "hello");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(Get("/data.bin").status, 200) << "other files answer as usual";
}

TEST_F(ContentServerTest, DropAfterBytesCutsTheBody) {
  contentserver::ContentServerOptions options;
  options.dropAfterBytes = 1000;
  Start(options);
  const RawResponse cut = Get("/data.bin");
  EXPECT_EQ(cut.status, 200);
  // The header still promises the full length, which is how a client can tell that the body was
  // cut.
  EXPECT_EQ(cut.Header("content-length"), "100000");
  EXPECT_EQ(cut.body, Pattern(100000).substr(0, 1000));
  // A body shorter than the limit arrives whole.
  EXPECT_EQ(Get("/a.txt").body, "hello");
}

TEST_F(ContentServerTest, TheEngineWebClientSeesTheFaults) {
  contentserver::ContentServerOptions options;
  // Both faults are active at once: the rule forces the status of one file, and the limit cuts
  // bodies longer than 1000 bytes, such as the 3000-byte page.png.
  options.failRules = {{"*/DE.json", 500}};
  options.dropAfterBytes = 1000;
  Start(options);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/page.png", "Transferred a partial file"},
      {"/0.1.0/DataSets/DE/DE.json?randid=0007", "HTTP/1.1 500 Internal Server Error"},
      {"/nothing.json", "HTTP/1.1 404 Not Found"},
      {"/a.txt", ""},
  };
  for (const Case& c : cases) {
    auto request = engine::WebRequest::Get(server_->BaseUrl() + c.path);
    request->Send();
    // Makes a request that never finishes fail the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
      engine::WebClient::Poll();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(request->IsDone()) << c.path;
    // Only the beginning is compared, so the client may add details after the expected text.
    EXPECT_EQ(request->Error().substr(0, c.error.size()), c.error) << c.path << ": " << request->Error();
    // An empty prefix matches any text, so success needs its own check of the whole error.
    if (c.error.empty()) {
      EXPECT_EQ(request->Error(), "");
      EXPECT_EQ(request->Text(), "hello");
    }
  }
}

TEST_F(ContentServerTest, StartFailsForAMissingRoot) {
  // The fixture's server_ is not used here, because Start in the fixture expects success and sets
  // the root itself.
  contentserver::ContentServer server({.root = work_ / "nope"});
  std::string error;
  EXPECT_FALSE(server.Start(error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

TEST_F(ContentServerTest, StartFailsForANonPositiveRequestTimeout) {
  // Zero and a negative time are refused at the start, with an exact message, before any
  // connection is accepted.
  for (const auto timeout : {0ms, -5ms}) {
    contentserver::ContentServer server({.root = root_, .requestTimeout = timeout});
    std::string error;
    EXPECT_FALSE(server.Start(error));
    EXPECT_EQ(error, "the request time-out must be positive");
  }
}

TEST_F(ContentServerTest, TheExecutablePrintsItsUrlAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, from which the test reads the address; its error
  // output is thrown away.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string exe = CATALIVE_SERVER_EXE;
  const std::string rootText = root_.string();
  // posix_spawn wants pointers to non-const text and a null at the end. The pointers refer to exe
  // and rootText, which must therefore outlive the call.
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("--root"),
                             const_cast<char*>(rootText.c_str()), const_cast<char*>("--port"),
                             const_cast<char*>("0"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing this copy of the write end, the pipe would stay open after the child ended,
  // and the read loop below would wait forever if no line came.
  close(out[1]);

  // Read one byte at a time so that reading stops at the line break; the server keeps running, so
  // waiting for the end of the output would block.
  std::string firstLine;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') firstLine += c;
  std::smatch match;
  // Port 0 lets the system pick a free port, so the number is known only from this line.
  const bool matched = std::regex_match(firstLine, match, std::regex(R"(http://127\.0\.0\.1:(\d+))"));
  EXPECT_TRUE(matched) << firstLine;
  // A wrong line is recorded without ending the test, so that the child is still stopped below.
  if (matched) {
    const RawResponse response = Send(std::stoi(match[1]), "GET", "/a.txt");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello");
  }

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  pid_t ended = 0;
  // WNOHANG returns 0 while the child is still running, which lets the loop give up after 10 s
  // instead of blocking in waitpid.
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // A child that ignored the signal is killed and collected so that it does not outlive the test;
  // ended stays 0, so the check below still fails.
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  ASSERT_EQ(ended, pid) << "catalive-server did not stop on SIGTERM";
  // A process ended by the default action of SIGTERM does not count as exited, so this requires
  // the server to handle the signal and return 0 itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
