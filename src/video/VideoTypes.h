#pragma once

// Registers the video player's components (controller, views, full-screen player) for scene data.
void RegisterVideoPlayerTypes();
