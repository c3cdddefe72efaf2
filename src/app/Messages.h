/*
 * Defines the records that controllers and views exchange over the message bus, where a handler's
 * parameter type tells which message it receives. Empty records are pure signals; the others carry
 * text, flags, shared data or object handles. A poster may listen for its own message too:
 * InputController posts HideVideoPlayerMessage and clears its flag on receiving it.
 */
#pragma once
// Every message of the app's message bus. Each message is a plain record whose fields are set by its
// constructor, in the listed order, and never change afterwards.

#include "app/DialogType.h"
#include "engine/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Declared only, since the messages hold these types through shared_ptr and Ref; a source that
// uses the objects themselves has to include their headers.
class ARImageTargets;
class ImageTargetBaseActionData;
class ButtonGroupView;
namespace imagetarget {
class ImageTargetBehaviour;
}

// How the AR engine takes the image paths of a data set: a full device path, or one relative to the
// packaged assets folder.
enum class StorageType { Absolute = 0, Packaged = 1 };

struct AppContextInitializedMessage {};
struct StartBootMessage {};
struct ShowSafetyUsageDialogMessage {};
struct SafetyDialogAcceptedMessage {};
struct RequestPermissionsMessage {};
struct PermissionsAcceptedMessage {};
struct StartLoadingMessage {};
struct SceneLoadingCompleteMessage {};
struct ApplicationPauseMessage {};

struct RegionSetMessage {
  // Taken by value and moved in, so a temporary string is not copied; explicit stops a plain
  // string from turning into a message.
  explicit RegionSetMessage(std::string region) : Region(std::move(region)) {}
  const std::string Region;
};

struct DataSetLoadingProgressMessage {
  explicit DataSetLoadingProgressMessage(float progress) : Progress(progress) {}
  // A fraction from 0 to 1: HUDController hands it to the loading page, which shows 0.5 as 50%.
  const float Progress;
};

struct LoadingCompleteMessage {};

struct StartImageTargetsConstructionMessage {
  StartImageTargetsConstructionMessage(std::shared_ptr<const ARImageTargets> targets, StorageType pathType,
                                       std::string userRegion)
      : Targets(std::move(targets)), PathType(pathType), UserRegion(std::move(userRegion)) {}
  // Shared and const: each holder keeps the data alive, and may read but not change it through
  // this pointer.
  const std::shared_ptr<const ARImageTargets> Targets;
  const StorageType PathType;
  const std::string UserRegion;
};

struct ImageTargetsConstructionCompleteMessage {
  explicit ImageTargetsConstructionCompleteMessage(std::vector<engine::Ref<imagetarget::ImageTargetBehaviour>> list)
      : TargetBehavioursList(std::move(list)) {}
  // A handle can become empty after posting, so test each one before use.
  const std::vector<engine::Ref<imagetarget::ImageTargetBehaviour>> TargetBehavioursList;
};

struct TargetFoundMessage {};
struct TargetLostMessage {};
struct TargetFoundOnMenuCloseMessage {};

struct MenuOpenedMessage {
  explicit MenuOpenedMessage(bool open) : Open(open) {}
  const bool Open;
};

struct ValidateAndPrepareActionMessage {
  ValidateAndPrepareActionMessage(std::shared_ptr<const ImageTargetBaseActionData> actionData,
                                  engine::Ref<ButtonGroupView> buttonGroupView)
      : ActionData(std::move(actionData)), ButtonGroupView(buttonGroupView) {}
  const std::shared_ptr<const ImageTargetBaseActionData> ActionData;
  // The leading :: names the class, because the member of the same name hides it inside this
  // struct.
  const engine::Ref<::ButtonGroupView> ButtonGroupView;
};

// Carries no action, so a listener must already know which one was validated.
struct ActionIsValidMessage {};

struct PerformActionMessage {
  PerformActionMessage(std::shared_ptr<const ImageTargetBaseActionData> actionData,
                       engine::Ref<ButtonGroupView> buttonGroupView)
      : ActionData(std::move(actionData)), ButtonGroupView(buttonGroupView) {}
  const std::shared_ptr<const ImageTargetBaseActionData> ActionData;
  const engine::Ref<::ButtonGroupView> ButtonGroupView;
};

struct ShowDialogMessage {
  ShowDialogMessage(std::string title, std::string additionalInformation, std::string text, DialogType dialogType,
                    std::function<void()> dialogAcceptedCallback)
      : Title(std::move(title)),
        AdditionalInformation(std::move(additionalInformation)),
        Text(std::move(text)),
        DialogType(dialogType),
        DialogAcceptedCallback(std::move(dialogAcceptedCallback)) {}
  const std::string Title;
  const std::string AdditionalInformation;
  const std::string Text;
  const ::DialogType DialogType;
  // Test it before the call: invoking an empty std::function throws std::bad_function_call.
  const std::function<void()> DialogAcceptedCallback;  // may be empty
};

struct ShowErrorDialogMessage {
  // No caption or callback is carried: HUDController passes an empty caption, so the button reads
  // OK.
  ShowErrorDialogMessage(std::string title, std::string text) : Title(std::move(title)), Text(std::move(text)) {}
  const std::string Title;
  const std::string Text;
};

struct ShowVideoPlayerMessage {
  explicit ShowVideoPlayerMessage(std::string videoUrl) : VideoURL(std::move(videoUrl)) {}
  const std::string VideoURL;
};

struct HideVideoPlayerMessage {};
struct PlayMenuSoundMessage {};
