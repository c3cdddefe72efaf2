/*
 * Performs web requests on one worker thread and returns their results to the main thread. Start()
 * queues a Pending under the mutex and wakes the worker; Run() turns it into a Job, at once or
 * when its group has room, lets curl drive it, and queues an Outcome that Poll() delivers through
 * WebRequest::Finish(). Pending and Outcome hold the request weakly, so a transfer does not keep a
 * dropped request alive; the shared WebTransfer carries progress and the cancel flag. The mutex
 * guards the queues, the settings and the flags, while Jobs stay with the worker.
 */
#include "net/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/HttpStatus.h"
#include "net/WebRequest.h"
#include "net/detail/WebTransfer.h"

namespace engine {

namespace {

// A transfer as the worker sees it; lives on the worker thread only.
struct Job {
  std::shared_ptr<detail::WebTransfer> transfer;
  std::string url;
  WebClientSettings settings;
  CURL* easy = nullptr;
  std::string body;
  std::string statusLine;
  bool tooLarge = false;
  // Worker clock of the last byte received (or of the start); drives the stall time-out.
  std::chrono::steady_clock::time_point lastActivity;
  // curl keeps a pointer to this buffer, so the Job must stay at one address until its easy handle
  // is cleaned up.
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// The end of one transfer on its way to Poll(). An empty error means success; a result whose
// request is gone by then is dropped.
struct Outcome {
  std::weak_ptr<WebRequest> request;
  std::string error;
  long responseCode = 0;
  std::string body;
};

// A sent request that has not started. Address and settings are copied in Start(), so the worker
// never reads the WebRequest and a later SetSettings() does not affect it. The group pointer keeps
// the raw key of its GroupState valid while the item waits.
struct Pending {
  std::weak_ptr<WebRequest> request;
  std::shared_ptr<detail::WebTransfer> transfer;
  std::string url;
  WebClientSettings settings;
  std::shared_ptr<const WebRequestGroup> group;
};

// A group's requests as the worker sees them: how many are in flight, and those waiting their turn.
struct GroupState {
  std::size_t running = 0;
  std::deque<Pending> waiting;
};

constexpr const char* kShutDown = "Request cancelled: the web client was shut down";

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The status line as the server sent it; HTTP/2 and terse servers send no reason phrase, so add one.
std::string HttpErrorText(const Job& job, long status) {
  std::string line = Trim(job.statusLine);
  const std::string code = std::to_string(status);
  if (line.empty()) line = "HTTP " + code;
  // A line that ends in the code has no reason phrase: "HTTP/2 404" becomes "HTTP/2 404 Not
  // Found", while "HTTP/1.1 404 Not Found" does not end in 404 and stays as it is.
  if (line.size() >= code.size() && line.compare(line.size() - code.size(), code.size(), code) == 0) {
    const std::string reason = HttpReasonPhrase(static_cast<int>(status));
    if (!reason.empty()) line += " " + reason;
  }
  return line;
}

std::string StallErrorText(const Job& job) {
  const auto ms = job.settings.stallTimeout.count();
  return "Transfer stalled: no data received for " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

std::string TransportErrorText(const Job& job, CURLcode code) {
  // Two checks can trip the limit: OnBody() counting the bytes, which sets tooLarge, and curl
  // comparing the announced size. Both give the same text.
  if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return "Response exceeds the size limit of " + std::to_string(job.settings.maxResponseBytes) + " bytes";
  }
  const std::string detail = job.errorBuffer;
  // No overall time limit is set, so a time-out can only come from connecting.
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return "Connect time-out (" + std::to_string(job.settings.connectTimeout.count()) + " ms): " + detail;
  }
  std::string text = curl_easy_strerror(code);
  if (!detail.empty() && detail != text) text += ": " + detail;
  return text;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so the body never grows past the limit; a body of exactly
  // maxResponseBytes still passes.
  if (job->body.size() + bytes > job->settings.maxResponseBytes) {
    job->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (job->body.empty()) {
    // Reserve once from Content-Length so a large body is not grown by doubling.
    curl_off_t length = -1;
    if (curl_easy_getinfo(job->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        static_cast<std::uint64_t>(length) <= job->settings.maxResponseBytes) {
      job->body.reserve(static_cast<size_t>(length));
    }
  }
  job->body.append(data, bytes);
  job->lastActivity = std::chrono::steady_clock::now();
  job->transfer->received.store(job->body.size(), std::memory_order_relaxed);
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  const size_t bytes = size * count;
  // Each response (redirects, 100 Continue) starts with its own status line; keep the last one.
  if (bytes >= 5 && std::string_view(data, 5) == "HTTP/") job->statusLine.assign(data, bytes);
  job->lastActivity = std::chrono::steady_clock::now();
  return bytes;
}

// curl calls this repeatedly during a transfer. Returning 1 makes it abort, which can stop a
// cancelled transfer before the worker reaches its entry in cancelled_. The total is left alone
// while curl reports no size.
int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t) {
  auto* job = static_cast<Job*>(user);
  if (downloadTotal > 0) job->transfer->total.store(downloadTotal, std::memory_order_relaxed);
  return job->transfer->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

// Owns the multi handle and the worker thread. Never destroyed, so requests that outlive other
// statics at exit still find a valid (stopped) client.
class Client {
 public:
  Client() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit([] { Instance().Stop(); });
  }

  static Client& Instance() {
    static Client* client = new Client();
    return *client;
  }

  void SetSettings(const WebClientSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }

  WebClientSettings Settings() {
    std::lock_guard lock(mutex_);
    return settings_;
  }

  // Creates the multi handle and the worker for the first request, and again after Stop(). When
  // the handle cannot be made, the failure is queued as an Outcome, so the request still ends at a
  // Poll() and not inside Send().
  void Start(const std::shared_ptr<WebRequest>& request, std::shared_ptr<detail::WebTransfer> transfer,
             std::shared_ptr<const WebRequestGroup> group) {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) {
      multi_ = curl_multi_init();
      if (multi_ == nullptr) {
        Log::Error("WebClient::Start(): could not create the transfer handle");
        outcomes_.push_back({request, "Could not start the web client", 0, {}});
        return;
      }
      stopping_ = false;
      worker_ = std::thread([this] { Run(); });
    }
    pending_.push_back({request, std::move(transfer), request->Url(), settings_, std::move(group)});
    busy_ = true;
    curl_multi_wakeup(multi_);
  }

  // The flag alone is enough to drop a request that is still queued or waiting in a group. The
  // entry in cancelled_ is for a transfer already running, whose handle only the worker removes.
  void Cancel(const std::shared_ptr<detail::WebTransfer>& transfer) {
    transfer->cancelled.store(true, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) return;
    cancelled_.push_back(transfer);
    curl_multi_wakeup(multi_);
  }

  bool WaitUntilSettled(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return settled_.wait_for(lock, limit, [this] { return !busy_ || !worker_.joinable(); });
  }

  std::vector<Outcome> TakeOutcomes() {
    std::vector<Outcome> outcomes;
    std::lock_guard lock(mutex_);
    outcomes.swap(outcomes_);
    return outcomes;
  }

  // Moves the thread out under the lock but joins it without the lock, because Run() takes the
  // mutex once more to queue its last outcomes and joining under it would deadlock. The emptied
  // worker_ makes a second Stop() return at once and lets the next Start() create a new worker.
  void Stop() {
    std::thread worker;
    {
      std::lock_guard lock(mutex_);
      if (!worker_.joinable()) return;
      stopping_ = true;
      curl_multi_wakeup(multi_);
      worker = std::move(worker_);
    }
    worker.join();
    std::lock_guard lock(mutex_);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
    // These were queued after the worker last took the list, so they never became Jobs and have to
    // be ended here.
    for (auto& item : pending_) {
      if (!item.transfer->cancelled.load(std::memory_order_relaxed)) outcomes_.push_back({item.request, kShutDown, 0, {}});
    }
    pending_.clear();
    cancelled_.clear();
  }

 private:
  // Each round takes the queued work, starts what may start, lets curl run, collects finished and
  // stalled transfers, publishes their outcomes and sleeps until there may be more to do. The maps
  // describe the same running jobs and must change together, which start and remove see to. The
  // raw keys in groups are kept valid by the shared pointers in jobGroups and in the waiting
  // items.
  void Run() {
    std::unordered_map<CURL*, std::unique_ptr<Job>> jobs;
    std::unordered_map<detail::WebTransfer*, CURL*> byTransfer;
    std::unordered_map<CURL*, std::weak_ptr<WebRequest>> owners;
    std::unordered_map<CURL*, std::shared_ptr<const WebRequestGroup>> jobGroups;
    std::unordered_map<const WebRequestGroup*, GroupState> groups;
    std::vector<Outcome> failedToStart;

    // Frees a running transfer and its group's slot. The handle goes before its Job because curl
    // holds pointers into the Job, and jobs is erased last because byTransfer needs the transfer
    // pointer from it.
    auto remove = [&](CURL* easy) {
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
      if (const auto group = jobGroups.find(easy); group != jobGroups.end()) {
        --groups[group->second.get()].running;
        jobGroups.erase(group);
      }
      byTransfer.erase(jobs[easy]->transfer.get());
      owners.erase(easy);
      jobs.erase(easy);
    };

    // Makes a Job of the item and hands it to curl. A failure goes to failedToStart without taking
    // a slot in the group, as the count rises only after curl has accepted the handle.
    auto start = [&](Pending item) {
      auto job = std::make_unique<Job>();
      job->transfer = std::move(item.transfer);
      job->url = std::move(item.url);
      job->settings = std::move(item.settings);
      job->easy = curl_easy_init();
      if (job->easy == nullptr || !Configure(*job) || curl_multi_add_handle(multi_, job->easy) != CURLM_OK) {
        if (job->easy != nullptr) curl_easy_cleanup(job->easy);
        failedToStart.push_back({item.request, "Could not start the request", 0, {}});
        return;
      }
      job->lastActivity = std::chrono::steady_clock::now();
      byTransfer[job->transfer.get()] = job->easy;
      owners[job->easy] = item.request;
      if (item.group) {
        ++groups[item.group.get()].running;
        jobGroups[job->easy] = std::move(item.group);
      }
      CURL* easy = job->easy;
      jobs.emplace(easy, std::move(job));
    };

    // Starts the waiting requests of every group that has room; true when one was started.
    auto admit = [&] {
      bool started = false;
      for (auto it = groups.begin(); it != groups.end();) {
        GroupState& state = it->second;
        // With a limit of 2 and requests A, B and C, the first two start and C stays queued; once
        // A is removed, running falls to 1 and the next call starts C.
        while (!state.waiting.empty() && state.running < it->first->maxInFlight()) {
          Pending item = std::move(state.waiting.front());
          state.waiting.pop_front();
          if (item.transfer->cancelled.load(std::memory_order_relaxed)) continue;
          start(std::move(item));
          started = true;
        }
        // An idle group is forgotten, since its key is a raw pointer and nothing here keeps the
        // group alive any more.
        it = state.running == 0 && state.waiting.empty() ? groups.erase(it) : std::next(it);
      }
      return started;
    };

    for (;;) {
      std::vector<Pending> pending;
      std::vector<std::shared_ptr<detail::WebTransfer>> cancelled;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        pending.swap(pending_);
        cancelled.swap(cancelled_);
      }
      // A transfer sent and cancelled before this round is not in byTransfer yet, so it is passed
      // over here and dropped by its flag below.
      for (auto& transfer : cancelled) {
        auto found = byTransfer.find(transfer.get());
        if (found != byTransfer.end()) remove(found->second);
      }
      for (auto& item : pending) {
        if (item.transfer->cancelled.load(std::memory_order_relaxed)) continue;
        if (item.group) {
          groups[item.group.get()].waiting.push_back(std::move(item));
        } else {
          start(std::move(item));
        }
      }
      admit();

      int running = 0;
      curl_multi_perform(multi_, &running);

      std::vector<Outcome> finished = std::move(failedToStart);
      failedToStart.clear();
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // remove() invalidates the memory behind message, so the handle and the result are read
        // before it runs.
        CURL* easy = message->easy_handle;
        Job& job = *jobs[easy];
        if (!job.transfer->cancelled.load(std::memory_order_relaxed)) finished.push_back(Complete(job, message->data.result, owners[easy]));
        remove(easy);
      }
      // curl's low-speed check averages over seconds; a plain last-byte clock is exact.
      const auto now = std::chrono::steady_clock::now();
      auto nextDeadline = now + std::chrono::seconds(1);
      std::vector<CURL*> stalled;
      for (auto& [easy, job] : jobs) {
        const auto deadline = job->lastActivity + job->settings.stallTimeout;
        if (deadline <= now) {
          stalled.push_back(easy);
        } else {
          nextDeadline = std::min(nextDeadline, deadline);
        }
      }
      for (CURL* easy : stalled) {
        Job& job = *jobs[easy];
        if (!job.transfer->cancelled.load(std::memory_order_relaxed)) {
          finished.push_back({owners[easy], StallErrorText(job), ResponseCode(job), {}});
        }
        remove(easy);
      }
      bool settled = false;
      {
        std::lock_guard lock(mutex_);
        for (auto& outcome : finished) outcomes_.push_back(std::move(outcome));
        bool waiting = false;
        for (const auto& [group, state] : groups) waiting = waiting || !state.waiting.empty();
        // Set in the same locked step that queues the outcomes, so a thread released from
        // WaitUntilSettled() finds them at its next Poll(). pending_ counts too, since Start() may
        // have added to it during this round.
        busy_ = !pending_.empty() || !jobs.empty() || waiting || !failedToStart.empty();
        settled = !busy_;
      }
      if (settled) settled_.notify_all();

      // A request of a group whose turn came starts at once, not after the next wake-up.
      if (admit() || !failedToStart.empty()) continue;
      // The cast drops the fraction of a millisecond, so one is added: with 250.4 ms left the wait
      // is 251, and the worker does not wake just short of the deadline.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - now).count() + 1;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
    }

    // Requests still running or waiting end with an error rather than waiting forever.
    std::vector<Outcome> ended;
    for (auto& [easy, job] : jobs) {
      if (!job->transfer->cancelled.load(std::memory_order_relaxed)) ended.push_back({owners[easy], kShutDown, 0, {}});
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
    }
    for (auto& [group, state] : groups) {
      for (auto& item : state.waiting) {
        if (!item.transfer->cancelled.load(std::memory_order_relaxed)) ended.push_back({item.request, kShutDown, 0, {}});
      }
    }
    for (auto& outcome : failedToStart) ended.push_back(std::move(outcome));
    std::lock_guard lock(mutex_);
    for (auto& outcome : ended) outcomes_.push_back(std::move(outcome));
    busy_ = false;
    settled_.notify_all();
  }

  // Sets the options in a chain where the first failure skips the rest and returns false. curl
  // copies the strings but keeps the pointers to job and its error buffer; Run() holds the Job in
  // a unique_ptr, so its address stays the same when the map grows.
  static bool Configure(Job& job) {
    CURL* easy = job.easy;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file") == CURLE_OK;
    // A redirect may never lead a web address to a local file.
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!job.settings.caFile.empty()) ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, job.settings.caFile.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.settings.connectTimeout.count())) == CURLE_OK;
    // Lets curl refuse an announced size above the limit; OnBody() covers bodies that announce
    // none.
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.settings.maxResponseBytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, "catalive/" CATALIVE_VERSION) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    return ok;
  }

  static long ResponseCode(Job& job) {
    long code = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // A transport error drops the partial body but keeps any status already received; a status of
  // 400 or above sets the error and still hands over the body.
  static Outcome Complete(Job& job, CURLcode code, const std::weak_ptr<WebRequest>& request) {
    Outcome outcome;
    outcome.request = request;
    outcome.responseCode = ResponseCode(job);
    if (code != CURLE_OK) {
      outcome.error = TransportErrorText(job, code);
      return outcome;
    }
    if (outcome.responseCode >= 400) outcome.error = HttpErrorText(job, outcome.responseCode);
    // Gives back memory when more than a tenth is spare: a 1000-byte body is shrunk at capacity
    // 1101 but not at 1100.
    if (job.body.capacity() > job.body.size() + job.body.size() / 10) job.body.shrink_to_fit();
    outcome.body = std::move(job.body);
    return outcome;
  }

  std::mutex mutex_;
  WebClientSettings settings_;
  CURLM* multi_ = nullptr;
  std::thread worker_;
  bool stopping_ = false;
  // Requests sent and not yet ended on the worker (guarded by mutex_).
  bool busy_ = false;
  std::condition_variable settled_;
  std::vector<Pending> pending_;
  std::vector<std::shared_ptr<detail::WebTransfer>> cancelled_;
  std::vector<Outcome> outcomes_;
};

}  // namespace

void WebClient::SetSettings(const WebClientSettings& settings) { Client::Instance().SetSettings(settings); }

WebClientSettings WebClient::Settings() { return Client::Instance().Settings(); }

// The frame loop picks up finished requests once any code that can send one is linked in.
const bool kPolledByTheFrameLoop = [] {
  Engine::AddFacilityStep(FramePhase::WebResults, [] { WebClient::Poll(); });
  return true;
}();

bool WebClient::WaitUntilSettled(std::chrono::milliseconds limit) { return Client::Instance().WaitUntilSettled(limit); }

size_t WebClient::Poll() {
  size_t completed = 0;
  for (auto& outcome : Client::Instance().TakeOutcomes()) {
    auto request = outcome.request.lock();
    // A request dropped or aborted after its outcome was queued is skipped and not counted.
    if (!request || request->IsDone()) continue;
    request->Finish(std::move(outcome.error), outcome.responseCode, std::move(outcome.body));
    ++completed;
  }
  return completed;
}

void WebClient::Shutdown() { Client::Instance().Stop(); }

void WebClient::Start(const std::shared_ptr<WebRequest>& request, std::shared_ptr<const WebRequestGroup> group) {
  Client::Instance().Start(request, request->transfer_, std::move(group));
}

void WebClient::Cancel(const std::shared_ptr<detail::WebTransfer>& transfer) { Client::Instance().Cancel(transfer); }

}  // namespace engine
