#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host {

// Writes the settings file off the game thread: the latest text handed over replaces any not
// yet written, and each write goes through a temporary file and a rename, so the file is
// always whole. The destructor writes what is still pending. Where no thread can start (a
// browser build without threads), each text is written as it is posted.
class SettingsWriter {
public:
    explicit SettingsWriter(std::filesystem::path path);
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    void Post(std::string text);
    // Returns once everything posted so far is written (or has failed).
    void Flush();
    // Flush for every writer of this process: reading a settings file sees every change made.
    static void FlushAll();

private:
    void Run();
    // Writes `text`, and says once when a write fails.
    void Write(const std::string& text);
    // Writes `text` through a temporary file; false with `*why` on failure.
    bool WriteFile(const std::string& text, std::string* why) const;

    const std::filesystem::path _path;
    const std::filesystem::path _temporary;  // this writer's own, so two never share one
    std::mutex _mutex;
    std::condition_variable _changed;
    std::optional<std::string> _pending;
    bool _writing = false;
    bool _stopping = false;
    bool _reportedFailure = false;  // written by whoever writes: the thread, or Post without one
    std::thread _thread;            // none where threads cannot start
};

}  // namespace host
