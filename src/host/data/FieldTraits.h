#pragma once

#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/Range.h"
#include "host/render/Sprite.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Ref.h"
#include "host/scene/SceneObject.h"

namespace host {

// How a field type is read from scene data, and how references in it follow a template copy.
// Supported: bool, 32-bit ints, floats, strings, glm vectors and quaternions (Euler degrees),
// enumerations (by number, or by name where ParseEnum(name, value) is found), references to
// objects, components and templates, sprites, vectors of these, and records that describe
// their fields with a static Describe(RecordBuilder<T>&).
template <class T, class Enable = void>
struct FieldTraits;

template <class T>
class RecordBuilder;

namespace detail {
inline float ReadFloat(const nlohmann::json& j, DataReader& r) {
    if (!j.is_number()) {
        r.Fail("a number", j);
    }
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        r.Fail("a finite number", j);
    }
    return static_cast<float>(v);
}

// Fails naming `range` when the number, or a number of the vector, read from `j` is outside it.
template <class F>
void CheckRange(const F& value, const nlohmann::json& j, DataReader& r, const Range& range) {
    if constexpr (std::is_arithmetic_v<F>) {
        if (!range.Holds(static_cast<double>(value))) {
            r.Fail(range.Text(), j);
        }
    } else {
        for (int i = 0; i < F::length(); ++i) {
            if (!range.Holds(static_cast<double>(value[i]))) {
                auto scope = r.At(static_cast<size_t>(i));
                r.Fail(range.Text(), j[static_cast<size_t>(i)]);
            }
        }
    }
}

template <int N>
void ReadFloats(const nlohmann::json& j, DataReader& r, float* out, const char* what) {
    if (!j.is_array() || j.size() != N) {
        r.Fail(what, j);
    }
    for (int i = 0; i < N; ++i) {
        auto scope = r.At(static_cast<size_t>(i));
        out[i] = ReadFloat(j[static_cast<size_t>(i)], r);
    }
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static void Load(bool& v, const nlohmann::json& j, DataReader& r) {
        if (!j.is_boolean()) {
            r.Fail("true or false", j);
        }
        v = j.get<bool>();
    }
};

template <>
struct FieldTraits<int32_t> {
    static void Load(int32_t& v, const nlohmann::json& j, DataReader& r) {
        if (!j.is_number_integer()) {
            r.Fail("an integer", j);
        }
        const auto wide = j.get<int64_t>();
        if (wide < std::numeric_limits<int32_t>::min() ||
            wide > std::numeric_limits<int32_t>::max() ||
            (j.is_number_unsigned() && j.get<uint64_t>() > INT32_MAX)) {
            r.Fail("a 32-bit integer", j);
        }
        v = static_cast<int32_t>(wide);
    }
};

template <>
struct FieldTraits<float> {
    static void Load(float& v, const nlohmann::json& j, DataReader& r) {
        v = detail::ReadFloat(j, r);
    }
};

template <>
struct FieldTraits<std::string> {
    static void Load(std::string& v, const nlohmann::json& j, DataReader& r) {
        if (!j.is_string()) {
            r.Fail("a string", j);
        }
        v = j.get<std::string>();
    }
};

template <>
struct FieldTraits<glm::vec2> {
    static void Load(glm::vec2& v, const nlohmann::json& j, DataReader& r) {
        detail::ReadFloats<2>(j, r, &v.x, "an array of 2 numbers");
    }
};

template <>
struct FieldTraits<glm::vec3> {
    static void Load(glm::vec3& v, const nlohmann::json& j, DataReader& r) {
        detail::ReadFloats<3>(j, r, &v.x, "an array of 3 numbers");
    }
};

template <>
struct FieldTraits<glm::vec4> {
    static void Load(glm::vec4& v, const nlohmann::json& j, DataReader& r) {
        detail::ReadFloats<4>(j, r, &v.x, "an array of 4 numbers");
    }
};

template <>
struct FieldTraits<glm::quat> {
    static void Load(glm::quat& v, const nlohmann::json& j, DataReader& r) {
        glm::vec3 euler;
        detail::ReadFloats<3>(j, r, &euler.x, "Euler angles in degrees, [x, y, z]");
        v = glm::quat(glm::radians(euler));
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Load(E& v, const nlohmann::json& j, DataReader& r) {
        using U = std::underlying_type_t<E>;
        if constexpr (requires(E e) { ParseEnum(std::string_view{}, e); }) {
            if (j.is_string()) {
                if (!ParseEnum(j.get<std::string>(), v)) {
                    r.Fail("one of the names of this enumeration", j);
                }
                return;
            }
        }
        // Out of the underlying type's range would wrap to some other value.
        if (!j.is_number_integer() ||
            (j.is_number_unsigned() ? !std::in_range<U>(j.get<uint64_t>())
                                    : !std::in_range<U>(j.get<int64_t>()))) {
            r.Fail("an enumeration value", j);
        }
        v = static_cast<E>(j.get<U>());
    }
};

// {"template": "Name"} or a path of an object in the same file, or null.
template <>
struct FieldTraits<Ref<SceneObject>> {
    static constexpr bool kHasRefs = true;
    static void Load(Ref<SceneObject>& v, const nlohmann::json& j, DataReader& r) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
            const std::string name = j["template"].get<std::string>();
            r.Defer([&v, name](DataReader& rr) {
                SceneObject* t = rr.Assets().FindTemplate(name);
                if (!t) {
                    rr.Fail("the name of a template, got \"" + name + "\"");
                }
                v = t;
            });
            return;
        }
        std::string path;
        if (j.is_string()) {
            path = j.get<std::string>();
        } else if (j.is_object() && j.size() == 1 && j.contains("object") &&
                   j["object"].is_string()) {
            path = j["object"].get<std::string>();
        } else {
            r.Fail("an object path, {\"object\": path} or {\"template\": name}", j);
        }
        r.Defer([&v, path](DataReader& rr) {
            SceneObject* o = rr.FindObject(path);
            if (!o) {
                rr.Fail("the path of an object in this file, got \"" + path + "\"");
            }
            v = o;
        });
    }
    static void Remap(Ref<SceneObject>& v, const CloneMap& map) { map.Remap(v); }
};

// {"object": path} or {"template": name}: the first component of the type on that object.
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<!std::is_same_v<C, SceneObject>>> {
    static constexpr bool kHasRefs = true;
    static void Load(Ref<C>& v, const nlohmann::json& j, DataReader& r) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        Ref<SceneObject>* holder = nullptr;
        auto object = std::make_shared<Ref<SceneObject>>();
        holder = object.get();
        if (j.is_string()) {
            FieldTraits<Ref<SceneObject>>::Load(*holder, j, r);
        } else if (j.is_object() && (j.contains("object") || j.contains("template")) &&
                   j.size() == 1) {
            FieldTraits<Ref<SceneObject>>::Load(*holder, j, r);
        } else {
            r.Fail("{\"object\": path} or {\"template\": name} of an object with this component",
                   j);
        }
        // Runs after the object reference above has been resolved.
        r.Defer([&v, object](DataReader& rr) {
            C* c = (*object) ? (*object)->template GetComponent<C>() : nullptr;
            if (!c) {
                rr.Fail("an object that has a component of the field's type");
            }
            v = c;
        });
    }
    static void Remap(Ref<C>& v, const CloneMap& map) { map.Remap(v); }
};

template <>
struct FieldTraits<const Sprite*> {
    static void Load(const Sprite*& v, const nlohmann::json& j, DataReader& r) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_object() || j.size() != 1 || !j.contains("image") || !j["image"].is_string()) {
            r.Fail("{\"image\": name}", j);
        }
        const std::string name = j["image"].get<std::string>();
        v = r.Assets().FindSprite(name);
        if (!v) {
            r.Fail("the name of an image, got \"" + name + "\"");
        }
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr bool kHasRefs = requires { FieldTraits<T>::kHasRefs; };
    static void Load(std::vector<T>& v, const nlohmann::json& j, DataReader& r) {
        if (!j.is_array()) {
            r.Fail("an array", j);
        }
        v.clear();
        v.resize(j.size());  // no reallocation afterwards: deferred references point in here
        for (size_t i = 0; i < j.size(); ++i) {
            auto scope = r.At(i);
            r.ReadValue(j[i], [&](const nlohmann::json& e) { FieldTraits<T>::Load(v[i], e, r); });
        }
    }
    static void Remap(std::vector<T>& v, const CloneMap& map) {
        if constexpr (kHasRefs) {
            for (auto& e : v) {
                FieldTraits<T>::Remap(e, map);
            }
        }
    }
};

// A shared value (a list that copies of a record share): read into a new value.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static void Load(std::shared_ptr<T>& v, const nlohmann::json& j, DataReader& r) {
        v = std::make_shared<T>();
        FieldTraits<T>::Load(*v, j, r);
    }
};

// A field of a record or component, reading its JSON member.
template <class Owner>
struct MemberReader {
    std::string name;
    std::function<void(Owner&, const nlohmann::json&, DataReader&)> load;
};

template <class T>
class RecordBuilder {
public:
    template <class F>
    RecordBuilder& Field(std::string name, F T::*member) {
        _fields.push_back({std::move(name), [member](T& t, const nlohmann::json& j, DataReader& r) {
                               r.ReadValue(j, [&](const nlohmann::json& v) {
                                   FieldTraits<F>::Load(t.*member, v, r);
                               });
                           }});
        return *this;
    }
    const std::vector<MemberReader<T>>& Fields() const { return _fields; }

private:
    std::vector<MemberReader<T>> _fields;
};

// Plain records (catalogue entries): a JSON object whose members are the record's fields.
// Every member must be known; members left out keep the record's default.
template <class T>
    struct FieldTraits < T,
    std::enable_if_t < requires(RecordBuilder<T>& b) {
    T::Describe(b);
} >> {static void Load(T & v, const nlohmann::json& j,
                       DataReader& r){static const RecordBuilder<T> builder = [] {
    RecordBuilder<T> b;
    T::Describe(b);
    return b;
}();
if (!j.is_object()) {
    r.Fail("an object", j);
}
for (auto it = j.begin(); it != j.end(); ++it) {
    const MemberReader<T>* field = nullptr;
    for (const auto& f : builder.Fields()) {
        if (f.name == it.key()) {
            field = &f;
        }
    }
    auto scope = r.At(it.key());
    if (!field) {
        r.Fail("a known field name");
    }
    field->load(v, it.value(), r);
}
}  // namespace host
}
;

// Describes a component type: its scene-data fields and the methods delayed calls may name.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : _type(type) {}

    // Members of a base class of T are fields of T too.
    template <class F, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, F C::*member) {
        return Add(std::move(name), member, std::nullopt);
    }
    // A number field, or a vector of numbers, whose values must lie in `range`.
    template <class F, class C>
    requires std::is_base_of_v<C, T> &&(std::is_arithmetic_v<F> || requires {
        F::length();
    }) TypeBuilder& Field(std::string name, F C::*member, Range range) {
        return Add(std::move(name), member, range);
    }

    // Methods of a base class of T are reached on T too; a virtual one calls T's override.
    template <class C>
    requires std::is_base_of_v<C, T> TypeBuilder& Method(std::string name, void (C::*method)()) {
        _type.methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
        return *this;
    }

    template <class C>
    requires std::is_base_of_v<C, T> TypeBuilder& Method(std::string name,
                                                         void (C::*method)(int32_t)) {
        _type.intMethods[std::move(name)] = [method](Component& c, int32_t argument) {
            (static_cast<T&>(c).*method)(argument);
        };
        return *this;
    }

    // Everything base class B registers for itself (its fields and methods) is registered for
    // T as well; what T registers afterwards under the same names takes precedence.
    template <class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>) TypeBuilder& Inherit() {
        TypeBuilder<B> base(_type);
        B::Describe(base);
        return *this;
    }

private:
    template <class F, class C>
    TypeBuilder& Add(std::string name, F C::*member, std::optional<Range> range) {
        FieldInfo info;
        info.name = std::move(name);
        info.load = [member, range](Component& c, const nlohmann::json& j, DataReader& r) {
            r.ReadValue(j, [&](const nlohmann::json& v) {
                F& field = static_cast<T&>(c).*member;
                FieldTraits<F>::Load(field, v, r);
                if constexpr (std::is_arithmetic_v<F> || requires { F::length(); }) {
                    if (range) {
                        detail::CheckRange(field, v, r, *range);
                    }
                } else {
                    (void)range;  // only numbers have ranges
                }
            });
        };
        if constexpr (requires { FieldTraits<F>::kHasRefs; }) {
            if constexpr (FieldTraits<F>::kHasRefs) {
                info.remap = [member](Component& c, const CloneMap& map) {
                    FieldTraits<F>::Remap(static_cast<T&>(c).*member, map);
                };
            }
        }
        // A subclass that names a field again replaces its base's.
        std::erase_if(_type.fields, [&](const FieldInfo& f) { return f.name == info.name; });
        _type.fields.push_back(std::move(info));
        return *this;
    }

    ComponentType& _type;
};

}  // namespace host
