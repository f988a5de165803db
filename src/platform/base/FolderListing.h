#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"

namespace base {

// The names in a folder, listed once: one block of text, looked up through sorted views. A listing
// can be kept in a file and read back by a later process while the folder has not changed: its
// device, inode and modification and change times (to the nanosecond) name its state.
class FolderListing {
  public:
    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;  // its views point into its own text
    FolderListing& operator=(const FolderListing&) = delete;

    // Lists `folder`; none, with a log line, when it cannot be listed.
    static std::unique_ptr<const FolderListing> list(const std::string& folder);

    // The state of `folder` that a kept listing is checked against; none when it is not a folder.
    static std::optional<std::string> stampOf(const std::string& folder);
    // The listing kept in `file` for a folder in the state `stamp`; none when the file is missing
    // or unreadable, or holds another state or anything but a listing.
    static std::unique_ptr<const FolderListing> readKept(const std::string& file,
                                                         std::string_view stamp);
    // Keeps this listing, made of `folder` in the state `stamp`, in `file`: unless the folder has
    // changed since (or less than `settled` ago: a change within the same tick of its times would
    // not show), or a name cannot be written (one holding a line break).
    Status keep(const std::string& file, const std::string& folder, std::string_view stamp,
                std::chrono::seconds settled = std::chrono::seconds(2)) const;

    // A kept file's text, and back; parse() takes only what text() writes for `stamp`.
    std::string text(std::string_view stamp) const;
    static std::unique_ptr<const FolderListing> parse(std::string_view text,
                                                      std::string_view stamp);

    bool contains(std::string_view name) const;
    // The names of its folders (links followed), sorted.
    const std::vector<std::string_view>& folders() const { return folders_; }
    std::size_t size() const { return names_.size(); }

  private:
    void add(std::string_view name, bool isFolder);
    void index();

    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // while adding
    std::vector<bool> spanIsFolder_;
    std::vector<std::string_view> names_;  // sorted
    std::vector<std::string_view> folders_;
};

}  // namespace base
