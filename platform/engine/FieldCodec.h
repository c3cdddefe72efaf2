/*
 * Turns one JSON value into one C++ field, with the compiler choosing the codec from the field's
 * type. A Read checks the shape of the JSON before storing and reports a mismatch through the
 * LoadContext. Plain values, assets and templates are complete when Read returns; references to
 * objects and components go through ReadObjectRef, whose callback fills the field, so the field
 * must keep its address until the fixups have run. Arrays apply the element type's codec to each
 * item, so they can nest.
 */
#pragma once
// How scene data fills a component's fields, by field type. Types without a codec cannot be
// registered as fields, which the compiler reports.

#include "engine/Assets.h"
#include "engine/Object.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// Whether a JSON integer (64-bit signed or unsigned) fits T; a narrowing conversion would wrap silently.
template <class T>
bool IntegerFits(const nlohmann::json& v) {
  // Read as int64_t, the unsigned value 18446744073709551615 would become -1 and pass for an int,
  // so unsigned numbers are compared as uint64_t.
  if (v.is_number_unsigned()) return std::in_range<T>(v.get<uint64_t>());
  return std::in_range<T>(v.get<int64_t>());
}
bool ReadFloats(const nlohmann::json& value, float* out, int count, LoadContext& ctx);
// {"object": "<id>"} → the object; registers the lookup as a fixup.
bool ReadObjectRef(const nlohmann::json& value, LoadContext& ctx,
                   std::function<bool(SceneObject*, const std::string& component, LoadContext&)> assign);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static bool Read(const nlohmann::json& v, bool& out, LoadContext& ctx) {
    if (!v.is_boolean()) return ctx.Fail("expected a boolean");
    out = v.get<bool>();
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const nlohmann::json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string()) return ctx.Fail("expected a string");
    out = v.get<std::string>();
    return true;
  }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct FieldCodec<T> {
  static bool Read(const nlohmann::json& v, T& out, LoadContext& ctx) {
    if (!v.is_number_integer()) return ctx.Fail("expected an integer");
    // For a uint8_t field 255 passes, while 256 and -1 are refused and leave the field untouched.
    if (!detail::IntegerFits<T>(v)) return ctx.Fail("integer out of range");
    out = v.get<T>();
    return true;
  }
};

template <class T>
  requires std::is_floating_point_v<T>
struct FieldCodec<T> {
  static bool Read(const nlohmann::json& v, T& out, LoadContext& ctx) {
    if (!v.is_number()) return ctx.Fail("expected a number");
    // Converting a double beyond the field's range is undefined, so such numbers are refused.
    const double wide = v.get<double>();
    if (std::abs(wide) > static_cast<double>(std::numeric_limits<T>::max())) return ctx.Fail("number out of range");
    out = static_cast<T>(wide);
    return true;
  }
};

// Scene data holds an enum as its number, so reordering enumerators changes what existing data
// means. The range is that of the underlying type; a number without an enumerator is stored as
// well.
template <class T>
  requires std::is_enum_v<T>
struct FieldCodec<T> {
  static bool Read(const nlohmann::json& v, T& out, LoadContext& ctx) {
    using U = std::underlying_type_t<T>;
    if (!v.is_number_integer()) return ctx.Fail("expected an integer");
    if (!detail::IntegerFits<U>(v)) return ctx.Fail("integer out of range");
    out = static_cast<T>(v.get<U>());
    return true;
  }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static bool Read(const nlohmann::json& v, glm::vec<N, float, glm::defaultp>& out, LoadContext& ctx) {
    // Four floats hold the largest glm vector, and reading into a local array keeps the field
    // unchanged when the read fails.
    float values[4] = {0, 0, 0, 0};
    if (!detail::ReadFloats(v, values, static_cast<int>(N), ctx)) return false;
    for (glm::length_t i = 0; i < N; ++i) out[i] = values[i];
    return true;
  }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
  static bool Read(const nlohmann::json& v, Ref<SceneObject>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out.Reset();
      return true;
    }
    // The callback holds the field by reference and may run after Read has returned.
    return detail::ReadObjectRef(v, ctx, [&out](SceneObject* o, const std::string& component, LoadContext& c) {
      if (!component.empty()) return c.Fail("a reference to an object takes no component");
      out = Ref<SceneObject>(o);
      return true;
    });
  }
};

template <class C>
  requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
  static bool Read(const nlohmann::json& v, Ref<C>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out.Reset();
      return true;
    }
    return detail::ReadObjectRef(v, ctx, [&out](SceneObject* o, const std::string& component, LoadContext& c) {
      // The first match in component order wins, and the cast also accepts classes derived from C.
      // A component name narrows the choice: a Ref<Component> without one takes the object's first
      // component, with one the first whose registered type answers to that name. A component
      // without a registered type can't match a name.
      for (const auto& candidate : o->components()) {
        auto* typed = dynamic_cast<C*>(candidate.get());
        if (!typed) continue;
        if (!component.empty() && !(candidate->Type() && candidate->Type()->IsA(component))) continue;
        out = Ref<C>(typed);
        return true;
      }
      return c.Fail("object '" + o->name() + "' has no component " +
                    (component.empty() ? std::string("of the field's type") : "'" + component + "'"));
    });
  }
};

template <class A>
  requires std::is_base_of_v<Asset, A>
struct FieldCodec<std::shared_ptr<A>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<A>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    // The checks run in this order because indexing a const JSON object by a missing key is
    // undefined.
    if (!v.is_object() || !v.contains("asset") || !v["asset"].is_string()) return ctx.Fail("expected {\"asset\": \"<path>\"}");
    std::string error;
    // Loaded at once, not as a fixup; a failed load leaves the field null, whatever it held
    // before.
    out = AssetDatabase::Load<A>(v["asset"].get<std::string>(), error, ctx.assetRoot);
    if (!out) return ctx.Fail("missing asset '" + v["asset"].get<std::string>() + "': " + error);
    return true;
  }
};

template <>
struct FieldCodec<std::shared_ptr<Template>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<Template>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    // The key differs from the one for assets, so an asset entry is refused here.
    if (!v.is_object() || !v.contains("template") || !v["template"].is_string())
      return ctx.Fail("expected {\"template\": \"<path>\"}");
    std::string error;
    out = Template::Load(v["template"].get<std::string>(), error, ctx.assetRoot);
    if (!out) return ctx.Fail(error);
    return true;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const nlohmann::json& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.is_array()) return ctx.Fail("expected an array");
    // Sized once: fixups keep pointers to the elements.
    out.clear();
    // Clearing first makes every element start from its default, so nothing of the old contents
    // shows through.
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      // Stops at the first bad element: those before it stay filled, those after it keep their
      // defaults.
      if (!FieldCodec<T>::Read(v[i], out[i], ctx)) return false;
    }
    return true;
  }
};

}  // namespace engine
