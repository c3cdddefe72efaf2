#pragma once
// The full-screen loading page: a spinning indicator and a percentage.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <string>

class LoadingView : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> LoadingIndicator;
  engine::Ref<engine::Text> ProgressLabel;
  bool loading = false;

  void ShowLoading(bool on);
  void OnProgressUpdate(float progress);
  // The percentage label for a progress from 0 to 1, halves rounded to the even neighbour.
  static std::string FormatProgress(float progress);
  static void Reflect(engine::TypeBuilder<LoadingView>& t);

 protected:
  void Update() override;
};
