#pragma once
// A small disk of its own for one test: a tmpfs mounted on a folder while the object lives, which
// `leaveFree` fills until only so many bytes are left. Mounting needs root (CAP_SYS_ADMIN): where
// it is refused, `reason()` says why and the test skips.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class SmallDisk {
  public:
    SmallDisk(std::string folder, std::uint64_t bytes) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            reason_ = "a disk of its own needs root to mount it";
            return;
        }
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            reason_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& folder() const { return folder_; }

    std::uint64_t freeBytes() const {
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0) return 0;
        return std::uint64_t(info.f_bavail) * info.f_frsize;
    }

    // Grows a filler file until at most `bytes` are free (in whole pages: what tmpfs counts).
    void leaveFree(std::uint64_t bytes) {
        std::ofstream filler(folder_ + "/.filler", std::ios::binary | std::ios::app);
        const std::string page(4096, 'f');
        while (freeBytes() > bytes && filler.write(page.data(), std::streamsize(page.size())))
            filler.flush();
    }
    // Frees what the filler took.
    void makeRoom() {
        std::error_code ignored;
        std::filesystem::remove(folder_ + "/.filler", ignored);
    }

  private:
    std::string folder_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace testsupport
