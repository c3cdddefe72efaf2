#include "engine/EngineTypes.h"

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/HorizontalLayoutGroup.h"
#include "engine/Image.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/ScrollRect.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"

namespace engine {

void RegisterEngineTypes() {
  TypeRegistry::Register<Canvas>("Canvas");
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<Button>("Button");
  TypeRegistry::Register<ToggleGroup>("ToggleGroup");
  TypeRegistry::Register<Toggle>("Toggle");
  TypeRegistry::Register<ScrollRect>("ScrollRect");
  TypeRegistry::Register<CanvasGroup>("CanvasGroup");
  TypeRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  TypeRegistry::Register<AudioSource>("AudioSource");
  TypeRegistry::Register<ParticleSystem>("ParticleSystem");
  TypeRegistry::Register<Camera>("Camera");
  TypeRegistry::Register<Renderer>("Renderer");
}

}  // namespace engine
