#pragma once
// Resumable routines on C++20 coroutines. A routine is a function returning engine::Routine that
// co_awaits one of the waits below; the engine resumes it once its wait is over. Routines belong
// to a component (Component::StartRoutine) and stop when its object is deactivated or destroyed.
//
//   engine::Routine Fade() {
//     co_await engine::WaitForSeconds{0.5f};
//     co_await engine::WaitForEndOfFrame{};
//     co_await OtherRoutine();  // runs as part of this one; its errors reach this one
//   }
//
// An error thrown out of a routine ends it and is logged ("UnhandledException: ...") with its owner.
//
// Compiler note (g++ 12): a lambda with captures written inside a co_await expression is destroyed
// too early. Name it first — `auto done = [op] { return op->isDone; }; co_await engine::WaitUntil(done);` —
// or use WaitFor(operation). Awaiters here are trivially destructible for the same reason.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    long frame = 0;          // frame of suspension (NextFrame, EndOfFrame)
    uint64_t pass = 0;       // scheduler pass of suspension (Seconds, Until)
    double until = 0.0;      // Seconds
    std::function<bool()> predicate;  // Until
    Handle child;            // Child: owned by this promise
    Handle parent;           // set while this routine runs as a child

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    // An error that escapes a routine ends that routine (and the routines awaiting it, unless they
    // catch it); the scheduler logs it with the routine's owner. The rest of the app runs on.
    std::exception_ptr error;
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it at once, as part of the caller, until it ends.
  bool await_ready() const noexcept { return Done(); }
  std::coroutine_handle<> await_suspend(Handle caller) noexcept;
  // Rethrows an error that ended the awaited routine, so it reaches the caller as from a plain call.
  void await_resume();

 private:
  void Destroy();
  Handle handle_;
  Handle caller_;  // while awaited: the routine waiting on this one
};

// Destroys a routine frame together with any child it is waiting on.
void DestroyRoutineChain(Routine::Handle h);

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits in scaled time.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Checked once per frame after Update. The predicate waits in a side table until the routine
// suspends, so the awaiter itself stays trivially destructible.
class WaitUntil {
 public:
  explicit WaitUntil(std::function<bool()> predicate);
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  uint64_t slot_;
};

struct AsyncOperation;
// Waits until a scene load or unload is done. (Waiting for a web request is declared beside WebRequest.)
WaitUntil WaitFor(std::shared_ptr<AsyncOperation> operation);

}  // namespace engine
