#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Persistent key-value store of 32-bit ints and floats by text key. A key holds one type;
// reading it as the other type gives the default (0 / 0.0), as does an absent key.
// Writes are buffered until Commit(), which the frame loop calls once at the end of a frame
// so a crash loses at most the frame in progress.
class Store {
public:
    virtual ~Store() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual int32_t GetInt(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual float GetFloat(std::string_view key) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;

    // Makes this frame's writes durable. Does nothing when nothing changed.
    virtual void Commit() = 0;

    // The store the game reads and writes. Set by whoever owns the store (the program or a
    // test); never null: before anything is set it is a process-wide in-memory store.
    static Store& Current();
    static void SetCurrent(Store* store);
};

}  // namespace host
