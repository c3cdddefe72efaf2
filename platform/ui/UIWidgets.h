#pragma once
// The logical UI toolkit in one include: canvases, labels, images, buttons, toggles, sliders, scroll views,
// canvas groups, layout groups and the audio source. They hold state and raise events; drawing them
// is the renderer's business.

#include "engine/AudioSource.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Image.h"
#include "ui/ScrollRect.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/Toggle.h"
#include "ui/ToggleGroup.h"
#include "ui/UiTypes.h"
