/*
 * Collects a folder's entry names as sorted views into one string, and can save them to a file
 * that a later run reads instead of visiting the folder again. Adding a name records only its
 * offsets; indexing builds the views afterwards, so it comes last, whether the names came from the
 * disk or from a kept file. A stamp of path, device, inode and two times opens the kept text,
 * which is accepted only when it begins with the stamp asked for. Take the stamp before listing,
 * because keeping compares it with the folder's state afterwards.
 */
#include "platform/base/FolderListing.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace base {

namespace {

constexpr std::string_view kFormatLine = "corvana folder listing 1\n";
// A package holds a few hundred names; a kept file past this is not one.
constexpr std::uint64_t kMostKeptBytes = 4 << 20;

bool isListableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\n' || c == '\0'; });
}

// The format line leads the stamp, so changing it makes files in the earlier format fail the
// prefix check in parse(). Seconds and nanoseconds are joined with a dot and no zero padding: 5 s
// and 70 ns give "5.70", which is an identifier to compare, not a decimal number.
std::string stampFrom(const std::string& folder, const struct stat& info) {
    auto time = [](const struct timespec& t) {
        return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
    };
    std::string stamp(kFormatLine);
    stamp.append(folder).append("\n");
    stamp.append(std::to_string(info.st_dev)).append(" ").append(std::to_string(info.st_ino));
    stamp.append(" ").append(time(info.st_mtim)).append(" ").append(time(info.st_ctim));
    return stamp.append("\n");
}

Error listingError(std::string_view what) {
    return Error::withDescription(kBaseErrorDomain, kUnsupportedValueError, std::string(what));
}

}  // namespace

// Stores offset and length, since appending may reallocate text_ and would leave earlier views
// dangling. With "ab" and then "cde" the spans are (0,2) and (2,3).
void FolderListing::add(std::string_view name, bool isFolder) {
    spans_.emplace_back(text_.size(), name.size());
    spanIsFolder_.push_back(isFolder);
    text_.append(name);
}

void FolderListing::index() {
    std::vector<std::pair<std::string_view, bool>> entries;
    entries.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i)
        entries.emplace_back(std::string_view(text_).substr(spans_[i].first, spans_[i].second),
                             spanIsFolder_[i]);
    // A parsed file arrives in order already, so the sort is skipped for it; a folder visit may
    // come in any order. folders_ is filled from the same sorted run, which is what lets text()
    // look names up in it with a binary search.
    if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());
    names_.reserve(entries.size());
    for (const auto& [name, isFolder] : entries) {
        names_.push_back(name);
        if (isFolder) folders_.push_back(name);
    }
    spans_ = {};
    spanIsFolder_ = {};
}

std::unique_ptr<const FolderListing> FolderListing::list(const std::string& folder) {
    auto listing = std::make_unique<FolderListing>();
    if (!files::visitEntries(
            folder, [&](std::string_view name, bool isFolder) { listing->add(name, isFolder); }))
        return nullptr;
    listing->index();
    return listing;
}

bool FolderListing::contains(std::string_view name) const {
    return std::binary_search(names_.begin(), names_.end(), name);
}

std::optional<std::string> FolderListing::stampOf(const std::string& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return stampFrom(folder, info);
}

std::string FolderListing::text(std::string_view stamp) const {
    std::string out(stamp);
    // Each name costs two bytes beyond itself, the kind letter and the line break.
    out.reserve(stamp.size() + text_.size() + 2 * names_.size());
    for (std::string_view name : names_) {
        out += std::binary_search(folders_.begin(), folders_.end(), name) ? 'd' : 'f';
        out.append(name).append("\n");
    }
    return out;
}

std::unique_ptr<const FolderListing> FolderListing::parse(std::string_view text,
                                                          std::string_view stamp) {
    if (!stamp.starts_with(kFormatLine) || !text.starts_with(stamp)) return nullptr;
    // What follows the stamp is one line per name; nothing after it means an empty folder and
    // gives an empty listing, not null.
    text.remove_prefix(stamp.size());
    auto listing = std::make_unique<FolderListing>();
    std::string_view previous;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return nullptr;  // cut short
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.empty() || (line.front() != 'd' && line.front() != 'f')) return nullptr;
        const std::string_view name = line.substr(1);
        // Each name once, in order: else the file is not one this class wrote.
        if (!isListableName(name) || (!listing->spans_.empty() && name <= previous)) return nullptr;
        listing->add(name, line.front() == 'd');
        previous = name;
    }
    listing->index();
    return listing;
}

std::unique_ptr<const FolderListing> FolderListing::readKept(const std::string& file,
                                                             std::string_view stamp) {
    auto text = readTextFile(file, FileLock::None, FileLinks::Refuse, kMostKeptBytes);
    if (!text) {
        const Error& error = text.error();
        if (error.domain() != kBaseErrorDomain || error.code() != kFileNotFoundError)
            LOG_WARNING("the kept listing is not used: {}", error.description());
        return nullptr;
    }
    // Another state of the folder (a package updated since) or a damaged file: listed again.
    return parse(*text, stamp);
}

Status FolderListing::keep(const std::string& file, const std::string& folder,
                           std::string_view stamp, std::chrono::seconds settled) const {
    if (!std::all_of(names_.begin(), names_.end(), isListableName))
        return listingError("a name of the folder cannot be kept");
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || stampFrom(folder, info) != stamp)
        return listingError("the folder changed while it was listed");
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto seconds = [](const struct timespec& t) { return double(t.tv_sec) + t.tv_nsec * 1e-9; };
    const double latest = std::max(seconds(info.st_mtim), seconds(info.st_ctim));
    // A latest time ahead of the clock makes the difference negative, so the listing is refused
    // then too. With the default of two seconds, a change 1.5 s ago is refused and one 3 s ago is
    // accepted.
    if (seconds(now) - latest < double(settled.count()))
        return listingError("the folder changed too recently to be kept");
    return writeFileAtomically(file, text(stamp), 0600, FileSync::Unsynced);
}

}  // namespace base
