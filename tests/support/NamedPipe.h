#pragma once
// A named pipe for tests of readers that must never wait on one. A reader that opens it and waits
// for a writer is let go after `patience` (its read then finds the pipe empty), so that a faulty
// reader fails its test rather than holding up the suite; `heldAReader()` tells that it happened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class NamedPipe {
  public:
    explicit NamedPipe(std::string path,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(1500))
        : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0) {
        struct stat info {};
        made_ = made_ && ::lstat(path_.c_str(), &info) == 0;
        inode_ = info.st_ino;
        if (made_) watch_ = std::thread([this, patience] { watch(patience); });
    }
    ~NamedPipe() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (watch_.joinable()) watch_.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    bool heldAReader() const { return held_; }

  private:
    // A writer's open without blocking succeeds only while a reader has the pipe open (or waits
    // in its open): a reader that does not block is gone long before the first look. Once the
    // pipe was replaced, what now has its name (a file the application wrote there) opens too:
    // only the pipe itself counts.
    void watch(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        auto wait = patience;
        while (!wake_.wait_for(lock, wait, [this] { return stopped_; })) {
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                struct stat held {};
                if (::fstat(fd, &held) == 0 && S_ISFIFO(held.st_mode) && held.st_ino == inode_)
                    held_ = true;
                ::close(fd);
            }
            wait = std::chrono::milliseconds(50);
        }
    }

    std::string path_;
    bool made_;
    ino_t inode_ = 0;
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread watch_;
};

}  // namespace testsupport
