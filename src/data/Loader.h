#pragma once
// A named fetch for the loading manager: callbacks for success and failure, and the loaded content.
// A web load's text and bytes are views of its response body, so loaded content is held only once.

#include "engine/Event.h"
#include "net/WebRequest.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace Raziroradu::Modules::Utils::Loading {

class Loader {
 public:
  explicit Loader(std::string name = {}) : Name(std::move(name)) {}
  virtual ~Loader() = default;
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Each holds any number of subscribers, called in subscription order.
  engine::Event<Loader&> OnComplete;
  engine::Event<Loader&> OnError;
  engine::Event<Loader&> OnProgress;  // declared for progress reports; the framework never calls it
  engine::Event<Loader&, const std::string&> OnAssetComplete;

  // The key in a queue and in the manager's registry.
  std::string Name;

  // The loaded content as text; empty until a load succeeds.
  const std::string& TextResult() const { return response_ ? response_->Text() : text_; }
  // The loaded content as bytes; set only by web loads.
  std::span<const std::uint8_t> ByteResult() const {
    return response_ ? response_->Bytes() : std::span<const std::uint8_t>{};
  }

  // A plain file read: text only.
  void SetTextResult(std::string text) {
    response_.reset();
    text_ = std::move(text);
  }
  // A successful web load: text and bytes are the response body.
  void SetWebResult(std::shared_ptr<const engine::WebRequest> response) {
    text_.clear();
    response_ = std::move(response);
  }

 private:
  std::string text_;
  std::shared_ptr<const engine::WebRequest> response_;
};

using LoaderPtr = std::shared_ptr<Loader>;

}  // namespace Raziroradu::Modules::Utils::Loading
