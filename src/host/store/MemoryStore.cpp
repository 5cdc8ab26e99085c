/*
 * Keeps typed values in an ordered map, with reads going through Find and writes through Set. A
 * key holds one value of one type, so storing an int over a float changes the key's type. Reading
 * never inserts a key.
 */
#include "host/store/MemoryStore.h"

#include "host/compat/BitCast.h"

namespace host {

namespace {

// Bitwise, so that -0.0 replaces 0.0 and a NaN equals itself.
bool SameValue(const MemoryStore::Value& a, const MemoryStore::Value& b) {
    // The types must match before the std::get calls below, which throw on the wrong one; int 1
    // and float 1.0 therefore count as different.
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* fa = std::get_if<float>(&a)) {
        return host::BitCast<uint32_t>(*fa) == host::BitCast<uint32_t>(std::get<float>(b));
    }
    return std::get<int32_t>(a) == std::get<int32_t>(b);
}

}  // namespace

bool MemoryStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

int32_t MemoryStore::GetInt(std::string_view key) const {
    const Value* value = Find(key);
    // A value of the other type reads like an absent key: after SetFloat with 2.5, GetInt gives 0
    // although HasKey is true.
    const auto* i = value != nullptr ? std::get_if<int32_t>(value) : nullptr;
    return i != nullptr ? *i : 0;
}

void MemoryStore::SetInt(std::string_view key, int32_t value) {
    Set(key, value);
}

float MemoryStore::GetFloat(std::string_view key) const {
    const Value* value = Find(key);
    const auto* f = value != nullptr ? std::get_if<float>(value) : nullptr;
    return f != nullptr ? *f : 0.0f;
}

void MemoryStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

const MemoryStore::Value* MemoryStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

bool MemoryStore::Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
        return true;
    }
    if (SameValue(it->second, value)) {
        return false;
    }
    it->second = value;
    return true;
}

}  // namespace host
