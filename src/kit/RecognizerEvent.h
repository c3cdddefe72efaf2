#pragma once
// What the touch events share: at creation they take the recogniser of their kind from their own object;
// while enabled they follow its state changes and fire when it reaches Ended. Without a recogniser the
// event cannot fire, which is reported once at creation.

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "gestures/GestureRecognizer.h"
#include "kit/EventBase.h"
#include "kit/KitSupport.h"

#include <string>

namespace Raziroradu::Modules::Core {

template <class Recognizer>
class RecognizerEvent : public EventBase {
 public:
  ~RecognizerEvent() override { Unsubscribe(); }
  Recognizer* recognizer() const { return recognizer_.Get(); }

 protected:
  virtual const char* recognizerName() const = 0;
  void Awake() override {
    recognizer_ = engine::Ref<Recognizer>(gameObject().template GetComponent<Recognizer>());
    if (!recognizer_) {
      engine::Log::Warning(Who(*this) + ": no " + recognizerName() + " on its object; it cannot fire");
    }
  }
  void OnEnable() override {
    Recognizer* r = recognizer_.Get();
    if (!r || subscribed_) return;
    r->StateChanged.AddListener(this, "kit", [this](gestures::GestureRecognizer& changed) {
      if (changed.state() == gestures::GestureState::Ended) Dispatch();
    });
    subscribed_ = true;
  }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    if (Recognizer* r = recognizer_.Get()) r->StateChanged.RemoveListener(this, "kit");
  }
  engine::Ref<Recognizer> recognizer_;
  bool subscribed_ = false;
};

}  // namespace Raziroradu::Modules::Core
