#pragma once
// Identity of a member-function pointer: its bytes plus its type, so listener registrations of the
// bus and the broadcaster compare by receiver and method (a method pointer built anew compares equal).

#include <cstddef>
#include <cstring>
#include <typeinfo>

namespace msgbus {
namespace detail {

// A member-function pointer kept as bytes plus its type, so registrations compare by receiver and method.
struct MethodKey {
  alignas(std::max_align_t) unsigned char bytes[4 * sizeof(void*)] = {};
  const std::type_info* type = nullptr;

  template <class M>
  static MethodKey Of(M method) {
    static_assert(sizeof(M) <= sizeof(bytes), "member-function pointer larger than expected");
    MethodKey key;
    std::memcpy(key.bytes, &method, sizeof(M));
    key.type = &typeid(M);
    return key;
  }

  template <class M>
  M As() const {
    M method;
    std::memcpy(&method, bytes, sizeof(M));
    return method;
  }

  bool operator==(const MethodKey& other) const {
    return type != nullptr && other.type != nullptr && *type == *other.type &&
           std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
  }
};

}  // namespace detail
}  // namespace msgbus
