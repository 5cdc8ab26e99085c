#include "host/store/SettingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "host/Log.h"
#include "host/data/RegularFile.h"
#include "host/store/FileSync.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::mutex g_writersMutex;
std::vector<SettingsWriter*> g_writers;
std::atomic<unsigned> g_serial{0};

fs::path TemporaryFor(const fs::path& path) {
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++g_serial);
    return temporary;
}

}  // namespace

SettingsWriter::SettingsWriter(fs::path path)
    : _path(std::move(path)), _temporary(TemporaryFor(_path)) {
    try {
        _thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No threads here (a browser build without them): each change is written as it is
        // posted, into a file system that lives in memory until it is synced.
    }
    std::lock_guard lock(g_writersMutex);
    g_writers.push_back(this);
}

SettingsWriter::~SettingsWriter() {
    {
        std::lock_guard lock(g_writersMutex);
        std::erase(g_writers, this);
    }
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void SettingsWriter::FlushAll() {
    std::lock_guard lock(g_writersMutex);
    for (SettingsWriter* writer : g_writers) {
        writer->Flush();
    }
}

void SettingsWriter::Post(std::string text) {
    if (!_thread.joinable()) {
        Write(text);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _pending = std::move(text);
    }
    _changed.notify_all();
}

void SettingsWriter::Flush() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return !_pending && !_writing; });
}

void SettingsWriter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _pending || _stopping; });
        if (!_pending) {
            return;  // stopping, and everything is written
        }
        std::string text = std::move(*_pending);
        _pending.reset();
        _writing = true;
        lock.unlock();
        Write(text);
        lock.lock();
        _writing = false;
        _changed.notify_all();
    }
}

void SettingsWriter::Write(const std::string& text) {
    std::string why;
    if (!WriteFile(text, &why) && !_reportedFailure) {
        // Once: a read-only folder must not flood the log on every change.
        _reportedFailure = true;
        WarnLog("heapfall: cannot save the settings to " + _path.string() + " (" + why +
                "); they last until the game ends");
    }
}

bool SettingsWriter::WriteFile(const std::string& text, std::string* why) const {
    std::error_code ec;
    if (_path.has_parent_path()) {
        fs::create_directories(_path.parent_path(), ec);
    }
    const fs::path& temporary = _temporary;
    // Whatever is at the temporary name (a file left by a killed run, a FIFO, a link) goes
    // first: the write makes a new file of its own, and never blocks or follows a link.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    int error = WriteAllAndClose(fd, text);
    if (error == 0) {
        fs::rename(temporary, _path, ec);
        error = ec.value();
    }
    if (error == 0) {
        FileSync::Changed();
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        *why = std::strerror(error);
        return false;
    }
    return true;
}

}  // namespace host
