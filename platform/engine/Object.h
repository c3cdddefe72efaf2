#pragma once
// Base of everything that lives in a scene (scene objects and components).
// Each object owns a slot in a process-wide table; a Ref<T> names the slot plus its generation,
// so a handle to a destroyed object tests false instead of dangling.

#include <cstdint>
#include <string>

namespace engine {

struct ObjectHandle {
  uint32_t slot = 0;  // 0 means none
  uint32_t generation = 0;
  bool operator==(const ObjectHandle&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectHandle Handle() const { return handle_; }

  // Looks an object up by handle; null once it has been destroyed.
  static Object* Lookup(ObjectHandle handle);

 private:
  ObjectHandle handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->Handle() : ObjectHandle{}) {}

  T* Get() const {
    Object* o = Object::Lookup(handle_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return handle_ == other.handle_; }
  bool operator==(const T* other) const { return Get() == other; }
  ObjectHandle Handle() const { return handle_; }
  void Reset() { handle_ = {}; }
  // A Ref to the object behind a handle, for code that sees T only as a declaration.
  static Ref FromHandle(ObjectHandle handle) {
    Ref ref;
    ref.handle_ = handle;
    return ref;
  }

 private:
  ObjectHandle handle_;
};

}  // namespace engine
