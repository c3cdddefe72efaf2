#pragma once
// The logical UI toolkit in one include: canvases, labels, images, buttons, toggles, scroll views,
// canvas groups, layout groups and the audio source. They hold state and raise events; drawing them
// is the renderer's business.

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/EngineTypes.h"
#include "engine/HorizontalLayoutGroup.h"
#include "engine/Image.h"
#include "engine/ScrollRect.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
