#pragma once
// The AR engine's object for one page: given an image file, its storage kind, a target name and the
// page's printed width. On its first frame it hides its direct children and loads its target into the
// tracker. It activates its object and direct children before it reports found, and deactivates them
// before it reports lost; while found, its transform follows the page's pose. Found and lost pass the
// object to subscribers, who subscribe and unsubscribe explicitly.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"

#include <functional>
#include <string>

namespace imagetarget {

struct Pose;

class ImageTargetBehaviour : public engine::Component {
 public:
  enum StorageType { Absolute = 0, Packaged = 1 };

  std::string imagePath;    // a full path, or one relative to the packaged assets folder
  int storageType = Packaged;
  std::string targetName;
  float printedWidth = 1.0f;  // in world units; the page object is scaled by it

  using Listener = std::function<void(ImageTargetBehaviour&)>;
  void SubscribeFound(const void* owner, const std::string& key, Listener listener);
  void SubscribeLost(const void* owner, const std::string& key, Listener listener);
  void UnsubscribeFound(const void* owner, const std::string& key);
  void UnsubscribeLost(const void* owner, const std::string& key);

  bool isTracked() const { return tracked_; }
  bool isLoaded() const { return targetId_ >= 0; }
  int targetId() const { return targetId_; }
  // The file the target was (or would have been) read from.
  std::string ResolvedImagePath() const;

  // Called by the AR engine.
  void NotifyFound();
  void NotifyLost();
  void ApplyPose(const Pose& pose);

  static void Reflect(engine::TypeBuilder<ImageTargetBehaviour>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // False when the object was destroyed by the hooks this ran.
  bool SetShown(bool shown);
  engine::Event<ImageTargetBehaviour&> found_;
  engine::Event<ImageTargetBehaviour&> lost_;
  int targetId_ = -1;  // none
  bool tracked_ = false;
};

}  // namespace imagetarget
