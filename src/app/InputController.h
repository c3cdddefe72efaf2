#pragma once
// The back key: closes the video player when it is open, otherwise quits the app.

#include "app/Messages.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class InputController : public engine::Component {
 public:
  bool videoPlayerOpen = false;
  static void Reflect(engine::TypeBuilder<InputController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnShowVideoPlayer(const ShowVideoPlayerMessage&);
  void OnHideVideoPlayer(const HideVideoPlayerMessage&);
};
