/*
 * Switches a button between two opposite looks by toggling three scene objects and a particle
 * effect. Each reference is tested on its own, so an icon with some parts unassigned still
 * switches the rest.
 */
#include "app/SwapLoadIcon.h"

#include "engine/FieldCodec.h"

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

// Stops only the spiral; the icons and the loader object keep their state, unlike in
// StateFinishedLoading.
void SwapLoadIcon::StopLoadParticles() {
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
