/*
 * Runs a repeating animation and sound from a countdown, and offers operations for the ground tile
 * swap and the star particles. Update drives the countdown alone; the tile state changes through
 * TileSwitch and its delayed SwapTiles, and RestoreTiles undoes it whenever the component is
 * switched on or off.
 */
#include "scenarios/SubmarinAnimations.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void SubmarinAnimations::Reflect(engine::TypeBuilder<SubmarinAnimations>& t) {
  t.Field("animator", &SubmarinAnimations::animator)
      .Field("AnimationTriggerName", &SubmarinAnimations::AnimationTriggerName)
      .Field("InitialAnimationDelay", &SubmarinAnimations::InitialAnimationDelay)
      .Field("IdleLoopTime", &SubmarinAnimations::IdleLoopTime)
      .Field("loopSound", &SubmarinAnimations::loopSound)
      .Field("dirtPuff", &SubmarinAnimations::dirtPuff)
      .Field("koStars", &SubmarinAnimations::koStars)
      .Field("plainTile", &SubmarinAnimations::plainTile)
      .Field("holedTile", &SubmarinAnimations::holedTile)
      .Operation("TileSwitch", &SubmarinAnimations::TileSwitch)
      .Operation("SwapTiles", &SubmarinAnimations::SwapTiles)
      .Operation("KoStarsPlay", &SubmarinAnimations::KoStarsPlay);
}

void SubmarinAnimations::OnEnable() {
  timer_ = InitialAnimationDelay;
  RestoreTiles();
}

void SubmarinAnimations::OnDisable() {
  // Drops a SwapTiles still pending from TileSwitch before the tiles are restored, since a late
  // one would show the holed tile again.
  CancelInvoke();
  RestoreTiles();
}

void SubmarinAnimations::Update() {
  timer_ -= engine::Time::deltaTime();
  // Adding the loop time below keeps the overshoot: with 0.01 s left, a 0.03 s frame gives -0.02,
  // and 15 s more gives 14.98, so the rhythm does not drift.
  if (timer_ > 0.0f) return;
  // A loop time of zero or less would fire every frame; once per loop is meant.
  timer_ += IdleLoopTime > 0.0f ? IdleLoopTime : 1e9f;
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger(AnimationTriggerName);
  if (auto* s = loopSound.Get()) s->Play();
}

void SubmarinAnimations::TileSwitch() {
  scenarios::Play(dirtPuff);
  Invoke("SwapTiles", 0.1f);
}

void SubmarinAnimations::SwapTiles() {
  scenarios::SetActive(plainTile, false);
  scenarios::SetActive(holedTile, true);
}

void SubmarinAnimations::KoStarsPlay() { scenarios::Play(koStars); }

void SubmarinAnimations::RestoreTiles() {
  scenarios::SetActive(plainTile, true);
  scenarios::SetActive(holedTile, false);
}
