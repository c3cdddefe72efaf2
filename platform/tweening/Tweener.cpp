/*
 * Keeps the running tweens in one process-wide list and moves them forward once per step. Start
 * reads the argument table into a Tween through TableReader and queues it; StepAll waits out the
 * delay, lets Begin fix the start, end and duration, then has Apply write the eased value to the
 * transform or the callback. While a step walks the list, new tweens go to a second list and stops
 * only set a flag, so the walked list keeps its size. Finished tweens leave a Completion behind,
 * which is run after the stopped tweens are removed and the waiting ones taken in.
 */
#include "tweening/Tweener.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tweening {

// For transform kinds, from and to hold nothing useful until Begin fills them from the object and
// the end array; a value tween gets both straight from its table. Elapsed counts the current run
// only, without the delay, and is cut back at each loop.
struct Tweener::Tween {
  TweenKind kind = TweenKind::MoveTo;
  engine::Ref<engine::SceneObject> object;
  std::string name;
  // The end per axis; unset axes keep the start value. Value tweens use x only.
  std::optional<float> end[3];
  glm::vec3 from{0.0f}, to{0.0f};
  float time = 1.0f;
  float speed = -1.0f;
  float delay = 0.0f;
  float elapsed = 0.0f;
  EaseType ease = EaseType::Linear;
  LoopType loop = LoopType::None;
  bool local = false;
  bool started = false;
  bool stopped = false;
  std::string oncomplete, oncompleteparams;
  engine::Ref<engine::SceneObject> oncompletetarget;
  bool hasCompleteTarget = false;
  std::function<void(float)> onupdate;
};

namespace {

// True while StepAll walks the main list. Start then appends to the pending list instead, because
// growing the main vector could move its elements and leave StepAll's reference to the current
// tween dangling.
bool stepping = false;
std::vector<Tweener::Tween>* pendingList() {
  static std::vector<Tweener::Tween> pending;
  return &pending;
}

// Holds its own copies, since the tween it came from is erased before the operation is called.
struct Completion {
  engine::Ref<engine::SceneObject> target;
  std::string operation, parameter;
};

// Indexed by the numeric value of TweenKind, so the order must match the enum; Stop by name turns
// an index back into a kind the same way.
const char* KindNames[] = {"MoveTo", "ScaleTo", "RotateTo", "ValueTo"};

// Reads one table into a tween; false after logging the first fault.
class TableReader {
 public:
  TableReader(TweenKind kind, const engine::SceneObject& object) : kind_(kind), object_(object) {}

  bool Fail(std::string_view key, std::string_view what) const {
    engine::Log::Error(std::string("Tweener.") + TweenKindName(kind_) + "(): object '" + object_.name() + "': field '" +
                       std::string(key) + "': " + std::string(what));
    return false;
  }

  bool Number(std::string_view key, const TweenValue& v, float& out) const {
    if (const float* f = std::get_if<float>(&v)) out = *f;
    else if (const int* i = std::get_if<int>(&v)) out = static_cast<float>(*i);
    else return Fail(key, "expected a number");
    if (!std::isfinite(out)) return Fail(key, "not a finite number");
    return true;
  }

  bool Vector(std::string_view key, const TweenValue& v, glm::vec3& out) const {
    const glm::vec3* p = std::get_if<glm::vec3>(&v);
    if (!p) return Fail(key, "expected a 3-vector");
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) return Fail(key, "not a finite vector");
    out = *p;
    return true;
  }

  bool Text(std::string_view key, const TweenValue& v, std::string& out) const {
    const std::string* s = std::get_if<std::string>(&v);
    if (!s) return Fail(key, "expected a text");
    out = *s;
    return true;
  }

  // Entries are applied in the order the table yields them, so a later one wins per axis: a
  // position of (1, 2, 3) followed by x = 5 ends at (5, 2, 3). The tween may be half filled when
  // this returns false and must be discarded.
  bool Read(const TweenArgs& args, Tweener::Tween& t) const {
    const char* vectorKey = kind_ == TweenKind::MoveTo    ? "position"
                            : kind_ == TweenKind::ScaleTo ? "scale"
                            : kind_ == TweenKind::RotateTo ? "rotation"
                                                            : nullptr;
    bool hasFrom = false, hasTo = false;
    for (const auto& [key, v] : args.entries()) {
      const bool transformKind = kind_ != TweenKind::ValueTo;
      if (transformKind && (key == "x" || key == "y" || key == "z")) {
        float f = 0;
        if (!Number(key, v, f)) return false;
        t.end[key[0] - 'x'] = f;
      } else if (vectorKey && key == vectorKey) {
        glm::vec3 p(0.0f);
        if (!Vector(key, v, p)) return false;
        for (int i = 0; i < 3; ++i) t.end[i] = p[i];
      } else if ((kind_ == TweenKind::MoveTo || kind_ == TweenKind::RotateTo) && key == "islocal") {
        const bool* b = std::get_if<bool>(&v);
        if (!b) return Fail(key, "expected a boolean");
        t.local = *b;
      } else if (kind_ == TweenKind::ValueTo && (key == "from" || key == "to")) {
        float f = 0;
        if (!Number(key, v, f)) return false;
        (key == "from" ? t.from.x : t.to.x) = f;
        (key == "from" ? hasFrom : hasTo) = true;
      } else if (kind_ == TweenKind::ValueTo && key == "onupdate") {
        const auto* fn = std::get_if<std::function<void(float)>>(&v);
        // An empty function is refused here because Apply calls it without a check.
        if (!fn || !*fn) return Fail(key, "expected a function of the value");
        t.onupdate = *fn;
      } else if (key == "time") {
        if (!Number(key, v, t.time)) return false;
        if (t.time < 0) return Fail(key, "negative time");
      } else if (key == "speed") {
        if (!Number(key, v, t.speed)) return false;
        if (t.speed <= 0) return Fail(key, "speed must be above 0");
      } else if (key == "delay") {
        if (!Number(key, v, t.delay)) return false;
        if (t.delay < 0) return Fail(key, "negative delay");
      } else if (key == "easetype") {
        if (const EaseType* e = std::get_if<EaseType>(&v)) {
          t.ease = *e;
          if (static_cast<int>(*e) < 0 || static_cast<int>(*e) >= kEaseTypeCount) return Fail(key, "unknown ease type");
        } else if (const int* i = std::get_if<int>(&v)) {
          if (*i < 0 || *i >= kEaseTypeCount) return Fail(key, "unknown ease type " + std::to_string(*i));
          t.ease = static_cast<EaseType>(*i);
        } else if (const std::string* s = std::get_if<std::string>(&v)) {
          auto e = EaseTypeFromName(*s);
          if (!e) return Fail(key, "unknown ease type '" + *s + "'");
          t.ease = *e;
        } else {
          return Fail(key, "expected an ease type");
        }
      } else if (key == "looptype") {
        if (const LoopType* l = std::get_if<LoopType>(&v)) {
          t.loop = *l;
        } else if (const std::string* s = std::get_if<std::string>(&v)) {
          if (*s == "none") t.loop = LoopType::None;
          else if (*s == "loop") t.loop = LoopType::Loop;
          else if (*s == "pingPong") t.loop = LoopType::PingPong;
          else return Fail(key, "unknown loop type '" + *s + "'");
        } else {
          return Fail(key, "expected a loop type");
        }
      } else if (key == "name") {
        if (!Text(key, v, t.name)) return false;
      } else if (key == "oncomplete") {
        if (!Text(key, v, t.oncomplete)) return false;
      } else if (key == "oncompleteparams") {
        if (!Text(key, v, t.oncompleteparams)) return false;
      } else if (key == "oncompletetarget") {
        const auto* r = std::get_if<engine::Ref<engine::SceneObject>>(&v);
        if (!r) return Fail(key, "expected an object");
        if (!*r) return Fail(key, "the object does not exist");
        t.oncompletetarget = *r;
        // Remembers that a target was named, so if it is gone by the end the completion is dropped
        // rather than sent to the tween's own object.
        t.hasCompleteTarget = true;
      } else {
        return Fail(key, "unknown key");
      }
    }
    if (kind_ == TweenKind::ValueTo) {
      if (!hasFrom) return Fail("from", "missing");
      if (!hasTo) return Fail("to", "missing");
      if (!t.onupdate) return Fail("onupdate", "missing");
    }
    return true;
  }

 private:
  TweenKind kind_;
  const engine::SceneObject& object_;
};

glm::vec3 Current(const Tweener::Tween& t, engine::Transform& tr) {
  switch (t.kind) {
    case TweenKind::MoveTo: return t.local ? tr.localPosition : tr.position();
    case TweenKind::ScaleTo: return tr.localScale;
    case TweenKind::RotateTo: return t.local ? tr.localEulerAngles() : tr.eulerAngles();
    case TweenKind::ValueTo: break;
  }
  return t.from;
}

// Rotations travel the short way round on each axis.
float ShortestAngleTo(float from, float to) {
  // The result may lie outside 0 to 360, so that plain interpolation takes the short way: from 350
  // to 10 gives -340, then 20, and returns 370. Whole turns vanish, so 0 to 360 does not move, and
  // exactly half a turn keeps its sign.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return from + d;
}

// The eased value is not clamped, so an ease that leaves the range 0 to 1 carries the result past
// its ends. A transform tween writes all three axes, including those the table left out, which are
// held at the value they had when the tween began.
void Apply(Tweener::Tween& t, engine::SceneObject& object, float progress) {
  const float e = Ease(t.ease, progress);
  if (t.kind == TweenKind::ValueTo) {
    t.onupdate(t.from.x + (t.to.x - t.from.x) * e);
    return;
  }
  const glm::vec3 v = t.from + (t.to - t.from) * e;
  engine::Transform& tr = object.transform();
  switch (t.kind) {
    case TweenKind::MoveTo:
      if (t.local) tr.localPosition = v;
      else tr.SetPosition(v);
      break;
    case TweenKind::ScaleTo: tr.localScale = v; break;
    case TweenKind::RotateTo:
      if (t.local) tr.SetLocalEulerAngles(v);
      else tr.SetRotation(engine::EulerToQuat(v));
      break;
    case TweenKind::ValueTo: break;
  }
}

// Runs once, after the delay, so a transform tween starts from the pose the object has then and
// not from the one at Start.
void Begin(Tweener::Tween& t, engine::SceneObject& object) {
  t.started = true;
  if (t.kind == TweenKind::ValueTo) {
    if (t.speed > 0) t.time = std::abs(t.to.x - t.from.x) / t.speed;
    return;
  }
  t.from = Current(t, object.transform());
  for (int i = 0; i < 3; ++i) t.to[i] = t.end[i] ? *t.end[i] : t.from[i];
  if (t.kind == TweenKind::RotateTo) {
    for (int i = 0; i < 3; ++i) t.to[i] = ShortestAngleTo(t.from[i], t.to[i]);
  }
  // A distance of 10 at speed 5 takes 2 seconds. With no distance the time becomes 0, and the
  // tween reaches its end in its first step.
  if (t.speed > 0) t.time = glm::length(t.to - t.from) / t.speed;
}

void Complete(const Completion& c) {
  engine::SceneObject* target = c.target.Get();
  if (!target) return;
  std::vector<engine::Ref<engine::Component>> components;
  for (const auto& comp : target->components()) components.emplace_back(comp.get());
  bool called = false;
  for (auto& ref : components) {
    engine::Component* comp = ref.Get();
    if (!comp) continue;
    // The form with a parameter is tried first; the plain form is called only when that one
    // returns false.
    if (comp->CallOperation(c.operation, c.parameter) || comp->CallOperation(c.operation)) called = true;
  }
  if (!called) {
    engine::Log::Warning("Tweener: oncomplete: no component of object '" + target->name() + "' has an operation '" +
                         c.operation + "'");
  }
}

}  // namespace

const char* TweenKindName(TweenKind kind) { return KindNames[static_cast<int>(kind)]; }

std::vector<Tweener::Tween>& Tweener::Tweens() {
  static std::vector<Tween> tweens;
  return tweens;
}

bool Tweener::Start(TweenKind kind, engine::SceneObject& object, const TweenArgs& args) {
  Tween t;
  t.kind = kind;
  t.object = engine::Ref<engine::SceneObject>(&object);
  if (!TableReader(kind, object).Read(args, t)) return false;
  (stepping ? *pendingList() : Tweens()).push_back(std::move(t));
  return true;
}

bool Tweener::MoveTo(engine::SceneObject& object, const TweenArgs& args) { return Start(TweenKind::MoveTo, object, args); }
bool Tweener::ScaleTo(engine::SceneObject& object, const TweenArgs& args) { return Start(TweenKind::ScaleTo, object, args); }
bool Tweener::RotateTo(engine::SceneObject& object, const TweenArgs& args) {
  return Start(TweenKind::RotateTo, object, args);
}
bool Tweener::ValueTo(engine::SceneObject& object, const TweenArgs& args) { return Start(TweenKind::ValueTo, object, args); }

namespace {
template <class Pred>
void StopWhere(std::vector<Tweener::Tween>& list, Pred pred) {
  for (auto& t : list) {
    if (pred(t)) t.stopped = true;
  }
}
}  // namespace

// Both lists are searched, since an update callback may stop a tween that was started earlier in
// the same step and is still pending.
void Tweener::Stop(const engine::SceneObject& object) {
  const auto h = object.Handle();
  auto pred = [h](const Tween& t) { return t.object.Handle() == h; };
  StopWhere(Tweens(), pred);
  StopWhere(*pendingList(), pred);
}

void Tweener::Stop(const engine::SceneObject& object, TweenKind kind) {
  const auto h = object.Handle();
  auto pred = [h, kind](const Tween& t) { return t.kind == kind && t.object.Handle() == h; };
  StopWhere(Tweens(), pred);
  StopWhere(*pendingList(), pred);
}

void Tweener::Stop(const engine::SceneObject& object, std::string_view kindName) {
  for (int k = 0; k < 4; ++k) {
    if (kindName == KindNames[k]) Stop(object, static_cast<TweenKind>(k));
  }
}

void Tweener::StopByName(std::string_view name) {
  // Tweens without a name have an empty one, so an empty argument must match none of them.
  auto pred = [name](const Tween& t) { return !t.name.empty() && t.name == name; };
  StopWhere(Tweens(), pred);
  StopWhere(*pendingList(), pred);
}

void Tweener::StopAll() {
  StopWhere(Tweens(), [](const Tween&) { return true; });
  StopWhere(*pendingList(), [](const Tween&) { return true; });
}

size_t Tweener::Count() {
  size_t n = 0;
  for (const auto* list : {&Tweens(), pendingList()}) {
    for (const auto& t : *list) n += (!t.stopped && t.object) ? 1 : 0;
  }
  return n;
}

size_t Tweener::Count(const engine::SceneObject& object) {
  size_t n = 0;
  for (const auto* list : {&Tweens(), pendingList()}) {
    for (const auto& t : *list) n += (!t.stopped && t.object.Handle() == object.Handle()) ? 1 : 0;
  }
  return n;
}

size_t Tweener::Count(const engine::SceneObject& object, TweenKind kind) {
  size_t n = 0;
  for (const auto* list : {&Tweens(), pendingList()}) {
    for (const auto& t : *list) n += (!t.stopped && t.kind == kind && t.object.Handle() == object.Handle()) ? 1 : 0;
  }
  return n;
}

void Tweener::StepAll(float deltaTime) {
  auto& tweens = Tweens();
  static std::vector<Completion> completions;
  completions.clear();
  stepping = true;
  // Index loop: an update callback may stop tweens (flags only); new ones wait in the pending list.
  for (size_t i = 0; i < tweens.size(); ++i) {
    Tween& t = tweens[i];
    if (t.stopped) continue;
    engine::SceneObject* object = t.object.Get();
    if (!object) {
      t.stopped = true;
      continue;
    }
    // Skipped before the delay is touched, so an inactive object's delay and elapsed time both
    // stand still.
    if (!object->activeInHierarchy()) continue;
    float dt = deltaTime;
    if (t.delay > 0) {
      // Time left over from the delay counts as movement: a delay of 0.25 with a step of 1 becomes
      // -0.75, so the tween advances by 0.75 in this step.
      t.delay -= dt;
      if (t.delay > 0) continue;
      dt = -t.delay;
      t.delay = 0;
    }
    if (!t.started) Begin(t, *object);
    t.elapsed += dt;
    const bool done = t.elapsed >= t.time;
    // A time of 0 goes straight to the end without dividing, and the cap at 1 makes a late step
    // land on the end instead of past it.
    Apply(t, *object, t.time <= 0 ? 1.0f : std::min(t.elapsed / t.time, 1.0f));
    if (t.stopped || !done) continue;  // the callback may have stopped it
    switch (t.loop) {
      case LoopType::None:
        t.stopped = true;
        if (!t.oncomplete.empty()) {
          completions.push_back({t.hasCompleteTarget ? t.oncompletetarget : t.object, t.oncomplete, t.oncompleteparams});
        }
        break;
      case LoopType::Loop:
        // The overshoot is carried into the next round to keep the rhythm: 2.5 elapsed of 2 leaves
        // 0.5. A time of 0 is kept away from fmod, which would give NaN.
        t.elapsed = t.time > 0 ? std::fmod(t.elapsed, t.time) : 0.0f;
        break;
      case LoopType::PingPong:
        // The way back runs the same ease again from its beginning, with the ends exchanged.
        std::swap(t.from, t.to);
        t.elapsed = t.time > 0 ? std::fmod(t.elapsed, t.time) : 0.0f;
        break;
    }
  }
  // Cleared before the completions run, so tweens they start go directly into the main list and
  // are first moved by the next step.
  stepping = false;
  std::erase_if(tweens, [](const Tween& t) { return t.stopped; });
  auto& pending = *pendingList();
  for (auto& t : pending) {
    if (!t.stopped) tweens.push_back(std::move(t));
  }
  pending.clear();
  // Completions run after the step, so they may start and stop tweens freely.
  for (size_t i = 0; i < completions.size(); ++i) {
    const Completion c = completions[i];
    Complete(c);
  }
}

void RegisterTweening() {
  // Without this guard a second call would step every tween twice per frame.
  static bool plugged = false;
  if (plugged) return;
  plugged = true;
  engine::Engine::AddFacilityStep(engine::FramePhase::Animation, [] { Tweener::StepAll(engine::Time::deltaTime()); });
}

}  // namespace tweening
