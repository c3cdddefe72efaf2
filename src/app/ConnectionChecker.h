#pragma once
// The connectivity probe: fetches the address a caller is about to rely on with one GET and
// classifies the outcome as no connection, Wi-Fi or cable, or carrier. The one instance is reachable
// through Instance(); callers run Check(url) as part of their own routine and then read the result.
// Header-only, so the data layer can use it without linking the application shell.

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "net/Reachability.h"
#include "engine/Routine.h"
#include "net/WebRequest.h"

#include <memory>
#include <string>
#include <utility>

enum class InternetConnectionType { None = 0, WiFiOrCable = 1, Carrier = 2 };

// The outcome of one probe, for a caller that must not read what an overlapping probe left behind.
struct ConnectionProbe {
  bool done = false;
  InternetConnectionType connectionType = InternetConnectionType::None;
  std::shared_ptr<engine::WebRequest> request;
};

class ConnectionChecker : public engine::Component {
 public:
  static ConnectionChecker* Instance() { return instance_.Get(); }

  // The last finished probe; None from creation until the first probe ends.
  InternetConnectionType LastConnectionType = InternetConnectionType::None;
  std::shared_ptr<engine::WebRequest> LastRequest;

  // Probes url with one GET (no time-out of its own); the result goes to LastConnectionType and
  // LastRequest and, when given, to probe.
  engine::Routine Check(std::string url, std::shared_ptr<ConnectionProbe> probe = nullptr) {
    engine::Ref<ConnectionChecker> self(this);
    auto request = engine::WebRequest::Get(std::move(url));
    LastRequest = request;
    request->Send();
    // Named first: g++ 12 destroys a capturing lambda written inside a co_await expression too early.
    auto done = [request] { return request->IsDone(); };
    if (!request->IsDone()) co_await engine::WaitUntil(done);
    const InternetConnectionType type = Classify(*request);
    if (self) {
      self->LastConnectionType = type;
      self->LastRequest = request;
    }
    if (probe) {
      probe->connectionType = type;
      probe->request = request;
      probe->done = true;
    }
  }

 protected:
  void Awake() override {
    instance_ = engine::Ref<ConnectionChecker>(this);
    LastConnectionType = InternetConnectionType::None;
  }
  void OnDestroy() override {
    if (instance_.Get() == this) instance_.Reset();
  }

 private:
  static InternetConnectionType Classify(const engine::WebRequest& request) {
    if (!request.Error().empty()) {
      engine::Log::Error("ERROR: " + request.Error());
      return InternetConnectionType::None;
    }
    switch (engine::Reachability::Current()) {
      case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return InternetConnectionType::Carrier;
      case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return InternetConnectionType::WiFiOrCable;
      case engine::NetworkReachability::NotReachable: break;
    }
    return InternetConnectionType::None;
  }

  static inline engine::Ref<ConnectionChecker> instance_;
};
