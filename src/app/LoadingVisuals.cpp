// The small loading visuals that sit on a page's buttons.
#include "app/Constants.h"
#include "app/ContentLoaderView.h"
#include "app/LoaderRotation.h"
#include "app/SwapLoadIcon.h"
#include "engine/FieldCodec.h"
#include "engine/Time.h"

void ContentLoaderView::Adjust() {
  auto* rect = gameObject().rectTransform();
  engine::SceneObject* parent = gameObject().parent();
  const engine::RectTransform* parentRect = parent ? parent->rectTransform() : nullptr;
  // Without a rectangle on both this object and its parent, the position and scale stay as they
  // were.
  if (!rect || !parentRect) return;
  const glm::vec2 size = parentRect->rectSize();
  // relPosition is a fraction of the parent's size: 0.5 of a width of 200 gives 100.
  rect->anchoredPosition = {size.x * relPosition.x, size.y * relPosition.y};
  if (size.y > 0.0f) {
    // A parent 100 units high gives 25.413469 / 10, about 2.54; at 1000 units it is about 0.254.
    const float scale = Constants::DINA4_SCALE_FACTOR / (size.y / 10.0f);
    rect->localScale = glm::vec3(scale);
  }
}

void ContentLoaderView::Update() {
  // Scaled by the frame time, so a full second turns the arrow by 90 at any frame rate.
  if (loading && ArrowIndicator) ArrowIndicator->transform().Rotate({0.0f, 0.0f, -90.0f * engine::Time::deltaTime()});
}

void ContentLoaderView::SetLoadingProgress(float progress) {
  // Only x is stretched, so 0.25 draws the bar at a quarter of its full width; the value is used
  // as given.
  if (ProgressBar) ProgressBar->transform().localScale = glm::vec3(progress, 1.0f, 1.0f);
}

void ContentLoaderView::Reflect(engine::TypeBuilder<ContentLoaderView>& t) {
  t.Field("ProgressBar", &ContentLoaderView::ProgressBar)
      .Field("ArrowIndicator", &ContentLoaderView::ArrowIndicator)
      .Field("relPosition", &ContentLoaderView::relPosition)
      .Field("loading", &ContentLoaderView::loading);
}

// Undone by StateFinishedLoading. Each reference is tested alone, so a button lacking one of the
// visuals still switches the rest.
void SwapLoadIcon::StateIsLoading() {
  if (activeIcon) activeIcon->SetActive(false);
  if (loadingIcon) loadingIcon->SetActive(true);
  if (loader) loader->SetActive(true);
  if (loaderSpiral) loaderSpiral->Play();
}

void SwapLoadIcon::StateFinishedLoading() {
  if (activeIcon) activeIcon->SetActive(true);
  if (loadingIcon) loadingIcon->SetActive(false);
  if (loader) loader->SetActive(false);
  if (loaderSpiral) loaderSpiral->Stop();
}

void SwapLoadIcon::StopLoadParticles() {
  // Ends the particles alone; the icons and the loader keep their state, unlike in
  // StateFinishedLoading.
  if (loaderSpiral) loaderSpiral->Stop();
}

void SwapLoadIcon::Reflect(engine::TypeBuilder<SwapLoadIcon>& t) {
  t.Field("loader", &SwapLoadIcon::loader)
      .Field("loadingIcon", &SwapLoadIcon::loadingIcon)
      .Field("activeIcon", &SwapLoadIcon::activeIcon)
      .Field("loaderSpiral", &SwapLoadIcon::loaderSpiral)
      .Operation("StateIsLoading", &SwapLoadIcon::StateIsLoading)
      .Operation("StateFinishedLoading", &SwapLoadIcon::StateFinishedLoading)
      .Operation("StopLoadParticles", &SwapLoadIcon::StopLoadParticles)
      .Operation("LoadScenario", &SwapLoadIcon::LoadScenario);
}

void LoaderRotation::Update() {
  engine::SceneObject* parent = gameObject().parent();
  // An object without a parent does not spin.
  if (gameObject().activeSelf() && parent && parent->activeSelf()) {
    transform().Rotate({0.0f, 75.0f * engine::Time::deltaTime(), 0.0f});
  }
}
