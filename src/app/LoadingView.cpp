#include "app/LoadingView.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

void LoadingView::ShowLoading(bool on) {
  loading = on;
  gameObject().SetActive(on);
  if (ProgressLabel) ProgressLabel->text.clear();
}

std::string LoadingView::FormatProgress(float progress) {
  // The product is taken in float, as the progress is: 23 of 40 (0.575f, just below 0.575) then makes
  // exactly 57.5, where a double product would give 57.49999 and round the half the wrong way.
  // nearbyint follows the default rounding mode: halves go to the even neighbour.
  // Clamped before the conversion: a float beyond the integer's range would not convert at all.
  const float percent = std::nearbyint(progress * 100.0f);
  if (std::isnan(percent)) return "0%";
  return std::to_string(static_cast<int>(std::clamp(percent, 0.0f, 100.0f))) + "%";
}

void LoadingView::OnProgressUpdate(float progress) {
  if (ProgressLabel) ProgressLabel->text = FormatProgress(progress);
}

void LoadingView::Update() {
  if (loading && LoadingIndicator) LoadingIndicator->transform().Rotate({0.0f, 0.0f, -75.0f * engine::Time::deltaTime()});
}

void LoadingView::Reflect(engine::TypeBuilder<LoadingView>& t) {
  t.Field("LoadingIndicator", &LoadingView::LoadingIndicator).Field("ProgressLabel", &LoadingView::ProgressLabel).Field("loading", &LoadingView::loading);
}
