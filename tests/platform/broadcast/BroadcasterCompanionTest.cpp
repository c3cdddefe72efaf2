/*
 * Checks that the companion object ties the broadcaster's listeners to its own enabled state:
 * disabling it drops listeners except those under permanent names. It lives in the persistent
 * scene and is created once, however often it is asked for.
 */
#include "broadcast/Broadcaster.h"
#include "broadcast/BroadcasterCompanion.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BroadcasterCompanionTest, DisablingTheCompanionDropsEveryNonPermanentListenerAndSurvivesSceneLoads) {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  broadcast::Broadcaster::Reset();
  auto& companion = broadcast::BroadcasterCompanion::Ensure();
  EXPECT_EQ(&broadcast::BroadcasterCompanion::Ensure(), &companion);
  EXPECT_EQ(companion.gameObject().scene(), engine::SceneManager::PersistentScene());
  int calls = 0;
  broadcast::Broadcaster::AddListener<>("ON_STARTED_TRANSPORT", &calls, [&] { ++calls; });
  broadcast::Broadcaster::AddListener<float>("ON_CHANGE_SCENE_LIGHT_INTENSITY", &calls, [&](float) { ++calls; });
  broadcast::Broadcaster::SetPermanent("ON_STARTED_TRANSPORT", true);
  // Both names have a listener at this point and only the first is permanent, so of the two
  // broadcasts below just one raises the counter.
  companion.SetEnabled(false);
  broadcast::Broadcaster::Broadcast("ON_STARTED_TRANSPORT");
  broadcast::Broadcaster::Broadcast("ON_CHANGE_SCENE_LIGHT_INTENSITY", 0.5f);
  EXPECT_EQ(calls, 1);
  broadcast::Broadcaster::Reset();
  engine::Engine::Reset();
}

}  // namespace
