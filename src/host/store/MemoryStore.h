#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "host/store/Store.h"

namespace host {

// A store that lives only as long as the process. Also the read cache of SqliteStore.
class MemoryStore final : public Store {
public:
    using Value = std::variant<int32_t, float>;

    bool HasKey(std::string_view key) const override;
    int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    void Commit() override {}

    // Null when the key is absent.
    const Value* Find(std::string_view key) const;
    // Replaces whatever the key held. Returns false when the key already held exactly this
    // value (same type and bits), so callers can skip rewriting it.
    bool Set(std::string_view key, Value value);
    // Every key with its value, in key order.
    const std::map<std::string, Value, std::less<>>& Values() const { return values_; }

private:
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace host
