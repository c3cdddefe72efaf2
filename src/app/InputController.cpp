/*
 * Polls Escape each frame and either asks for the video player to close or quits the app. The
 * choice rests on videoPlayerOpen, which the two bus handlers keep in step with the show and hide
 * messages.
 */
#include "app/InputController.h"

#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "msgbus/MessageBus.h"

using msgbus::MessageBus;

void InputController::Awake() {
  MessageBus::AddListener(this, &InputController::OnShowVideoPlayer);
  MessageBus::AddListener(this, &InputController::OnHideVideoPlayer);
}

void InputController::OnDestroy() {
  MessageBus::RemoveListener(this, &InputController::OnShowVideoPlayer);
  MessageBus::RemoveListener(this, &InputController::OnHideVideoPlayer);
}

void InputController::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  if (videoPlayerOpen) {
    // The flag is not cleared here: OnHideVideoPlayer does it when the message arrives, as it does
    // for a hide posted elsewhere.
    MessageBus::Post(HideVideoPlayerMessage{});
  } else {
    engine::Application::Quit();
  }
}

void InputController::OnShowVideoPlayer(const ShowVideoPlayerMessage&) { videoPlayerOpen = true; }

void InputController::OnHideVideoPlayer(const HideVideoPlayerMessage&) { videoPlayerOpen = false; }

void InputController::Reflect(engine::TypeBuilder<InputController>&) {}
