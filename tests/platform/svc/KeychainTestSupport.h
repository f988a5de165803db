#pragma once

// What the keychain's tests share: a file's bytes and mode, and the keychain's log lines, which
// come from the main thread and from the thread that asks the keyring.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Log.h"

namespace keychaintest {

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The permission bits of the entry itself (a link's own, not its target's); 0 when it is absent.
inline unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The copies of an unreadable keychain set aside beside the file at `path`
// ("<name>.unreadable-<seconds>"), sorted by name.
inline std::vector<std::string> setAsideCopies(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".unreadable";
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Removes those copies.
inline void removeSetAsideCopies(const std::string& path) {
    for (const auto& copy : setAsideCopies(path)) std::filesystem::remove_all(copy);
}

// The log lines that begin with `prefix` (by default the keychain's own) while it is added as a
// sink. Any thread.
class KeychainLog : public base::log::Sink {
  public:
    explicit KeychainLog(std::string prefix = "keychain:") : prefix_(std::move(prefix)) {}
    void write(const base::log::Record& record) override {
        if (record.message.rfind(prefix_, 0) != 0) return;
        std::lock_guard lock(mutex_);
        lines_.push_back(record.message);
    }
    std::string all() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& line : lines_) out += line + "\n";
        return out;
    }
    std::size_t count(std::string_view part) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& line : lines_) n += line.find(part) != std::string::npos;
        return n;
    }
    bool says(std::string_view part) const { return count(part) > 0; }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    const std::string prefix_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Listens to the keychain's log while it lives.
struct ListeningToTheKeychain {
    explicit ListeningToTheKeychain(std::string prefix = "keychain:")
        : log(std::make_shared<KeychainLog>(std::move(prefix))) {
        base::log::addSink(log);
    }
    ~ListeningToTheKeychain() { base::log::removeSink(log); }
    ListeningToTheKeychain(const ListeningToTheKeychain&) = delete;
    ListeningToTheKeychain& operator=(const ListeningToTheKeychain&) = delete;
    std::shared_ptr<KeychainLog> log;
};

}  // namespace keychaintest
