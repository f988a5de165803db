/*
 * Keeps a social world between runs: save writes the world as JSON, with each picture in a file of
 * its own, and load reads such a text back. Loading is lenient by record: a reader throws on a bad
 * value, and RecordReader catches it, counts it and goes on. The order in load matters: parse,
 * read the records, drop entries that name nobody, merge repeats, move the counters on, and only
 * then replace the current world. Follows bypass the JSON tree both ways and are indexed twice, by
 * follower and by followed. Looking up a user needs the users sorted by id.
 */
#include "social/KeptWorld.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"

namespace peers {

namespace {

using nlohmann::json;

constexpr long long kLargestId = KeptWorld::kLargestId;

// Thrown by the small readers below for a value of the wrong kind or range. RecordReader::attempt
// catches it with the JSON library's own exceptions, and counterOf catches it itself.
struct NotAWorld : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A stored whole number in [low, high]; anything else does not read.
long long integer(const json& j, long long low = 0, long long high = kLargestId) {
    // True for signed and unsigned whole numbers alike; 3.0 is a floating-point number and is
    // refused.
    if (!j.is_number_integer()) throw NotAWorld("not a whole number");
    // Compared as unsigned before the conversion, which would wrap a huge number:
    // 18446744073709551615 would become -1 and pass where low is negative, as it is for a
    // birthday.
    if (j.is_number_unsigned() &&
        j.get<unsigned long long>() > static_cast<unsigned long long>(high))
        throw NotAWorld("out of range");
    const long long value = j.get<long long>();
    if (value < low || value > high) throw NotAWorld("out of range");
    return value;
}

// Ids start at 1, which leaves 0 free to mean "none", as in a notice without a photo.
long long id(const json& j) {
    return integer(j, 1);
}

// Takes whole numbers too, so a time written as 5 reads back as 5.0. A null, such as
// hugeNumbersAsNull leaves behind, is refused here.
double real(const json& j) {
    if (!j.is_number()) throw NotAWorld("not a number");
    const double value = j.get<double>();
    if (!std::isfinite(value)) throw NotAWorld("not finite");
    return value;
}

// A user id as an object key ("12").
long long idOfKey(const std::string& key) {
    // At most 15 digits, so stoll cannot overflow. Leading zeros pass: "007" reads as 7. "0" gets
    // through this test and is refused by the next.
    if (key.empty() || key.size() > 15 || key.find_first_not_of("0123456789") != std::string::npos)
        throw NotAWorld("not an id");
    const long long value = std::stoll(key);
    if (value < 1) throw NotAWorld("not an id");
    return value;
}

// An upload's name is a file name in the pictures folder: letters, digits, '-' and '_'.
std::string uploadName(const json& j) {
    // Throws by itself when the entry is no string. Without '/' and '.' among the allowed
    // characters, a name such as "../world" cannot lead picturePath out of the pictures folder.
    std::string name = j.get<std::string>();
    const bool plain =
        !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
        });
    if (!plain) throw NotAWorld("not a file name");
    return name;
}

// The number after a prefix the peer gives ("upload-7", "peer-device-3"), or 0.
long long numberAfter(const std::string& prefix, const std::string& name) {
    // Searching backwards from position 0 tests for the prefix at the start only. "upload-7" gives
    // 7; "upload-" and "upload-7x" give 0. Callers add 1 and take the larger of that and their
    // counter, so a 0 changes nothing.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
        name.size() > prefix.size() + 15 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return 0;
    return std::stoll(name.substr(prefix.size()));
}

// A kept picture's bytes; a link in its place is not followed.
std::string bytesOf(const std::string& path) {
    // A file that cannot be read and an empty one both give an empty string, and load leaves out
    // either.
    auto bytes = base::readFile(path, base::FileLock::None, base::FileLinks::Refuse);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The JSON reader refuses a whole text for one number too large for a double ("1e400"): such a
// number reads as null instead (padded to its length), so that only its record is left out.
// None when the text holds no such number.
std::optional<std::string> hugeNumbersAsNull(const std::string& text) {
    // Filled at the first hit only, so the usual text, which may be large, is not copied.
    std::optional<std::string> out;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. Digits within
            // strings are thus left alone.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') inString = true;
        if (c != '-' && (c < '0' || c > '9')) continue;
        // Takes the whole run of characters a number can hold without checking its grammar; strtod
        // judges it below.
        std::size_t end = i;
        bool exponent = false;
        for (; end < text.size(); ++end) {
            const char d = text[end];
            exponent = exponent || d == 'e' || d == 'E';
            if ((d < '0' || d > '9') && d != '-' && d != '+' && d != '.' && d != 'e' && d != 'E')
                break;
        }
        // Without an exponent only a number of more than 308 digits overflows.
        if (exponent || end - i > 300) {
            const std::string token = text.substr(i, end - i);
            char* stop = nullptr;
            // strtod must use up the whole token: a run such as "1e400-2" is no number, and it is
            // left for the JSON reader to refuse.
            if (std::isinf(std::strtod(token.c_str(), &stop)) &&
                stop == token.c_str() + token.size()) {
                if (!out) out = text;
                // The length stays the same, so i and end fit both texts: "1e400" becomes "null"
                // and one space. The shortest number that overflows, such as "2e308", has five
                // characters, so the subtraction cannot go below zero.
                out->replace(i, token.size(), "null" + std::string(token.size() - 4, ' '));
            }
        }
        // The loop's own increment then lands on the first character after the token, which may be
        // a quote that opens a string.
        i = end - 1;
    }
    return out;
}

// A value in a note: the start of its JSON text.
std::string shown(const json& j) {
    // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
    std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// Reads a kept world record by record: one that does not read is left out, and counted with
// the first reason for the notes.
class RecordReader {
  public:
    // Each record of a section (a list or an object; `key` is "" in a list).
    template <typename Read>
    void each(const json& in, const char* section, Read read) {
        // A section that is absent counts as empty and leaves no note. One of the wrong kind
        // counts as a single skipped record.
        auto at = in.find(section);
        if (at == in.end()) return;
        if (!at->is_array() && !at->is_object()) return skip(section, "not a list");
        // Each item gets an attempt of its own, so one that throws does not stop those after it.
        for (auto item = at->begin(); item != at->end(); ++item)
            attempt(section, [&] { read(at->is_object() ? item.key() : std::string(), *item); });
    }
    template <typename Read>
    void attempt(const std::string& what, Read read) {
        try {
            read();
        } catch (const std::exception& e) {  // a field missing, of another kind or out of range
            std::string why = e.what();
            // The JSON library's messages begin with a bracketed tag, "[json.exception...] "; only
            // the text after it is kept. The messages of NotAWorld have no tag and stay whole.
            skip(what, why.substr(why.find("] ") == std::string::npos ? 0 : why.find("] ") + 2));
        }
    }
    void skip(const std::string& what, const std::string& why) {
        // The first use of a section makes its entry with a count of 0. Only the first reason is
        // stored, so the notes stay short however many records fail.
        auto& [count, first] = skipped_[what];
        if (count++ == 0) first = why;
    }
    void note(std::string line) { notes_.push_back(std::move(line)); }
    std::vector<std::string> notes() const {
        std::vector<std::string> out = notes_;
        // One line per section that lost records, in alphabetical order, after the notes given one
        // by one.
        for (const auto& [what, skipped] : skipped_)
            out.push_back(what + ": " + std::to_string(skipped.first) +
                          " did not read and were left out (the first: " + skipped.second + ")");
        return out;
    }

  private:
    std::map<std::string, std::pair<std::size_t, std::string>> skipped_;
    std::vector<std::string> notes_;
};

// A kept port; one that is none in 1-65535 reads as none, and a free one is taken.
int portOf(const json& in, const char* key, const char* which, RecordReader& reader) {
    auto ports = in.find("ports");
    // Silent when no port was kept; a note is made only for a value that is there and does not
    // fit. The 0 returned stands for "take a free one".
    if (ports == in.end() || !ports->is_object() || !ports->contains(key)) return 0;
    const json& j = ports->at(key);
    // Compared as double, so a whole number of any size is judged without wrapping. The cast to
    // int then holds, as the value is at most 65535.
    if (j.is_number_integer() && j.get<double>() >= 1 && j.get<double>() <= 65535)
        return int(j.get<long long>());
    reader.note(std::string("the kept ") + which + " port " + shown(j) +
                " is no port: a free one is taken");
    return 0;
}

// A kept counter (the next id to give); the fallback when it does not read. The one past the
// largest id says that every id was given.
long long counterOf(const json& in, const char* key, long long fallback, RecordReader& reader) {
    auto next = in.find("next");
    if (next == in.end() || !next->is_object() || !next->contains(key)) return fallback;
    try {
        // kLargestId + 1 is let in because takeId leaves a used-up counter there; refusing it
        // would fall back to ids already given.
        return integer(next->at(key), 1, kLargestId + 1);
    } catch (const NotAWorld& e) {
        reader.note(std::string("the kept next ") + key + " id does not read (" + e.what() +
                    "): the next one free is given");
        return fallback;
    }
}

KeptWorld::User userOf(const json& u) {
    // The values must stand in the order of User's fields. at() throws for a missing field, which
    // costs the whole user; only the birthday may be absent.
    KeptWorld::User user{id(u.at("id")),
                         u.at("name").get<std::string>(),
                         u.at("email").get<std::string>(),
                         u.at("gender").get<std::string>(),
                         u.at("location").get<std::string>(),
                         std::nullopt,
                         u.at("anonymous").get<bool>(),
                         real(u.at("joined")),
                         u.at("facebook_id").get<std::string>()};
    if (u.contains("birthday")) user.birthday = integer(u.at("birthday"), -kLargestId);
    return user;
}

// A photo; a like, comment or place of it that does not read is left out alone.
KeptWorld::Photo photoOf(const json& p, RecordReader& reader) {
    // A failure in these three fields leaves photoOf and drops the whole photo. The likes,
    // comments and place below go through the reader again, which counts them under their own
    // names for all photos together.
    KeptWorld::Photo photo{id(p.at("id")), id(p.at("user")), real(p.at("created_at")), {}, {}};
    reader.each(p, "likes", [&](const std::string&, const json& l) {
        photo.likes.push_back({id(l.at(0)), real(l.at(1))});
    });
    reader.each(p, "comments", [&](const std::string&, const json& c) {
        photo.comments.push_back(
            {id(c.at(0)), id(c.at(1)), c.at(2).get<std::string>(), real(c.at(3))});
    });
    if (p.contains("place"))
        reader.attempt("places", [&] {
            photo.place = std::pair(real(p.at("place").at(0)), real(p.at("place").at(1)));
        });
    return photo;
}

KeptWorld::Notice noticeOf(const json& n) {
    // A notice is an array read by position, in the order toText writes it: type, user, target,
    // photo, time, text, comment. The photo and the comment may be 0, so they are read with
    // integer and not with id.
    return {
        n.at(0).get<std::string>(), id(n.at(1)),     id(n.at(2)), integer(n.at(3)), real(n.at(4)),
        n.at(5).get<std::string>(), integer(n.at(6))};
}

KeptWorld::Follow followOf(const json& f) {
    return {id(f.at(0)), id(f.at(1)), real(f.at(2))};
}

// Parses a kept world into a tree as the JSON reader does, except for its follows, most of a
// grown world: each is read into a list as it is parsed, and no tree holds them.
class WorldParser {
  public:
    // The false makes the tree builder report a syntax error by its return value rather than
    // throw, so sax_parse gives load a plain false.
    WorldParser(json& root, RecordReader& reader, std::vector<KeptWorld::Follow>& follows)
        : tree_(root, false), reader_(reader), follows_(follows) {}

    // Within a follow the null is stored like any other value. It keeps its place in the record,
    // so followOf fails on it and only that follow is lost.
    bool null() {
        return scalar(nullptr, [&] { return tree_.null(); });
    }
    bool boolean(bool v) {
        return scalar(v, [&] { return tree_.boolean(v); });
    }
    bool number_integer(json::number_integer_t v) {
        return scalar(v, [&] { return tree_.number_integer(v); });
    }
    bool number_unsigned(json::number_unsigned_t v) {
        return scalar(v, [&] { return tree_.number_unsigned(v); });
    }
    bool number_float(json::number_float_t v, const json::string_t& text) {
        return scalar(v, [&] { return tree_.number_float(v, text); });
    }
    bool string(json::string_t& v) {
        return scalar(v, [&] { return tree_.string(v); });
    }
    bool binary(json::binary_t& v) {
        return scalar(nullptr, [&] { return tree_.binary(v); });
    }
    bool start_object(std::size_t size) {
        return open(false, [&] { return tree_.start_object(size); });
    }
    bool key(json::string_t& name) {
        if (inFollow()) return true;
        // Remembers the latest key of the root object, by which open recognises the follows list.
        if (depth_ == 1) rootKey_ = name;
        return tree_.key(name);
    }
    bool end_object() {
        return close([&] { return tree_.end_object(); });
    }
    bool start_array(std::size_t size) {
        return open(true, [&] { return tree_.start_array(size); });
    }
    bool end_array() {
        return close([&] { return tree_.end_array(); });
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        return tree_.parse_error(position, token, e);
    }

  private:
    // Within the follows list, where the tree is not told.
    bool inFollows() const { return followsOpen_ && depth_ >= 2; }
    // depth_ counts the open containers: in {"follows":[[1,2,0.5]]} the root is 1, the list 2 and
    // the follow 3, so the numbers arrive at depth 3.
    bool inFollow() const { return followsOpen_ && depth_ >= 3; }

    template <typename Value, typename Tell>
    bool scalar(Value&& value, Tell tell) {
        if (!inFollows()) return tell();
        // A bare value in the list, as in "follows":[7], is no follow and is counted as skipped.
        // Below depth 3 values are ignored, since plain_ already condemns the record.
        if (depth_ == 2)
            reader_.skip("follows", "not a list");
        else if (depth_ == 3)
            record_.push_back(json(std::forward<Value>(value)));
        return true;
    }
    template <typename Tell>
    bool open(bool array, Tell tell) {
        if (inFollows()) {
            // A new follow begins: the one record is emptied and used again, so no tree grows with
            // the list.
            if (depth_ == 2) record_.clear();
            // True only for an array directly in the list. A container opened within a follow
            // turns it false, and nothing turns it back before the next follow, so close rejects
            // the whole record.
            plain_ = depth_ == 2 && array;
            ++depth_;
            return true;
        }
        // Decided before depth_ grows, while the root is the only open container. The tree is
        // still told of the list's start and, from close, of its end, so it holds an empty list in
        // its place.
        followsOpen_ = depth_ == 1 && array && rootKey_ == "follows";
        ++depth_;
        return tell();
    }
    template <typename Tell>
    bool close(Tell tell) {
        if (inFollow()) {
            // A container within the follow has closed; the follow itself ends only when the depth
            // is back at 2.
            if (--depth_ > 2) return true;
            if (plain_)
                reader_.attempt("follows", [&] { follows_.push_back(followOf(record_)); });
            else
                reader_.skip("follows", "not a list of numbers");
            return true;
        }
        // Back at the root, the follows list, if it was open, has ended, and the tree hears of
        // everything again.
        if (--depth_ == 1) followsOpen_ = false;
        return tell();
    }

    nlohmann::detail::json_sax_dom_parser<json> tree_;
    RecordReader& reader_;
    std::vector<KeptWorld::Follow>& follows_;
    int depth_ = 0;  // containers open
    std::string rootKey_;
    bool followsOpen_ = false;
    bool plain_ = false;  // the follow being read holds no list or object
    json record_ = json::array();
};

// to_chars gives the shortest text that reads back as the same double, whatever the locale. The
// longest such text has 24 characters, so the buffer is large enough.
void appendNumber(std::string& out, double value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A long long needs at most 20 characters, sign included.
void appendNumber(std::string& out, long long value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

namespace {

using Link = KeptWorld::Follows::Link;

bool linkBefore(const Link& link, long long other) {
    return link.other < other;
}

// The link to `other` in a list ordered by id, or where it would go.
std::vector<Link>::iterator linkTo(std::vector<Link>& links, long long other) {
    // The result may be the end or a link to someone else, so a caller that looks for a link must
    // still compare the id.
    return std::lower_bound(links.begin(), links.end(), other, linkBefore);
}

// Also removes the list once its last link is gone, so the map holds no owner without links. False
// means there was no such link and nothing changed.
bool eraseLink(std::map<long long, std::vector<Link>>& lists, long long owner, long long other) {
    auto list = lists.find(owner);
    if (list == lists.end()) return false;
    auto at = linkTo(list->second, other);
    if (at == list->second.end() || at->other != other) return false;
    list->second.erase(at);
    if (list->second.empty()) lists.erase(list);
    return true;
}

const std::vector<Link>& linksOf(const std::map<long long, std::vector<Link>>& lists,
                                 long long owner) {
    // One shared empty list lets the function return a reference even for an owner without links.
    static const std::vector<Link> kNone;
    auto at = lists.find(owner);
    return at == lists.end() ? kNone : at->second;
}

}  // namespace

bool KeptWorld::Follows::contains(long long follower, long long followed) const {
    const auto& links = followingOf(follower);
    auto at = std::lower_bound(links.begin(), links.end(), followed, linkBefore);
    return at != links.end() && at->other == followed;
}

// Writes the link into both maps, each at its sorted place, which the binary searches rely on. A
// follow already there keeps its first time and gives false.
bool KeptWorld::Follows::add(long long follower, long long followed, double createdAt) {
    if (contains(follower, followed)) return false;
    auto& out = following_[follower];
    out.insert(linkTo(out, followed), {followed, createdAt});
    auto& in = followers_[followed];
    in.insert(linkTo(in, follower), {follower, createdAt});
    ++size_;
    return true;
}

bool KeptWorld::Follows::remove(long long follower, long long followed) {
    // Both maps hold the same pairs, so the first erase decides whether the follow exists and the
    // second only mirrors it.
    if (!eraseLink(following_, follower, followed)) return false;
    eraseLink(followers_, followed, follower);
    --size_;
    return true;
}

const std::vector<Link>& KeptWorld::Follows::followersOf(long long userId) const {
    return linksOf(followers_, userId);
}

const std::vector<Link>& KeptWorld::Follows::followingOf(long long userId) const {
    return linksOf(following_, userId);
}

// The order is by follower, then by followed, because the map and each list are sorted.
std::vector<KeptWorld::Follow> KeptWorld::Follows::all() const {
    std::vector<Follow> out;
    out.reserve(size_);
    for (const auto& [follower, links] : following_)
        for (const auto& link : links) out.push_back({follower, link.other, link.createdAt});
    return out;
}

// Replaces all follows at once and returns how many were repeats. Sorting first lets both maps be
// built by appending, without a search for each link. For (1, 2) at time 5 and again at time 9,
// the stable sort keeps the first one in front, unique drops the second, and 1 is returned.
std::size_t KeptWorld::Follows::assign(std::vector<Follow> list) {
    followers_.clear();
    following_.clear();
    const std::size_t listed = list.size();
    auto pair = [](const Follow& f) { return std::pair(f.follower, f.followed); };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Follow& a, const Follow& b) { return pair(a) < pair(b); });
    list.erase(std::unique(list.begin(), list.end(),
                           [&](const Follow& a, const Follow& b) { return pair(a) == pair(b); }),
               list.end());
    // In order: each list is the last one made, or a new one at the end.
    auto listOf = [](std::map<long long, std::vector<Link>> & lists, long long owner) -> auto& {
        // Owners arrive in ascending order, so the list wanted is the last one or does not exist
        // yet; the hint at the end makes adding it cheap.
        if (lists.empty() || lists.rbegin()->first != owner)
            return lists.emplace_hint(lists.end(), owner, std::vector<Link>())->second;
        return lists.rbegin()->second;
    };
    for (const auto& f : list) listOf(following_, f.follower).push_back({f.followed, f.createdAt});
    // Sorted again by the followed person for the other map. No pair is left twice, so this sort
    // need not be stable.
    std::sort(list.begin(), list.end(), [](const Follow& a, const Follow& b) {
        return std::pair(a.followed, a.follower) < std::pair(b.followed, b.follower);
    });
    for (const auto& f : list) listOf(followers_, f.followed).push_back({f.follower, f.createdAt});
    size_ = list.size();
    return listed - size_;
}

// A binary search, so the users must be sorted by id. The pointer is into the vector and lasts
// only until the users change.
const KeptWorld::User* KeptWorld::user(long long userId) const {
    auto at = std::lower_bound(users.begin(), users.end(), userId,
                               [](const User& u, long long wanted) { return u.id < wanted; });
    return at != users.end() && at->id == userId ? &*at : nullptr;
}

std::optional<long long> KeptWorld::newUserId() const {
    // Taken from the last user, which has the highest id. Nothing is reserved: two calls without a
    // user added in between give the same id.
    const long long next = users.empty() ? 1 : users.back().id + 1;
    if (next > kLargestId) return std::nullopt;
    return next;
}

namespace {

// Gives the current number and moves the counter on. After kLargestId the counter rests one past
// it, and every later call gives nothing.
std::optional<long long> takeId(long long& next) {
    if (next > kLargestId) return std::nullopt;
    return next++;
}

}  // namespace

std::optional<long long> KeptWorld::newPhotoId() {
    return takeId(nextPhoto);
}

std::optional<long long> KeptWorld::newCommentId() {
    return takeId(nextComment);
}

std::optional<std::string> KeptWorld::newDeviceId() {
    auto number = takeId(nextDevice);
    if (!number) return std::nullopt;
    return "peer-device-" + std::to_string(*number);
}

std::optional<std::string> KeptWorld::newUploadName() {
    std::string name;
    // Passes over names in use or already on disk. save does not write a name in picturesKept
    // again, so a repeated name would leave the older bytes in the file.
    do {
        auto number = takeId(nextUpload);
        if (!number) return std::nullopt;
        name = "upload-" + std::to_string(*number);
    } while (uploads.count(name) || picturesKept.count(name));
    return name;
}

std::string KeptWorld::toText() const {
    // Has no "follows" key, as the list is added to the finished text below. Whatever is written
    // here must match what load and its readers expect.
    json out{{"ports", {{"api", apiPort}, {"pictures", imagesPort}}},
             {"next",
              {{"device", nextDevice},
               {"photo", nextPhoto},
               {"comment", nextComment},
               {"upload", nextUpload}}},
             {"sessions", json::object()},
             {"devices", json::object()},
             {"users", json::array()},
             {"photos", json::array()},
             {"notices", json::array()},
             {"passwords", json::object()},
             {"picture_versions", json::object()},
             {"uploads", json::array()},
             {"uploaded_photos", json::array()}};
    for (const auto& [digest, userId] : sessions) out["sessions"][digest] = userId;
    for (const auto& [key, device] : devicesByIdentifier) out["devices"][key] = device;
    for (const auto& u : users) {
        json user{{"id", u.id},
                  {"name", u.name},
                  {"email", u.email},
                  {"gender", u.gender},
                  {"location", u.location},
                  {"anonymous", u.anonymous},
                  {"joined", u.joined},
                  {"facebook_id", u.facebookId}};
        if (u.birthday) user["birthday"] = *u.birthday;
        out["users"].push_back(user);
    }
    for (const auto& p : photos) {
        json photo{{"id", p.id},
                   {"user", p.userId},
                   {"created_at", p.createdAt},
                   {"likes", json::array()},
                   {"comments", json::array()}};
        for (const auto& l : p.likes) photo["likes"].push_back({l.userId, l.createdAt});
        for (const auto& c : p.comments)
            photo["comments"].push_back({c.id, c.userId, c.text, c.createdAt});
        if (p.place) photo["place"] = {p.place->first, p.place->second};
        out["photos"].push_back(photo);
    }
    for (const auto& n : notices)
        out["notices"].push_back(
            {n.type, n.userId, n.targetId, n.photoId, n.createdAt, n.text, n.commentId});
    // JSON keys are strings, so the user id is written as text; idOfKey turns it back.
    for (const auto& [userId, kept] : passwords) out["passwords"][std::to_string(userId)] = kept;
    for (const auto& [userId, version] : pictureVersions)
        out["picture_versions"][std::to_string(userId)] = version;
    // Only the names go into the text; save writes the bytes to files.
    for (const auto& [name, bytes] : uploads) out["uploads"].push_back(name);
    for (const auto& [photoId, bytes] : uploadedPictures) out["uploaded_photos"].push_back(photoId);
    // Invalid UTF-8 in a name or comment is replaced, so that it cannot make dump throw and stop
    // the whole world from being written.
    std::string text = out.dump(-1, ' ', false, json::error_handler_t::replace);
    // The follows, the largest part of a grown world, are written as they are read: no tree.
    text.pop_back();
    // Follows the removal of the closing brace. The object already has members, so the comma is
    // right. Two follows end the text as "follows":[[1,2,0.5],[1,3,4]]}.
    text += ",\"follows\":[";
    const auto all = follows.all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        text += i ? ",[" : "[";
        appendNumber(text, all[i].follower);
        text += ',';
        appendNumber(text, all[i].followed);
        text += ',';
        appendNumber(text, all[i].createdAt);
        text += ']';
    }
    text += "]}";
    return text;
}

// Returns false, with this world and the notes untouched, when the text does not parse or has no
// list of users. Smaller faults cost only their record.
bool KeptWorld::load(std::string text, std::vector<std::string>* notes) {
    RecordReader reader;
    std::vector<Follow> followList;
    json in;
    WorldParser parser(in, reader, followList);
    if (auto readable = hugeNumbersAsNull(text)) text = std::move(*readable);
    const bool parsed = json::sax_parse(text, &parser);
    std::string().swap(text);  // no longer needed: a grown world's text is large
    if (!parsed || !in.is_object() || !in.contains("users") || !in["users"].is_array())
        return false;
    // Everything is read into a separate world, which replaces this one at the end. The folder and
    // the picture setting are not part of the text and are carried over.
    KeptWorld kept;
    kept.stateFolder = stateFolder;
    kept.keepsPictures = keepsPictures;
    kept.apiPort = portOf(in, "api", "API", reader);
    kept.imagesPort = portOf(in, "pictures", "pictures", reader);
    kept.nextDevice = counterOf(in, "device", 1, reader);
    kept.nextPhoto = counterOf(in, "photo", 200, reader);
    kept.nextComment = counterOf(in, "comment", 900, reader);
    kept.nextUpload = counterOf(in, "upload", 1, reader);
    reader.each(in, "sessions", [&](const std::string& digest, const json& userId) {
        // The right side is evaluated first, so an id that throws leaves no half-made entry in the
        // map. The other maps are filled in the same way.
        kept.sessions[digest] = id(userId);
    });
    reader.each(in, "devices", [&](const std::string& key, const json& device) {
        kept.devicesByIdentifier[key] = device.get<std::string>();
    });
    reader.each(in, "users",
                [&](const std::string&, const json& u) { kept.users.push_back(userOf(u)); });
    reader.each(in, "photos", [&](const std::string&, const json& p) {
        kept.photos.push_back(photoOf(p, reader));
    });
    reader.each(in, "notices",
                [&](const std::string&, const json& n) { kept.notices.push_back(noticeOf(n)); });
    reader.each(in, "passwords", [&](const std::string& key, const json& value) {
        kept.passwords[idOfKey(key)] = value.get<std::string>();
    });
    reader.each(in, "picture_versions", [&](const std::string& key, const json& value) {
        kept.pictureVersions[idOfKey(key)] = int(integer(value, 0, kLargestPictureVersion));
    });
    // Without this the entries are still checked and the upload counter still moves, but no file
    // is opened.
    const bool readPictures = !stateFolder.empty() && keepsPictures;
    reader.each(in, "uploads", [&](const std::string&, const json& entry) {
        const std::string name = uploadName(entry);
        // Done before the file is looked for, so the name of an upload whose file is gone is not
        // given again.
        kept.nextUpload = std::max(kept.nextUpload, numberAfter("upload-", name) + 1);
        if (!readPictures) return;
        if (std::string bytes = bytesOf(kept.picturePath(name)); !bytes.empty())
            kept.uploads[name] = bytes;
    });
    reader.each(in, "uploaded_photos", [&](const std::string&, const json& entry) {
        const long long photoId = id(entry);
        if (!readPictures) return;
        // The same name that save gives to a photo's picture.
        const std::string path = kept.picturePath("photo-" + std::to_string(photoId));
        if (std::string bytes = bytesOf(path); !bytes.empty())
            kept.uploadedPictures[photoId] = bytes;
    });
    in = json();
    // Needs every section read, since entries are checked against the users and photos. It runs
    // before the merge so that an entry dropped here is not also counted as a repeat, and before
    // the follow list is moved away.
    if (std::size_t dropped = kept.dropDangling(followList))
        reader.note(std::to_string(dropped) +
                    " entries named someone or something not in the world: left out");
    if (std::size_t merged = kept.mergeRepeated() + kept.follows.assign(std::move(followList)))
        reader.note(std::to_string(merged) + " entries listed again: merged into their first");
    // Covers a counter that was missing or too low: with photo 250 kept and the counter at 200,
    // the next photo gets 251.
    kept.moveCountersPastIdsInUse();
    // These bytes have just come from their files, so save need not write them again.
    for (const auto& [name, bytes] : kept.uploads) kept.picturesKept.insert(name);
    for (const auto& [photoId, bytes] : kept.uploadedPictures)
        kept.picturesKept.insert("photo-" + std::to_string(photoId));
    *this = std::move(kept);
    if (notes) {
        auto said = reader.notes();
        notes->insert(notes->end(), said.begin(), said.end());
    }
    return true;
}

// Leaves out what names a person or a photo the world does not hold (the first of two with one
// id counts). How many entries went.
std::size_t KeptWorld::dropDangling(std::vector<Follow>& followList) {
    // Stable, so that of two users with one id the first listed stays in front and is the one
    // unique keeps. It must come before nobody is used, whose search needs this order.
    std::stable_sort(users.begin(), users.end(),
                     [](const User& a, const User& b) { return a.id < b.id; });
    const std::size_t listed = users.size();
    users.erase(std::unique(users.begin(), users.end(),
                            [](const User& a, const User& b) { return a.id == b.id; }),
                users.end());
    std::size_t dropped = listed - users.size();
    std::set<long long> pictures;
    auto nobody = [&](long long userId) { return user(userId) == nullptr; };
    // A repeated id fails to insert and its photo goes. The owner is tested first, so a photo of
    // an unknown person does not claim its id, and a later photo with that id can still stay.
    // Afterwards the set holds just the ids of the photos kept.
    dropped += std::erase_if(
        photos, [&](const Photo& p) { return nobody(p.userId) || !pictures.insert(p.id).second; });
    for (auto& p : photos) {
        dropped += std::erase_if(p.likes, [&](const Like& l) { return nobody(l.userId); });
        dropped += std::erase_if(p.comments, [&](const Comment& c) { return nobody(c.userId); });
    }
    dropped += std::erase_if(
        followList, [&](const Follow& f) { return nobody(f.follower) || nobody(f.followed); });
    // Both people must exist; the photo is checked only when there is one, as 0 stands for none.
    dropped += std::erase_if(notices, [&](const Notice& n) {
        return nobody(n.userId) || nobody(n.targetId) ||
               (n.photoId != 0 && pictures.count(n.photoId) == 0);
    });
    dropped += std::erase_if(sessions, [&](const auto& s) { return nobody(s.second); });
    dropped += std::erase_if(passwords, [&](const auto& p) { return nobody(p.first); });
    dropped += std::erase_if(pictureVersions, [&](const auto& v) { return nobody(v.first); });
    dropped += std::erase_if(uploadedPictures,
                             [&](const auto& u) { return pictures.count(u.first) == 0; });
    return dropped;
}

// A like given twice by one person, or a comment id listed twice, is kept once: the first.
std::size_t KeptWorld::mergeRepeated() {
    std::size_t merged = 0;
    // Comment ids are unique across all photos, so this set spans the loop; likers are unique only
    // within one photo and start afresh for each.
    std::set<long long> commentIds;
    for (auto& p : photos) {
        std::set<long long> likers;
        merged +=
            std::erase_if(p.likes, [&](const Like& l) { return !likers.insert(l.userId).second; });
        merged += std::erase_if(p.comments,
                                [&](const Comment& c) { return !commentIds.insert(c.id).second; });
    }
    return merged;
}

// The counters past every id in use: an id is never given twice.
void KeptWorld::moveCountersPastIdsInUse() {
    for (const auto& p : photos) {
        // At most kLargestId + 1, which takeId reads as used up.
        nextPhoto = std::max(nextPhoto, p.id + 1);
        for (const auto& c : p.comments) nextComment = std::max(nextComment, c.id + 1);
    }
    for (const auto& [key, device] : devicesByIdentifier)
        nextDevice = std::max(nextDevice, numberAfter("peer-device-", device) + 1);
}

std::string KeptWorld::picturePath(const std::string& name) const {
    return stateFolder + "/pictures/" + name;
}

// Each file is replaced whole, so a kill at any moment leaves the last world or this one.
void KeptWorld::save() {
    // An empty folder means the world lives in memory only.
    if (stateFolder.empty()) return;
    auto keep = [&](const std::string& name, const std::string& bytes) {
        // A picture is written once per name. One that fails is not marked as kept, so the next
        // save tries it again.
        if (!keepsPictures || picturesKept.count(name)) return;
        if (base::writeFileAtomically(picturePath(name), bytes).ok())
            picturesKept.insert(name);
        else
            std::fprintf(stderr, "social peer: cannot keep the picture %s\n", name.c_str());
    };
    // The pictures go first, so the world file does not name one before its write was tried.
    for (const auto& [name, bytes] : uploads) keep(name, bytes);
    for (const auto& [photoId, bytes] : uploadedPictures)
        keep("photo-" + std::to_string(photoId), bytes);
    // A failure is only reported; the world in memory stays as it is, and a later save writes it
    // whole.
    if (!base::writeFileAtomically(stateFolder + "/world.json", toText()).ok())
        std::fprintf(stderr, "social peer: cannot keep the world in %s\n", stateFolder.c_str());
}

}  // namespace peers
