/*
 * Holds the main-thread side of a request: Send() hands it to WebClient with a fresh WebTransfer,
 * and Finish(), called from Poll() or Abort(), stores the result and marks it done.
 */
#include "net/WebRequest.h"

#include "engine/Log.h"
#include "net/WebClient.h"
#include "net/detail/WebTransfer.h"

namespace engine {

// The private Passkey lets make_shared use the public constructor while only this class can call
// it, so shared_from_this() in Send() has an owner to refer to.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(Passkey{}, std::move(url));
}

WebRequest::WebRequest(Passkey, std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
  if (transfer_ && !done_) WebClient::Cancel(transfer_);
}

void WebRequest::Send() { Send(nullptr); }

void WebRequest::Send(std::shared_ptr<const WebRequestGroup> group) {
  if (sent_) {
    Log::Warning("WebRequest::Send(): request for " + url_ + " was already sent");
    return;
  }
  sent_ = true;
  transfer_ = std::make_shared<detail::WebTransfer>();
  WebClient::Start(shared_from_this(), std::move(group));
}

void WebRequest::Abort() {
  if (done_) return;
  if (transfer_) WebClient::Cancel(transfer_);
  // Marks the request done at once, which makes Poll() skip an outcome the worker may already have
  // queued.
  Finish("Request aborted", 0, {});
}

std::span<const std::uint8_t> WebRequest::Bytes() const {
  return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
}

float WebRequest::DownloadProgress() const {
  if (done_) return 1.0f;
  if (!transfer_) return 0.0f;
  const auto total = transfer_->total.load(std::memory_order_relaxed);
  if (total <= 0) return 0.0f;
  const auto received = transfer_->received.load(std::memory_order_relaxed);
  // Never report 1 before the result is picked up, so progress and IsDone() agree.
  const float share = static_cast<float>(static_cast<double>(received) / static_cast<double>(total));
  // 500 of 2000 bytes gives 0.25.
  return share < 0.999f ? share : 0.999f;
}

std::uint64_t WebRequest::DownloadedBytes() const {
  // After a transport error the body is empty, so the transfer's own counter answers instead.
  if (done_ && !body_.empty()) return body_.size();
  return transfer_ ? transfer_->received.load(std::memory_order_relaxed) : 0;
}

void WebRequest::Finish(std::string error, long responseCode, std::string body) {
  done_ = true;
  error_ = std::move(error);
  responseCode_ = responseCode;
  body_ = std::move(body);
}

WaitUntil WaitFor(std::shared_ptr<WebRequest> request) {
  // The captured pointer keeps the request alive while it is waited for; a null request ends the
  // wait immediately.
  return WaitUntil([request] { return !request || request->IsDone(); });
}

}  // namespace engine
