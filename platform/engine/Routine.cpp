/*
 * Links awaiting routines into parent and child chains and records on a suspended routine what it
 * waits for. The wait types only fill in the promise (kind, frame, time, pass or predicate);
 * RoutineScheduler reads it later and decides when to resume. Awaiting a routine transfers control
 * straight to it and its end transfers control back, with no scheduler step between.
 */
#include "engine/Routine.h"

#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"

#include <cmath>
#include <map>
#include "engine/Time.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  // A child hands control straight back to the routine that awaited it.
  Handle parent = h.promise().parent;
  // Without a parent, the no-op handle returns to whoever called resume(). The frame stays
  // suspended, so its error can still be read.
  if (parent) return parent;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle caller) noexcept {
  // The child's frame now belongs to the caller's promise, so destroying the caller's chain frees
  // it exactly once.
  Handle child = Release();
  caller_ = caller;
  child.promise().parent = caller;
  caller.promise().wait = WaitKind::Child;
  caller.promise().child = child;
  return child;
}

void Routine::await_resume() {
  if (!caller_) return;
  auto& p = caller_.promise();
  std::exception_ptr error;
  if (p.child) {
    // Taken before destroy(), because the promise holding it goes with the frame.
    error = p.child.promise().error;
    p.child.destroy();
  }
  p.child = {};
  p.wait = WaitKind::None;
  caller_ = {};
  if (error) std::rethrow_exception(error);
}

void Routine::Destroy() {
  if (handle_) {
    DestroyRoutineChain(handle_);
    handle_ = {};
  }
}

void DestroyRoutineChain(Routine::Handle h) {
  while (h) {
    Routine::Handle child = h.promise().child;
    h.promise().child = {};
    h.destroy();
    h = child;
  }
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = WaitKind::NextFrame;
  h.promise().frame = Time::frameCount();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = WaitKind::Seconds;
  // A NaN wait would never end; it counts as no wait at all.
  h.promise().until = Time::timeAsDouble() + (std::isnan(seconds) ? 0.0 : static_cast<double>(seconds));
  // Storing the pass makes even a zero wait last until a later one: suspended in pass 7, it is
  // ready in pass 8 at the earliest.
  h.promise().pass = RoutineScheduler::Instance().Pass();
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = WaitKind::EndOfFrame;
  // Waiting from inside the end-of-frame phase means the end of the next frame.
  h.promise().frame = Time::frameCount() + (RoutineScheduler::Instance().InEndOfFramePhase() ? 1 : 0);
}

namespace {
std::map<uint64_t, std::function<bool()>>& PendingPredicates() {
  static std::map<uint64_t, std::function<bool()>> pending;
  return pending;
}
uint64_t nextPredicate = 1;
}  // namespace

WaitUntil::WaitUntil(std::function<bool()> predicate) : slot_(nextPredicate++) {
  PendingPredicates()[slot_] = std::move(predicate);
}

void WaitUntil::await_suspend(Routine::Handle h) const noexcept {
  auto& pending = PendingPredicates();
  auto it = pending.find(slot_);
  h.promise().wait = WaitKind::Until;
  if (it != pending.end()) {
    h.promise().predicate = std::move(it->second);
    pending.erase(it);
  }
  h.promise().pass = RoutineScheduler::Instance().Pass();
}

WaitUntil WaitFor(std::shared_ptr<AsyncOperation> operation) {
  // A null operation counts as done at the first check.
  return WaitUntil([operation] { return !operation || operation->isDone; });
}

}  // namespace engine
