/*
 * Plays the servers of a small social network inside one process: sign-in, social and ads hosts on
 * one HTTPS port, pictures on an HTTP port, and two trap servers that stand for a host elsewhere.
 * An API request passes the gate that can hold it, then the scripted replies, and only then
 * reaches the world, which is read and changed under one mutex and written to the state folder
 * after a request that is no GET. At start the world is loaded or seeded before the servers open,
 * because they ask for the ports it kept, and it is saved again once the real ports are known.
 * Scripts and the gate have locks of their own, so a held request does not block the others.
 */
#include "social/SocialPeer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "social/KeptWorld.h"
#include "toolkit/Glob.h"

namespace peers {

namespace {

using nlohmann::json;

// Cut off before gate and script patterns are compared, so those patterns name "user/login" and
// not "/api/v2/user/login".
constexpr const char* kApiPrefix = "/api/v2/";
// The answer to a request that would make something new once every id was given.
constexpr int kNoMoreIds = 14;

// Success is status 0 inside the JSON, with the answer under "payload"; status(0) gives the same
// success without a payload.
PeerReply ok(json payload) {
    return PeerReply::json(json{{"status", 0}, {"payload", std::move(payload)}}.dump());
}

// The code goes into the JSON body as "status", and an empty message leaves the "message" key out
// altogether.
PeerReply status(int code, const std::string& message = {}) {
    json body{{"status", code}};
    if (!message.empty()) body["message"] = message;
    return PeerReply::json(body.dump());
}

// The three API hosts share one port, so the Host header alone tells them apart. The port is cut
// off: "a.test:8443" gives "a.test", and a header without a colon is kept whole, since substr
// takes npos as "to the end".
std::string hostOf(const PeerRequest& r) {
    std::string host = r.header("host");
    return host.substr(0, host.find(':'));
}

// Empty pieces are kept: "user/5/info" gives three segments, "user/" gives "user" and an empty
// one, and an empty path gives one empty segment. So seg[0] exists for whatever path comes in,
// while seg[1] and later need a size check first.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // "<=" and not "<": a path that ends in a slash leaves start equal to the size, and that last,
    // empty segment still has to be added. After the final piece start is size + 1, which ends the
    // loop.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Digits only, without sign or spaces; leading zeros are accepted, so "007" is 7. Fifteen digits
// is the length of kLargestId, and it also keeps std::stoll from throwing for a number out of
// range.
std::optional<long long> number(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoll(text);
}

// Whole years from a moment (seconds since 1970, UTC) to now.
int yearsSince(long long seconds) {
    // gmtime_r fills a struct of the caller's own; plain gmtime shares one buffer between threads,
    // and several requests may be answered at once.
    auto day = [](std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        return tm;
    };
    std::tm born = day(std::time_t(seconds));
    std::tm now = day(std::time(nullptr));
    int years = now.tm_year - born.tm_year;
    // A year counts only from the birthday on. Born 12 May 1990 and asked on 11 May 2020: 120 - 90
    // = 30, the month is the same and 11 < 12, so the age is 29; a day later it is 30.
    if (now.tm_mon < born.tm_mon || (now.tm_mon == born.tm_mon && now.tm_mday < born.tm_mday))
        --years;
    return years;
}

// A "birthday" of a form: a number or a numeric text; none when absent, unreadable or beyond
// what the kept world reads back (fifteen digits).
std::optional<long long> birthdayOf(const json& body) {
    auto at = body.find("birthday");
    if (at == body.end()) return std::nullopt;
    if (at->is_number()) {
        // The range is checked on the double before anything becomes a long long, because
        // converting a floating value that does not fit is undefined behaviour.
        const double seconds = at->get<double>();
        if (std::abs(seconds) > double(KeptWorld::kLargestId)) return std::nullopt;
        // A fraction is cut toward zero (12.9 becomes 12). A JSON integer is read as an integer,
        // without the way through double.
        return at->is_number_float() ? (long long)seconds : at->get<long long>();
    }
    if (!at->is_string()) return std::nullopt;
    const std::string text = at->get<std::string>();
    // number() takes no sign, so the minus is removed first and put back at the end. Births before
    // 1970 need it: "-86400" is 31 December 1969. A lone "-" leaves empty text and so gives none.
    bool negative = !text.empty() && text[0] == '-';
    auto digits = number(negative ? text.substr(1) : text);
    if (!digits) return std::nullopt;
    return negative ? -*digits : *digits;
}

// The whole text must be the number: strtod stops at the first character it cannot use, so "38.7x"
// leaves end short of the text's end and gives none. strtod also accepts "inf" and "nan" and turns
// "1e999" into infinity, which is why the value must be finite too.
std::optional<double> readDouble(const std::string& text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Each byte becomes two hex digits, so 16 bytes give 32 characters.
std::string randomHex(std::size_t bytes) {
    std::vector<std::uint8_t> random(bytes);
    if (!base::randomBytes(random)) std::abort();  // no secure generator: nothing is safe
    return base::text::hexEncode(random);
}

// What the world keeps of a secret (a session key, a password with its salt): its digest.
std::string digestOf(const std::string& text) {
    return base::text::hexEncode(base::sha256(text));
}

// The value runs from behind "name=" to the next ';' or the end of the header. With "k=s12; b=2"
// and name "k", the key starts at 0, the ';' is at 5 and the length is 5 - 0 - 2 = 3: "s12". No
// such cookie gives empty text, which sessionUser() takes as nobody signed in.
std::string cookieValue(const PeerRequest& r, const std::string& name) {
    std::string header = r.header("cookie");
    std::string key = name + "=";
    auto at = header.find(key);
    if (at == std::string::npos) return {};
    auto end = header.find(';', at);
    return header.substr(at + key.size(),
                         end == std::string::npos ? std::string::npos : end - at - key.size());
}

}  // namespace

// Adds to the kept state what lasts for one run only: Facebook tokens and friends, the ads and
// their content. Its methods take no lock themselves; once the servers run, the caller must hold
// `mutex` for the whole time it uses them or a pointer they returned.
struct SocialPeer::World : KeptWorld {
    std::mutex mutex;
    // Facebook access tokens the peer accepts, and the user each signs in.
    std::map<std::string, long long> facebookTokens{{kFacebookToken, 2}};
    // Each user's Facebook friends who are on the network.
    std::map<long long, std::vector<long long>> facebookFriends{{2, {1, 4, 7}}};

    // A user without an entry still has the seed password, so seeded users can sign in before they
    // have ever changed it. Otherwise the salt is the part before the colon, and the whole
    // "salt:digest" text is built again from the given password and compared.
    bool passwordMatches(long long id, const std::string& password) const {
        auto at = passwords.find(id);
        if (at == passwords.end()) return password == kSeedPassword;
        const std::string salt = at->second.substr(0, at->second.find(':'));
        return at->second == salt + ":" + digestOf(salt + password);
    }
    void setPassword(long long id, const std::string& password) {
        // A new salt at each change: two users with the same password, or one who sets the same
        // password twice, get different digests. The salt is hex and so can never contain the
        // colon that ends it.
        const std::string salt = randomHex(16);
        passwords[id] = salt + ":" + digestOf(salt + password);
    }
    // A new session for a user: its cookie value, which the world keeps only as a digest.
    std::string newSession(long long id) {
        // The value is "s" and 32 hex digits, and the plain text goes to the caller alone, for the
        // cookie. Signing in again adds a session and leaves the user's earlier ones valid.
        std::string token = std::string("s").append(randomHex(16));
        sessions[digestOf(token)] = id;
        return token;
    }
    // The signed-in user, or 0 (also for a session of someone no longer in the world).
    long long sessionUser(const std::string& token) const {
        // Without a cookie there is nothing to look up. The sessions are keyed by digest, so the
        // token is digested before the search.
        if (token.empty()) return 0;
        auto at = sessions.find(digestOf(token));
        return at == sessions.end() || !user(at->second) ? 0 : at->second;
    }
    // The ads server.
    long long marketplaceId = 1;
    long long marketplaceVersion = 1;
    // Arrays of objects that are sent as they were set. answerAds() finds a single offer or
    // message by its "id".
    json offers = json::array();
    json messages = json::array();
    std::map<std::string, std::pair<std::string, std::string>> content;  // name -> body, type

    // Seconds since 1970 now; the seeded world is dated back from the moment the peer starts.
    std::function<double()> now;

    // Times are counted back from one reading of the clock, so their distances are the same in
    // every run. The fixed ids stay below the counters for new ones: photos end at 148 and
    // comments at 808, while the counters begin at 200 and 900. The notices at the end name photos
    // and comments made above them, so a change of those ids must be made in both places.
    void seed() {
        const double t = now();
        users = {{1, "Ann Lee", "ann@halvio.test", "F", "Lisbon", 642470400},  // 1990-05-12
                 {2, "Bo Park", "bo@halvio.test", "M", "Berlin", 497059200},   // 1985-10-02
                 {3, "Cy Moreau", "cy@halvio.test", "M", "Lyon", std::nullopt, true},
                 {4, "Dana Cruz", "dana@halvio.test", "F", "Porto", 757382400},  // 1994-01-01
                 {5, "Eli Novak", "eli@halvio.test", "M", "Prague", std::nullopt},
                 {6, "Fay Okafor", "fay@halvio.test", "F", "Lagos", std::nullopt},
                 {7, "Gus Lind", "gus@halvio.test", "M", "Oslo", std::nullopt},
                 {8, "Hana Sato", "hana@halvio.test", "F", "Osaka", std::nullopt}};
        // Newer accounts joined later: Hana is the newest.
        for (auto& u : users) {
            // User 1 joined 380 days ago and user 8 240 days ago. The followers below joined 491
            // to 457 days ago, so among the seeded users these eight are the newest, and
            // "feed/new_people" begins with the photos of user 8.
            u.joined = t - 400 * 86400.0 + u.id * 20 * 86400.0;
            u.facebookId = "fb-" + std::to_string(1000 + u.id);
        }
        // Eli's 35 followers, people without photos (users 9 to 43).
        static const char* const kFollowers[] = {
            "Ida Moss",    "Jon Hale",  "Kim Berg",  "Leo Vance", "Mia Stone", "Ned Ford",
            "Ola Quist",   "Pat Reyes", "Quin Hart", "Rae Lowe",  "Sam Pike",  "Tia Brook",
            "Uma Frey",    "Vic Dale",  "Wes Crane", "Xia Lund",  "Yan Roth",  "Zoe Marsh",
            "Abe Nolan",   "Bea Shaw",  "Cal Burke", "Dot Wren",  "Eve Sloan", "Fox Baird",
            "Gwen Hollis", "Hal Ortiz", "Iris Kemp", "Jay Webb",  "Kay Doyle", "Lou Grant",
            "Meg Ashby",   "Nat Pryce", "Ona Field", "Pip Lowry", "Rex Dunn"};
        long long id = 9;
        std::vector<Follow> seededFollows;
        for (const char* name : kFollowers) {
            std::string first = std::string(name).substr(0, std::string(name).find(' '));
            std::transform(first.begin(), first.end(), first.begin(), ::tolower);
            User u{id, name, first + "@halvio.test", id % 2 ? "F" : "M", "", std::nullopt};
            u.joined = t - 500 * 86400.0 + id * 86400.0;
            users.push_back(u);
            seededFollows.push_back({id, 5, t - 40000 + double(id)});
            ++id;
        }

        // The lines below reach photo 102 as photos[1], so the order of these four matters.
        photos = {
            {101,
             1,
             t - 3600,
             {{2, t - 3000}, {3, t - 3000}},
             {{801, 2, "Strong finish!", t - 2900}}},
            {102, 2, t - 7200, {{1, t - 7000}}, {{802, 1, "Seven minutes well spent", t - 6900}}},
            {103, 3, t - 10800, {}, {}},
            {104, 1, t - 86400, {{3, t - 80000}}, {}},
        };
        // Photo 102 has 12 likes and 7 comments: more than a page shows of either.
        for (long long liker : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
            photos[1].likes.push_back({liker, t - 6800 + double(liker)});
        const char* const kComments[] = {"Great form",     "What a view!",    "Same time tomorrow?",
                                         "Love this spot", "Legs still sore", "Nice one, Bo"};
        // Comments 803 to 808 come from users 3 to 8, 100 seconds apart. With 802 that makes
        // seven, and 803 is the one a notice below refers to.
        for (int i = 0; i < 6; ++i)
            photos[1].comments.push_back({803 + i, 3 + i, kComments[i], t - 6500 + 100.0 * i});
        // 44 older photos (105 to 148): Dana 14, Eli 8, Fay 8, Gus 7, Hana 7, taken in turn.
        std::map<long long, int> left{{4, 14}, {5, 8}, {6, 8}, {7, 7}, {8, 7}};
        long long photoId = 105;
        // Each round of the inner loop gives one photo to each owner who has some left: 105 to
        // user 4, 106 to user 5, and so on to 109, then 110 to user 4 again. Once the others have
        // none left, user 4 takes 143 to 148. The counts must add up to at least the 44 ids; with
        // fewer, photoId would stop growing and this loop would never end.
        while (photoId <= 148) {
            for (auto& [owner, count] : left) {
                if (count == 0 || photoId > 148) continue;
                --count;
                // One photo every 90 minutes, going back from a day ago: 105 is 86400 + 5400
                // seconds old and 148 is 86400 + 44 * 5400 = 324000 seconds old, which is 3.75
                // days. All are older than the four photos above.
                Photo p{photoId, owner, t - 86400 - 5400.0 * double(photoId - 104), {}, {}};
                // Between 0 and 8 likes, in a fixed pattern: for 105, 735 % 9 = 6, so users 9 to
                // 14 like it a minute apart. The likers never go past user 16, who exists, and
                // stay below the ten that a list shows.
                for (int k = 0; k < int(photoId * 7 % 9); ++k)
                    p.likes.push_back({9 + k, p.createdAt + 60.0 * (k + 1)});
                photos.push_back(p);
                ++photoId;
            }
        }
        // Every photo was taken at its author's home town, a little apart.
        const std::map<long long, std::pair<double, double>> towns{
            {1, {38.7223, -9.1393}}, {2, {52.52, 13.405}},    {3, {45.764, 4.8357}},
            {4, {41.1579, -8.6291}}, {5, {50.0755, 14.4378}}, {6, {6.5244, 3.3792}},
            {7, {59.9139, 10.7522}}, {8, {34.6937, 135.5023}}};
        for (auto& p : photos) {
            // at() throws for an author without a town, so whoever is given a seeded photo needs
            // an entry in the map above.
            auto [lat, lng] = towns.at(p.userId);
            // Photo 105 is moved by 5 thousandths of a degree in latitude and 0 in longitude. As
            // 10 and 7 share no factor, the pair of remainders repeats only after 70 ids, so no
            // two of the 48 photos get the same shift.
            p.place = std::pair(lat + 0.001 * double(p.id % 10), lng + 0.001 * double(p.id % 7));
        }

        seededFollows.insert(seededFollows.end(), {{2, 1, t - 90000},
                                                   {3, 1, t - 90000},
                                                   {1, 2, t - 50000},
                                                   {1, 4, t - 45000},
                                                   {1, 6, t - 44000}});
        follows.assign(std::move(seededFollows));
        // In each row the first id is the person who acted and the second the one who is told. A
        // photo id of 0 means no photo: no photo has that id, so the notification is sent without
        // an "object".
        notices = {
            {"like", 2, 1, 101, t - 3000},
            {"like", 3, 1, 101, t - 3000},
            {"comment", 2, 1, 101, t - 2900, "", 801},
            {"follow", 3, 1, 0, t - 90000},
            {"fb_friend", 2, 1, 0, t - 2000},
            {"top", 1, 1, 101, t - 1000, "You got 3 place in Female photo top (120 by gender)"},
            {"challenge", 4, 1, 0, t - 500, "Dana invited you to the 7-day plank challenge"},
            {"like", 1, 2, 102, t - 7000},
            {"like", 4, 2, 102, t - 6796},
            {"comment", 3, 2, 102, t - 6500, "", 803},
            {"follow", 1, 2, 0, t - 50000}};
    }

    bool isFollowing(long long follower, long long followed) const {
        return follows.contains(follower, followed);
    }

    // A user's full info for a viewer: with "is_follow" when someone else is signed in.
    json userInfoJson(long long id, long long viewer) const {
        json j = userJson(id, true);
        if (viewer && viewer != id) j["is_follow"] = isFollowing(viewer, id);
        return j;
    }

    // A row of a people list: the listed user with whether the viewer follows them.
    json personRow(long long id, long long viewer) const {
        json row{{"user", userJson(id, false)}};
        if (viewer && viewer != id) row["is_follow"] = isFollowing(viewer, id);
        return row;
    }

    // An unknown id gives an empty object and not an error, so a list that mentions a missing user
    // can still be sent. The short form has id, name and picture; `full` adds the counts and the
    // profile. The email is never included: the requests that answer with the user's own account
    // add it themselves.
    json userJson(long long id, bool full) const {
        const User* u = user(id);
        if (!u) return json::object();
        std::string images = "http://127.0.0.1:" + std::to_string(imagesPort) + "/images/";
        std::string picture = images + "user_" + std::to_string(u->id) + ".jpg";
        // A replaced picture is looked for before the `anonymous` flag, because an upload only
        // raises the version and leaves the flag set. User 3 after one upload gets
        // "user_3_v1.jpg". The address changes with each version, so a client that caches pictures
        // by address fetches the new one.
        if (auto at = pictureVersions.find(id); at != pictureVersions.end())
            picture = images + "user_" + std::to_string(u->id) + "_v" + std::to_string(at->second) +
                      ".jpg";
        else if (u->anonymous)
            picture = images + "anonymous.jpg";
        json j{{"id", u->id}, {"name", u->name}, {"picture_url", picture}};
        if (!full) return j;
        // Counted from the photos at each request; no total is stored that adding or removing a
        // photo would have to correct.
        long long photoCount = std::count_if(photos.begin(), photos.end(),
                                             [&](const Photo& p) { return p.userId == id; });
        j["object_counts"] = {{"photo", photoCount}};
        j["follower_count"] = follows.followersOf(id).size();
        j["following_count"] = follows.followingOf(id).size();
        j["gender"] = u->gender;
        j["location"] = u->location;
        // The age is worked out when asked for and so moves on with the date. Without a birthday
        // both keys are left out.
        if (u->birthday) {
            j["birthday"] = *u->birthday;
            j["age"] = yearsSince(*u->birthday);
        }
        return j;
    }

    // A photo as lists send it: the newest 10 likers and 5 comments, saying when more exist;
    // `allComments` sends every comment (the photo's comments request).
    json photoJson(const Photo& p, long long viewer, bool allComments = false) const {
        constexpr std::size_t kLikersShown = 10, kCommentsShown = 5;
        std::string base = "http://127.0.0.1:" + std::to_string(imagesPort) + "/images/photo_" +
                           std::to_string(p.id);
        json likers = json::array();
        bool liked = false;
        // New likes are added at the end, so the newest are the last ones. With 12 likes the first
        // one shown is at index 2, and ten are sent.
        std::size_t firstLiker = p.likes.size() > kLikersShown ? p.likes.size() - kLikersShown : 0;
        // Goes through all likes and not just those shown, because the viewer's own may be among
        // the older ones and "has_liked" must still be true.
        for (std::size_t i = 0; i < p.likes.size(); ++i) {
            const auto& l = p.likes[i];
            if (i >= firstLiker)
                likers.push_back(
                    {{"created_at", l.createdAt}, {"user", userJson(l.userId, false)}});
            liked = liked || l.userId == viewer;
        }
        json comments = json::array();
        // With 7 comments the list starts at index 2 and "has_more_comments" is true. With
        // `allComments` it starts at 0, so nothing is said to be missing.
        std::size_t firstComment = !allComments && p.comments.size() > kCommentsShown
                                       ? p.comments.size() - kCommentsShown
                                       : 0;
        for (std::size_t i = firstComment; i < p.comments.size(); ++i)
            comments.push_back(commentJson(p.comments[i]));
        // "from_id" is the photo's id as text: the cursor a client sends back, which page()
        // compares as text. The two counts cover every like and comment, not only those sent here.
        json j = {
            {"id", p.id},
            {"from_id", std::to_string(p.id)},
            // Gus posts from another app of the maker; everyone else from corvana.
            {"bundle_id", p.userId == 7 ? "com.other.app" : "com.nevoria.corvana"},
            {"created_at", p.createdAt},
            {"user", userJson(p.userId, false)},
            {"files",
             json::array({{{"url", base + "_s.jpg"}, {"type", 1}, {"width", 150}, {"height", 150}},
                          {{"url", base + ".jpg"}, {"type", 3}, {"width", 640}, {"height", 640}}})},
            {"like_count", p.likes.size()},
            {"has_more_likes", firstLiker > 0},
            {"has_liked", liked},
            {"likers", likers},
            {"comment_count", p.comments.size()},
            {"has_more_comments", firstComment > 0},
            {"comments", comments}};
        if (p.place) {
            j["lat"] = p.place->first;
            j["lng"] = p.place->second;
        }
        return j;
    }

    json commentJson(const Comment& c) const {
        return {{"id", c.id},
                {"text", c.text},
                {"created_at", c.createdAt},
                {"user", userJson(c.userId, false)}};
    }

    // The photos in their order, narrowed to an author's "gender" when one is asked for; "from_id"
    // continues after the photo with that cursor, "count" (when a positive number) cuts the page.
    json page(long long viewer, std::vector<const Photo*> list, const PeerRequest& r) const {
        if (std::string gender = r.param("gender"); !gender.empty()) {
            // The filter runs before the cursor and the count are applied, so a page is full of
            // matching photos. A cursor is looked up in the narrowed list, so a client has to keep
            // the same "gender" from page to page.
            std::erase_if(list, [&](const Photo* p) {
                const User* u = user(p->userId);
                return !u || u->gender != gender;
            });
        }
        std::size_t start = 0;
        if (std::string from = r.param("from_id"); !from.empty()) {
            // A cursor that is not in the list leaves start at the end: the answer is an empty
            // page with no more objects, and not the first page once more, which would make a
            // client loop.
            start = list.size();
            for (std::size_t i = 0; i < list.size(); ++i)
                if (std::to_string(list[i]->id) == from) start = i + 1;
        }
        std::size_t end = list.size();
        // With 4 photos, a cursor on the second and a count of 1, start is 2 and end is 3, so one
        // photo is sent and "has_more_objects" is true. number() allows fifteen digits at most, so
        // the sum cannot overflow. A count that is 0, missing or unreadable sends the rest of the
        // list.
        if (auto count = number(r.param("count")); count && *count > 0)
            end = std::min(end, start + std::size_t(*count));
        json objects = json::array();
        for (std::size_t i = start; i < end; ++i) objects.push_back(photoJson(*list[i], viewer));
        return {{"has_more_objects", end < list.size()}, {"objects", objects}};
    }

    // Newest first, those that pass the filter.
    template <typename Keep>
    std::vector<const Photo*> newest(Keep keep) const {
        // The pointers lead into `photos` and hold only until a photo is added or removed, so the
        // list must be used up under the same hold of the lock.
        std::vector<const Photo*> list;
        for (const auto& p : photos)
            if (keep(p)) list.push_back(&p);
        std::stable_sort(list.begin(), list.end(), [](const Photo* a, const Photo* b) {
            return a->createdAt > b->createdAt;
        });
        return list;
    }

    // The photos of a feed in its order; none for a nearby feed asked without "lat" and "lng".
    std::vector<const Photo*> feed(const std::string& path, long long viewer,
                                   const PeerRequest& r) const {
        // Every feed starts from newest first. The sorts below are stable, so photos that are
        // equal in likes, joining time or distance stay newest first, and a feed name not handled
        // below gets this order as it is.
        auto all = newest([](const Photo&) { return true; });
        if (path == "user/feed")
            return newest([&](const Photo& p) {
                return p.userId == viewer || isFollowing(viewer, p.userId);
            });
        if (path == "feed/top_week") {
            std::stable_sort(all.begin(), all.end(), [](const Photo* a, const Photo* b) {
                return a->likes.size() > b->likes.size();
            });
        } else if (path == "feed/new_people") {
            std::stable_sort(all.begin(), all.end(), [&](const Photo* a, const Photo* b) {
                return joinedOf(a->userId) > joinedOf(b->userId);
            });
        } else if (path == "feed/random") {
            std::shuffle(all.begin(), all.end(), std::mt19937(std::random_device{}()));
        } else if (path == "feed/nearby") {
            auto lat = readDouble(r.param("lat")), lng = readDouble(r.param("lng"));
            if (!lat || !lng) return {};
            // Must come before the sort: distance() reads the place without checking that there is
            // one.
            std::erase_if(all, [](const Photo* p) { return !p->place; });
            // A distance in degrees on a flat map, used only to put the photos in order and never
            // sent: 0.003 in latitude and 0.004 in longitude give 0.005.
            auto distance = [&](const Photo* p) {
                return std::hypot(p->place->first - *lat, p->place->second - *lng);
            };
            std::stable_sort(all.begin(), all.end(), [&](const Photo* a, const Photo* b) {
                return distance(a) < distance(b);
            });
        }
        return all;
    }

    // An author who is not in the world counts as having joined at 0 and so sorts last among the
    // new people.
    double joinedOf(long long id) const {
        const User* u = user(id);
        return u ? u->joined : 0;
    }

    // The pointer leads into the vector: adding or erasing a photo makes it invalid, so it must
    // not be used after either.
    Photo* photo(long long id) {
        for (auto& p : photos)
            if (p.id == id) return &p;
        return nullptr;
    }
};

namespace {

PeerReply pictureFile(const std::string& name) {
    std::ifstream in(std::string(CORVANA_SOCIAL_PICTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened leaves the stream in a failed state, which becomes a 404 and
    // not an empty picture.
    if (!in) return PeerReply::text("no such picture", 404);
    PeerReply reply;
    reply.body = bytes.str();
    reply.contentType = name.ends_with(".png") ? "image/png" : "image/jpeg";
    return reply;
}

// A real picture of the size the path names, picked by the number in it: photos at 640 and
// (with "_s") 150 points, avatars ("user_...") at 150, the placeholder, app icons
// ("icon_<bundle id>.png": corvana's own or another app's) and the feed's banner ("banner...").
PeerReply picture(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    if (name == "anonymous.jpg") return pictureFile(name);
    if (name.rfind("banner", 0) == 0) return pictureFile("banner.jpg");
    if (name.rfind("icon_", 0) == 0)
        return pictureFile(name == "icon_com.nevoria.corvana.png" ? "icon_corvana.png"
                                                                  : "icon_other.png");
    long long id = 0;
    for (char c : name) {
        // Stops at the underscore behind the number, so the version does not become part of it:
        // "user_2_v1.jpg" gives 2 and not 21. The first underscore is passed because id is still 0
        // there.
        if (c == '_' && id > 0 && name.rfind("user_", 0) == 0) break;  // "user_2_v1.jpg"
        // The remainder keeps a long row of digits from overflowing. It does not change which
        // picture is picked, because 1000000 is a multiple of 8.
        if (c >= '0' && c <= '9') id = (id * 10 + (c - '0')) % 1000000;
    }
    // There are eight pictures of each kind, numbered from 1. For "photo_105_s.jpg", 105 % 8 + 1 =
    // 2, so "photo_2_150.jpg" is sent, the same one each time.
    std::string n = std::to_string(id % 8 + 1);
    if (name.rfind("user_", 0) == 0) return pictureFile("avatar_" + n + ".jpg");
    return pictureFile("photo_" + n + (name.find("_s.") != std::string::npos ? "_150" : "_640") +
                       ".jpg");
}

}  // namespace

std::unique_ptr<SocialPeer> SocialPeer::start(std::shared_ptr<TestCertificateAuthority> ca,
                                              std::function<double()> now,
                                              const std::string& stateFolder) {
    // Gives null when the state folder cannot be locked or one of the four servers does not start.
    // The peer is owned from this line on, so its destructor then stops and closes whatever was
    // already open.
    std::unique_ptr<SocialPeer> peer(new SocialPeer());
    peer->ca_ = ca ? std::move(ca) : TestCertificateAuthority::create("Corvana Social Peer CA");
    peer->world_ = std::make_unique<World>();
    // Set before the world is opened or seeded: seed() dates everything from this clock, and
    // setAside() takes the time in its file name from it.
    peer->world_->now = now ? std::move(now) : [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    if (stateFolder.empty() || !peer->openState(stateFolder)) peer->world_->seed();
    // openState() also returns false when the folder is ours but holds no usable world, and then
    // the seeded one is right. Only a missing lock means that the folder cannot be used, and the
    // peer does not start.
    if (!stateFolder.empty() && peer->stateLock_ < 0) return nullptr;
    // The last run's ports are asked for again, so that addresses given out then, in picture links
    // for instance, can still lead here.
    peer->keptPort_ = peer->world_->apiPort;
    peer->keptImagesPort_ = peer->world_->imagesPort;
    peer->images_ = HttpPeer::startHttp(peer->keptImagesPort_);
    peer->api_ =
        HttpPeer::startHttps(peer->ca_->issue({kSSOHost, kSocialHost, kAdsHost}), peer->keptPort_);
    peer->elsewhereHttp_ = HttpPeer::startHttp();
    peer->elsewhereHttps_ = HttpPeer::startHttps(peer->ca_->issue({kElsewhereHost}));
    if (!peer->images_ || !peer->api_ || !peer->elsewhereHttp_ || !peer->elsewhereHttps_)
        return nullptr;
    // The traps answer every request with an empty success, so a client that was sent there
    // carries on, and elsewhereRequests() shows what it sent.
    for (auto* trap : {peer->elsewhereHttp_.get(), peer->elsewhereHttps_.get()})
        trap->route("*", "*", PeerReply::json(R"({"status": 0, "payload": {}})"));
    // The real ports are known only now. Picture links are built from imagesPort, and the save
    // below keeps both numbers for the next run.
    peer->world_->imagesPort = peer->images_->port();
    peer->world_->apiPort = peer->api_->port();
    peer->world_->save();
    // Comes after the API server has started, because the links in the ads contain its port, and
    // without the world's lock held, because the setters take it themselves.
    peer->seedAds();
    peer->images_->route("GET", "/images/missing*", PeerReply::text("no such picture", 404));
    PeerReply cut = PeerReply::generated(20000);
    cut.contentType = "image/jpeg";
    cut.dropAfterBytes = 5000;
    peer->images_->route("GET", "/images/cut*", cut);
    // Every picture is a real one, so that screens can show it.
    SocialPeer* self = peer.get();
    // This handler and the next hold a plain pointer to the peer, so the servers must be stopped
    // before any of its members goes; the destructor sees to that.
    peer->images_->route("GET", "/images/*",
                         [self](const PeerRequest& r) { return self->answerPicture(r.path); });
    peer->api_->route("*", "*", [self](const PeerRequest& r) { return self->answer(r); });
    return peer;
}

// True only when a kept world was loaded. On false the caller seeds, and stateLock_ tells the two
// cases apart: negative when the folder could not be locked, valid when there was simply no world
// to read.
bool SocialPeer::openState(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The owner's alone, as a home is (a link is left as it is).
    (void)base::files::restrictToOwner(folder, 0700, base::files::EntryKind::Folder);
    // Settled before the world is loaded, since it decides whether the pictures in that folder are
    // read at all.
    world_->keepsPictures = ownPicturesFolder(folder + "/pictures");
    // One peer at a time keeps a world: a second would answer from a copy and overwrite it.
    stateLock_ = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second peer fail at once and not wait. The system drops the lock when the
    // descriptor is closed, also when the process dies, so a lock file left behind by a crash does
    // not keep the next run out. O_CLOEXEC keeps a program started from here from inheriting the
    // descriptor and with it the lock.
    if (stateLock_ < 0 || ::flock(stateLock_, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "social peer: %s is kept by another social peer (or unwritable)\n",
                     folder.c_str());
        if (stateLock_ >= 0) ::close(stateLock_);
        stateLock_ = -1;
        return false;
    }
    // Set only once the lock is held. An empty folder name means that nothing is kept, so a peer
    // without the lock can never write over another's world.
    world_->stateFolder = folder;
    const std::string path = folder + "/world.json";
    auto text = base::readTextFile(path, base::FileLock::None, base::FileLinks::Refuse);
    // A missing file is told apart from other failures because there is nothing to set aside. Any
    // other error means that something is there, and it must not be overwritten by the seeded
    // world.
    const bool missing = !text.ok() && text.error().domain() == base::kBaseErrorDomain &&
                         text.error().code() == base::kFileNotFoundError;
    if (missing) return false;  // a first run: the seeded world
    std::vector<std::string> notes;
    if (text.ok() && world_->load(std::move(*text), &notes)) {
        for (const auto& note : notes)
            std::fprintf(stderr, "social peer: %s: %s\n", path.c_str(), note.c_str());
        return true;
    }
    // Not read (a link, a folder...) or no world: the seeded one, kept only once it is aside.
    if (!setAside(path)) world_->stateFolder.clear();
    return false;
}

// The uploads' folder, made when missing: false (and a line) when it is no folder of the
// owner's own, a link to one elsewhere included: nothing is then read or written there.
bool SocialPeer::ownPicturesFolder(const std::string& pictures) {
    ::mkdir(pictures.c_str(), 0700);
    // The result of mkdir is not looked at, since it also fails when the folder exists; what is
    // there now decides. lstat and not stat, because stat would follow a link and report the
    // folder behind it.
    struct stat entry {};
    if (::lstat(pictures.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode) &&
        entry.st_uid == ::geteuid()) {
        (void)base::files::restrictToOwner(pictures, 0700, base::files::EntryKind::Folder);
        return true;
    }
    std::fprintf(stderr,
                 "social peer: %s is no folder of its own (a link?): uploaded pictures are "
                 "neither read from it nor kept\n",
                 pictures.c_str());
    return false;
}

// Set aside, not lost, under a name of its own with the time: the peer starts from its seeded
// world, and an earlier world set aside stays.
bool SocialPeer::setAside(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time_t(world_->now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    // Gives for example "world.json.unreadable-20240301T101500Z".
    const std::string name = path + ".unreadable-" + stamp;
    // Several worlds may be set aside within one second: the first gets the plain name, the next
    // "-2", "-3" and so on up to "-999".
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = n == 1 ? name : name + "-" + std::to_string(n);
        // A link fails where the name is taken: nothing set aside before is replaced.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            std::fprintf(stderr, "social peer: %s is not a world; set aside as %s\n", path.c_str(),
                         aside.c_str());
            return true;
        }
        // Only a name already taken is worth another try. Other failures, such as no permission or
        // a folder in the file's place, would come again with every name.
        if (errno != EEXIST) break;
    }
    std::fprintf(stderr,
                 "social peer: %s is not a world and cannot be set aside: left as it is, and "
                 "this run keeps nothing\n",
                 path.c_str());
    // The caller then clears stateFolder, so that the unreadable file stays untouched during this
    // run.
    return false;
}

PeerReply SocialPeer::answerPicture(const std::string& path) {
    // An uploaded photo shows its own picture ("photo_<id>.jpg" and "photo_<id>_s.jpg").
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.rfind("photo_", 0) == 0) {
        // The id lies between "photo_" (6 characters) and the next '_' or '.': in
        // "photo_200_s.jpg" that is at 9, so 9 - 6 = 3 characters, "200". Both sizes thus lead to
        // the same uploaded bytes. Other text gives no id and falls through to the built-in
        // pictures.
        auto id = number(name.substr(6, name.find_first_of("_.", 6) - 6));
        // Held only while the uploaded picture is looked up and copied; the built-in pictures are
        // read from disk below without it.
        std::lock_guard lock(world_->mutex);
        auto at = id ? world_->uploadedPictures.find(*id) : world_->uploadedPictures.end();
        if (at != world_->uploadedPictures.end()) {
            PeerReply reply;
            reply.body = at->second;
            reply.contentType = "image/jpeg";
            return reply;
        }
    }
    return picture(path);
}

// From now on a request whose path matches waits in waitAtGate() until release() or the end of the
// peer. The pattern is written without the API prefix and may include the parameters.
void SocialPeer::hold(const std::string& pathPattern) {
    std::lock_guard lock(gateMutex_);
    held_.insert(pathPattern);
}

void SocialPeer::release(const std::string& pathPattern) {
    {
        std::lock_guard lock(gateMutex_);
        // Removes the pattern altogether, so one release undoes several holds of the same text.
        held_.erase(pathPattern);
    }
    // All are woken, because the waiting requests may be held by different patterns. Each checks
    // again, and one that another pattern still covers goes back to sleep.
    gateChanged_.notify_all();
}

// The number of requests waiting now, not of patterns held. A caller can watch it to know that a
// request has arrived before acting or letting it go.
int SocialPeer::heldCount() const {
    std::lock_guard lock(gateMutex_);
    return waiting_;
}

void SocialPeer::waitAtGate(const std::string& path, const PeerRequest& r) {
    std::string withParams = path;
    // Adds the parameters in the order of r.params, the first with "?" and the rest with "&",
    // giving "feed/random?count=2&from_id=9". Matching both forms lets a pattern hold every
    // request of a path or just one page of it.
    for (const auto& [key, value] : r.params)
        withParams += (withParams.size() == path.size() ? "?" : "&") + key + "=" + value;
    std::unique_lock lock(gateMutex_);
    auto isHeld = [&] {
        return std::any_of(held_.begin(), held_.end(), [&](const std::string& p) {
            return globMatch(p, path) || globMatch(p, withParams);
        });
    };
    if (!isHeld()) return;
    ++waiting_;
    // The wait gives up the lock, so hold() and release() can get in. It ends when no held pattern
    // matches any more or the peer is stopping; either way the request then goes on to be
    // answered.
    gateChanged_.wait(lock, [&] { return stopping_ || !isHeld(); });
    --waiting_;
}

SocialPeer::~SocialPeer() {
    {
        std::lock_guard lock(gateMutex_);
        // Set under the lock: a request that has just found its path held cannot then miss the
        // wake-up between its check and its sleep. Without the flag, requests still held would
        // sleep on while the servers are being stopped.
        stopping_ = true;
    }
    gateChanged_.notify_all();
    // The servers' threads read the scripts and the world: stop them first.
    api_.reset();
    images_.reset();
    elsewhereHttp_.reset();
    elsewhereHttps_.reset();
    // Given up last, when no server thread is left that could save: the next peer to take the
    // folder then finds a finished world.
    if (stateLock_ >= 0) ::close(stateLock_);
}

void SocialPeer::seedAds() {
    setOffers(json::array({{{"id", 1},
                            {"version", 1},
                            {"title", "Corvana Yoga"},
                            {"description", "Calm sessions for every morning."},
                            {"icon_url", contentUrl("yoga_icon.png")},
                            {"portrait_url", contentUrl("yoga_portrait.png")},
                            {"landscape_url", contentUrl("yoga_landscape.png")},
                            {"target_url", "https://itunes.apple.com/app/id123456789"}}})
                  .dump());
    setMessages(json::array({{{"id", 1},
                              {"version", 1},
                              {"type", "rich"},
                              {"title", "Welcome"},
                              {"display_after_launch", true},
                              {"content_url", contentUrl("welcome.html")},
                              {"target_url", "https://itunes.apple.com/app/id123456789"}}})
                    .dump());
    // The "{{target_url}}" in the page is sent as it stands; answerContent() fills nothing in.
    setContent("welcome.html",
               "<html><body><h1>Welcome to Corvana</h1><p>Seven minutes a day keep you "
               "strong.</p><a href=\"{{target_url}}\">Try Corvana Yoga</a></body></html>");
    // 2000 letters under the type of a PNG: enough to be downloaded, but not a picture that can be
    // decoded.
    for (const char* name : {"yoga_icon.png", "yoga_portrait.png", "yoga_landscape.png"})
        setContent(name, std::string(2000, 'p'), "image/png");
}

void SocialPeer::addPhotos(long long userId, int count) {
    std::lock_guard lock(world_->mutex);
    // The new photos are older than all others, so they come at the end of a newest-first list and
    // give further pages to load. If the oldest is at 1000, two more get 940 and 880. The number
    // here is the starting moment when no photo is earlier.
    double oldest = 1768400000.0;
    for (const auto& p : world_->photos) oldest = std::min(oldest, p.createdAt);
    // Once the photo ids run out, the remaining photos are left out without an error.
    for (int i = 0; i < count; ++i)
        if (auto photoId = world_->newPhotoId())
            world_->photos.push_back({*photoId, userId, oldest - 60.0 * (i + 1), {}, {}});
    world_->save();
}

void SocialPeer::renameUser(long long userId, const std::string& name) {
    std::lock_guard lock(world_->mutex);
    for (auto& u : world_->users)
        if (u.id == userId) u.name = name;
    world_->save();
}

bool SocialPeer::removePhoto(long long photoId) {
    std::lock_guard lock(world_->mutex);
    auto& photos = world_->photos;
    auto at = std::find_if(photos.begin(), photos.end(),
                           [&](const World::Photo& p) { return p.id == photoId; });
    if (at == photos.end()) return false;
    photos.erase(at);
    // The notices about the photo go with it, so that nobody is told of a photo that can no longer
    // be opened.
    auto& notices = world_->notices;
    notices.erase(std::remove_if(notices.begin(), notices.end(),
                                 [&](const World::Notice& n) { return n.photoId == photoId; }),
                  notices.end());
    world_->save();
    return true;
}

// Neither this nor the setters below save anything: the ads are not part of the kept world and are
// set anew in each run.
void SocialPeer::setMarketplace(long long id, long long version) {
    std::lock_guard lock(world_->mutex);
    world_->marketplaceId = id;
    world_->marketplaceVersion = version;
}

void SocialPeer::setOffers(const std::string& screensJson) {
    std::lock_guard lock(world_->mutex);
    // Text that is no JSON makes parse() throw before the assignment, so the earlier offers stay
    // and the lock is released.
    world_->offers = json::parse(screensJson);
}

void SocialPeer::setMessages(const std::string& messagesJson) {
    std::lock_guard lock(world_->mutex);
    world_->messages = json::parse(messagesJson);
}

void SocialPeer::setContent(const std::string& name, const std::string& body,
                            const std::string& contentType) {
    std::lock_guard lock(world_->mutex);
    world_->content[name] = {body, contentType};
}

// Needs the API server to be running, because its port is part of the address.
std::string SocialPeer::contentUrl(const std::string& name) const {
    return "https://" + hostWithPort(kAdsHost) + "/content/" + name;
}

// No value means that the path is none of the ads', and the caller answers 404. A path of the
// right form with an unknown id is answered here, with status 8.
std::optional<PeerReply> SocialPeer::answerAds(const std::string& path, bool get) {
    if (!get) return std::nullopt;
    World& w = *world_;  // the caller holds the world's lock
    auto seg = segments(path);
    if (path == "marketplace")
        return ok({{"id", w.marketplaceId}, {"version", w.marketplaceVersion}});
    if (seg.size() == 3 && seg[0] == "marketplace" && seg[2] == "screens") {
        // An id that is no number gives an empty optional, which is unequal to every id, so it
        // gets the same answer as a wrong one.
        if (number(seg[1]) != w.marketplaceId) return status(8, "no_marketplace");
        return ok({{"screens", w.offers}});
    }
    if (seg.size() == 2 && seg[0] == "screen" && number(seg[1])) {
        for (const auto& o : w.offers)
            if (o.value("id", 0LL) == *number(seg[1])) return ok({{"screen", o}});
        return status(8, "no_screen");
    }
    if (path == "message") return ok({{"messages", w.messages}});
    if (seg.size() == 2 && seg[0] == "message" && number(seg[1])) {
        for (const auto& m : w.messages)
            if (m.value("id", 0LL) == *number(seg[1])) return ok({{"message", m}});
        return status(8, "no_message");
    }
    return std::nullopt;
}

PeerReply SocialPeer::answerContent(const std::string& path) {
    std::string name = path.substr(std::string("/content/").size());
    // Takes the lock itself, unlike answerAds(), because answer() calls this before it locks the
    // world.
    std::lock_guard lock(world_->mutex);
    auto found = world_->content.find(name);
    if (found == world_->content.end()) return PeerReply::text("no such content", 404);
    PeerReply reply = PeerReply::text(found->second.first);
    reply.contentType = found->second.second;
    return reply;
}

int SocialPeer::port() const {
    return api_->port();
}

int SocialPeer::imagesPort() const {
    return images_->port();
}

const std::string& SocialPeer::caFile() const {
    return ca_->caFile();
}

std::string SocialPeer::hostWithPort(const char* host) const {
    return std::string(host) + ":" + std::to_string(port());
}

std::string SocialPeer::resolveOverrides() const {
    std::string out;
    for (const char* host : {kSSOHost, kSocialHost, kAdsHost}) {
        if (!out.empty()) out += ",";
        out += hostWithPort(host) + ":127.0.0.1";
    }
    for (const auto& trap : {elsewhereHttp_.get(), elsewhereHttps_.get()})
        out.append(",")
            .append(kElsewhereHost)
            .append(":")
            .append(std::to_string(trap->port()))
            .append(":127.0.0.1");
    return out;
}

void SocialPeer::redirectElsewhere(const std::string& pathPattern, int status, Elsewhere where,
                                   int times) {
    const HttpPeer& trap = where == Elsewhere::Https ? *elsewhereHttps_ : *elsewhereHttp_;
    std::string scheme = where == Elsewhere::Https ? "https://" : "http://";
    // The pattern itself is put behind "/captured/", so a request that followed the redirect shows
    // in elsewhereRequests() which script sent it there.
    std::string location =
        scheme + kElsewhereHost + ":" + std::to_string(trap.port()) + "/captured/" + pathPattern;
    script(pathPattern, PeerReply::redirect(location, status), times);
}

std::vector<PeerRequest> SocialPeer::elsewhereRequests() const {
    // All requests of the HTTP trap come first and those of the HTTPS trap after them, so the
    // order does not tell which of two on different traps came earlier.
    auto out = elsewhereHttp_->requests();
    for (auto& r : elsewhereHttps_->requests()) out.push_back(std::move(r));
    return out;
}

void SocialPeer::script(const std::string& pathPattern, PeerReply reply, int times) {
    std::lock_guard lock(mutex_);
    scripts_.push_back({pathPattern, std::move(reply), times});
}

std::optional<PeerReply> SocialPeer::scripted(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto& s : scripts_) {
        // The first script in the order they were added that matches and has uses left answers. A
        // count of 0 is used up and a negative one never runs out: after a script with 1 and
        // another with -1 for the same path, the first request gets the first reply and all later
        // ones the second.
        if (s.times == 0 || !globMatch(s.pattern, path)) continue;
        if (s.times > 0) --s.times;
        return s.reply;
    }
    return std::nullopt;
}

PeerReply SocialPeer::answer(const PeerRequest& r) {
    // Icons, ads content and pictures are answered before the gate and the scripts, so neither can
    // hold or replace them.
    if (r.path == "/apps/icon.php" && hostOf(r) == kSocialHost) {
        std::string app = r.param("app");
        if (app.empty()) return PeerReply::json(R"({"error": "no app"})");
        std::lock_guard lock(world_->mutex);
        return PeerReply::json(json{
            {"url", "http://127.0.0.1:" + std::to_string(world_->imagesPort) + "/images/icon_" +
                        app +
                        ".png"}}.dump());
    }
    if (r.path.rfind("/content/", 0) == 0 && hostOf(r) == kAdsHost) return answerContent(r.path);
    // The sign-in server hands out pictures of its own as well.
    if (r.path.rfind("/images/", 0) == 0 && hostOf(r) == kSSOHost) return answerPicture(r.path);
    if (r.path.rfind(kApiPrefix, 0) != 0) return PeerReply::text("not found", 404);
    std::string path = r.path.substr(std::string(kApiPrefix).size());
    // Waits before any lock on the world is taken; a request held here would otherwise stop all
    // the others and the calls that change the world.
    waitAtGate(path, r);
    // A scripted reply ends the request here: the world is neither changed nor saved, even for a
    // POST.
    if (auto s = scripted(path)) return *s;

    // Held from reading the world to saving it, so requests change it one after another and each
    // saved file shows a state between two requests.
    std::lock_guard lock(world_->mutex);
    PeerReply reply = answerWorld(r, path);
    // What a request changed is kept before its answer leaves.
    if (r.method != "GET") world_->save();
    return reply;
}

// The checks run from top to bottom and the first that fits host, method and path answers; what
// none of them takes ends in the 404 at the bottom.
PeerReply SocialPeer::answerWorld(const PeerRequest& r, const std::string& path) {
    std::string host = hostOf(r);
    auto seg = segments(path);
    World& w = *world_;  // the caller holds the world's lock
    // 0 when nobody is signed in. Requests open to everyone pass it on as it is, and then
    // "is_follow" is left out of their answers.
    long long viewer = w.sessionUser(cookieValue(r, "user_session_key"));
    // With exceptions turned off, unreadable text gives a discarded value, which is replaced by an
    // empty form, so the request fails on its missing fields. Uploads come this way too: their
    // body is no JSON and they are read from r.parts.
    json body = json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    if (body.is_discarded()) body = json::object();

    const bool sso = host == kSSOHost;
    const bool social = host == kSocialHost;
    const bool ads = host == kAdsHost;
    const bool get = r.method == "GET";
    const bool post = r.method == "POST";

    if (sso && post && path == "device/register") {
        if (!body.contains("app_bundle_id")) return status(6, "form");
        // The kind of identifier is part of the key ("ifv:abc"), so the same value sent under
        // another kind is not taken for the same device.
        std::vector<std::string> keys;
        for (const char* name : {"ifv", "open_udid", "ifa"})
            if (auto value = body.value(name, ""); !value.empty())
                keys.push_back(name + (":" + value));
        // The first identifier already known decides, in the order listed above, and nothing new
        // is stored. A device that sends none can never be recognised and gets a new id each time.
        for (const auto& key : keys)
            if (auto known = w.devicesByIdentifier.find(key); known != w.devicesByIdentifier.end())
                return ok({{"device_id", known->second}});
        auto id = w.newDeviceId();
        if (!id) return status(kNoMoreIds, "no_more_ids");
        for (const auto& key : keys) w.devicesByIdentifier[key] = *id;
        return ok({{"device_id", *id}});
    }
    if (sso && post && path == "user/login") {
        std::string email = body.value("email", "");
        std::transform(email.begin(), email.end(), email.begin(), ::tolower);
        for (const auto& u : w.users) {
            if (u.email != email) continue;
            // A wrong password and a missing device id leave the loop for the same answer as an
            // unknown address, so the reply does not tell which of them it was.
            if (!w.passwordMatches(u.id, body.value("password", "")) ||
                body.value("device_id", "").empty())
                break;
            std::string token = w.newSession(u.id);
            json user = w.userJson(u.id, true);
            user["email"] = u.email;
            PeerReply reply = ok(user);
            // The Domain attribute makes the client send the session to the hosts under
            // halvio.test and not only to the one that set it.
            reply.headers.emplace_back(
                "Set-Cookie", "user_session_key=" + token + "; Domain=halvio.test; Path=/");
            return reply;
        }
        return status(2, "wrong_credentials");
    }
    if (sso && post && path == "user/login_facebook") {
        std::string token = body.value("access_token", "");
        if (token == kRevokedFacebookToken) return status(610, "facebook_revoked");
        auto at = w.facebookTokens.find(token);
        // The tokens are fixed for the run while the users may come from a kept world, so the user
        // a token names may not exist. The check for end() has to come first, because the others
        // read the entry.
        if (at == w.facebookTokens.end() || !w.user(at->second) ||
            body.value("device_id", "").empty())
            return PeerReply::json(
                json{{"status", 6}, {"form_errors", {{"access_token", {{{"status", 104}}}}}}}
                    .dump());
        std::string session = w.newSession(at->second);
        json user = w.userJson(at->second, true);
        user["email"] = w.user(at->second)->email;
        PeerReply reply = ok(user);
        reply.headers.emplace_back("Set-Cookie",
                                   "user_session_key=" + session + "; Domain=halvio.test; Path=/");
        return reply;
    }
    if (sso && post && path == "user/info") {
        if (!viewer) return status(1, "not_authorized");
        std::string name = body.value("name", "");
        if (name.empty())
            return PeerReply::json(
                json{{"status", 6}, {"form_errors", {{"name", {{{"status", 103}}}}}}}.dump());
        for (auto& u : w.users) {
            if (u.id != viewer) continue;
            u.name = name;
            // A field that is absent keeps its value, while an empty one that is sent clears it. A
            // birthday that cannot be read counts as absent, so it can be changed here but not
            // removed.
            if (body.contains("gender")) u.gender = body.value("gender", "");
            if (body.contains("location")) u.location = body.value("location", "");
            if (auto birthday = birthdayOf(body)) u.birthday = birthday;
        }
        json user = w.userJson(viewer, true);
        user["email"] = w.user(viewer)->email;
        return ok(user);
    }
    if (sso && post && path == "user/picture") {
        if (!viewer) return status(1, "not_authorized");
        for (const auto& part : r.parts)
            if (part.name == "upload" && !part.content.empty()) {
                // A first upload creates the entry with 0 and raises it to 1. The bytes of the
                // upload are not stored: only the number in the picture's address changes.
                int& version = w.pictureVersions[viewer];
                if (version >= World::kLargestPictureVersion)
                    return status(kNoMoreIds, "no_more_versions");
                ++version;
                return ok({{"picture_url", w.userJson(viewer, false)["picture_url"]}});
            }
        return status(6, "no_file");
    }
    if (sso && post && path == "user/register") {
        std::string email = body.value("email", "");
        std::transform(email.begin(), email.end(), email.begin(), ::tolower);
        // The errors are collected and not returned one by one, so a form with a bad address and a
        // short password is told of both.
        json form = json::object();
        if (email.find('@') == std::string::npos)
            form["email"] = json::array({{{"status", 103}, {"message", "invalid"}}});
        for (const auto& u : w.users)
            if (u.email == email)
                form["email"] = json::array({{{"status", 101}, {"message", "in use"}}});
        if (body.value("password", "").size() < 6)
            form["password"] = json::array({{{"status", 103}, {"message", "too short"}}});
        // A missing device id alone is refused as well, with "form_errors" left empty.
        if (!form.empty() || body.value("device_id", "").empty())
            return PeerReply::json(
                json{{"status", 6}, {"message", "form"}, {"form_errors", form}}.dump());
        // Asked for only when the form is accepted. newUserId() is const and reserves nothing: the
        // id is taken by the push_back below, so the two must stay under the same hold of the
        // lock.
        auto newId = w.newUserId();
        if (!newId) return status(kNoMoreIds, "no_more_ids");
        const long long id = *newId;
        // Added at the end, since `users` is ordered by id. The `true` marks the account as
        // without a picture, so it shows "anonymous.jpg" until one is uploaded.
        w.users.push_back({id, body.value("name", ""), email, body.value("gender", ""),
                           body.value("location", ""), birthdayOf(body), true, w.now()});
        w.setPassword(id, body.value("password", ""));
        std::string token = w.newSession(id);
        json user = w.userJson(id, true);
        user["email"] = email;
        PeerReply reply = ok(user);
        reply.headers.emplace_back("Set-Cookie",
                                   "user_session_key=" + token + "; Domain=halvio.test; Path=/");
        return reply;
    }
    // Changes nothing in the world: it only answers whether an account has this address.
    if (sso && post && path == "user/password/reset") {
        std::string email = body.value("email", "");
        for (const auto& u : w.users)
            if (u.email == email) return status(0);
        return PeerReply::json(
            json{{"status", 6}, {"form_errors", {{"email", {{{"status", 105}}}}}}}.dump());
    }
    // Both changes ask for the current password again, even though the user is signed in.
    if (sso && post && (path == "user/password" || path == "user/email")) {
        if (!viewer) return status(1, "not_authorized");
        if (!w.passwordMatches(viewer, body.value("password", "")))
            return PeerReply::json(
                json{{"status", 6}, {"form_errors", {{"password", {{{"status", 102}}}}}}}.dump());
        if (path == "user/password") {
            w.setPassword(viewer, body.value("new_password", ""));
        } else {
            for (auto& u : w.users)
                if (u.id == viewer) u.email = body.value("email", "");
        }
        return status(0);
    }
    if (sso && get && path == "user/info") {
        if (!viewer) return status(1, "not_authorized");
        json user = w.userJson(viewer, true);
        user["email"] = w.user(viewer)->email;
        return ok(user);
    }
    if (sso && get && seg.size() == 3 && seg[0] == "user" && number(seg[1]) && seg[2] == "info")
        return w.user(*number(seg[1])) ? ok(w.userInfoJson(*number(seg[1]), viewer)) : status(7);
    if (sso && get && path == "user/notifications") {
        if (!viewer) return status(1, "not_authorized");
        json list = json::array();
        // Sent in the order the world holds them, without sorting by time.
        for (const auto& n : w.notices) {
            if (n.targetId != viewer) continue;
            json item{{"type", n.type},
                      {"created_at", n.createdAt},
                      {"user", w.userJson(n.userId, false)}};
            if (!n.text.empty()) item["text"] = n.text;
            // A notice without a photo, or whose photo has been deleted since, is still listed but
            // without "object" and "comment".
            if (auto* p = w.photo(n.photoId)) {
                item["object"] = w.photoJson(*p, viewer);
                for (const auto& c : p->comments)
                    if (c.id == n.commentId) item["comment"] = w.commentJson(c);
            }
            list.push_back(item);
        }
        json user = w.userJson(viewer, false);
        user["notifications"] = list;
        return ok(user);
    }
    if (sso && get && seg.size() == 3 && seg[0] == "user" && number(seg[1]) &&
        (seg[2] == "followers" || seg[2] == "following")) {
        long long id = *number(seg[1]);
        const auto& links =
            seg[2] == "followers" ? w.follows.followersOf(id) : w.follows.followingOf(id);
        // Ordered by id: "from_id" continues after the person with that id, "count" (when a
        // positive number) cuts the page.
        auto start = links.begin();
        // Finds the first person with a larger id, so the cursor itself need not be in the list
        // any more: with 9, 10 and 12, both 10 and 11 continue at 12. A page after an unfollow
        // therefore neither repeats nor skips anyone.
        if (auto from = number(r.param("from_id")))
            start = std::upper_bound(
                links.begin(), links.end(), *from,
                [](long long from, const World::Follows::Link& link) { return from < link.other; });
        auto end = links.end();
        // The count is limited to what is left, because moving an iterator past the end is
        // undefined.
        if (auto count = number(r.param("count")); count && *count > 0)
            end = start + std::min<long long>(*count, links.end() - start);
        json list = json::array();
        for (auto link = start; link != end; ++link) {
            json row = w.personRow(link->other, viewer);
            row["created_at"] = link->createdAt;
            list.push_back(row);
        }
        json user = w.userJson(id, false);
        user["users"] = list;
        user["has_more_users"] = end != links.end();
        return ok(user);
    }
    if (sso && post && seg.size() == 3 && seg[0] == "user" && number(seg[1]) &&
        (seg[2] == "follow" || seg[2] == "unfollow")) {
        if (!viewer) return status(1, "not_authorized");
        long long id = *number(seg[1]);
        if (!w.user(id) || id == viewer) return status(7, "no_user");
        bool follow = seg[2] == "follow";
        // Refused when the wish is already fact: a follow that exists or an unfollow of one that
        // does not. After this check the add or remove below has something to do.
        if (follow == w.follows.contains(viewer, id))
            return status(13, follow ? "already_following" : "not_following");
        if (follow)
            w.follows.add(viewer, id, w.now());
        else
            w.follows.remove(viewer, id);
        return status(0);
    }
    if (sso && (post || get) && (path == "user/search" || path == "user/facebook_friends")) {
        if (!viewer) return status(1, "not_authorized");
        std::string name = body.value("name", "");
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        json list = json::array();
        if (path == "user/facebook_friends") {
            // Facebook friends who are not in the loaded world are passed over. The index creates
            // an empty list for a user without an entry, which is not kept after the run.
            for (long long friendId : w.facebookFriends[viewer]) {
                if (!w.user(friendId)) continue;
                json row = w.personRow(friendId, viewer);
                row["facebook_id"] = w.user(friendId)->facebookId;
                list.push_back(row);
            }
        }
        // A search lists whoever matches, the viewer too.
        for (const auto& u : w.users) {
            std::string lower = u.name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            // For the Facebook friends this loop adds nothing. In a search an empty name is found
            // in every name, so it lists everyone.
            if (path != "user/search" || lower.find(name) == std::string::npos) continue;
            json row = w.personRow(u.id, viewer);
            row["created_at"] = u.joined;
            list.push_back(row);
        }
        json user = w.userJson(viewer, false);
        user["users"] = list;
        return ok(user);
    }
    // Random photos and the week's top are public; the other feeds need a signed-in user.
    if (social && get && (path == "feed/random" || path == "feed/top_week"))
        return ok(w.page(viewer, w.feed(path, viewer, r), r));
    if (social && get && (path == "user/feed" || (seg.size() == 2 && seg[0] == "feed")))
        return viewer ? ok(w.page(viewer, w.feed(path, viewer, r), r))
                      : status(1, "not_authorized");
    auto photosOf = [&](long long owner) {
        return w.newest([owner](const World::Photo& p) { return p.userId == owner; });
    };
    if (social && get && path == "user/objects")
        return viewer ? ok(w.page(viewer, photosOf(viewer), r)) : status(1, "not_authorized");
    if (social && get && seg.size() == 3 && seg[0] == "user" && number(seg[1]) &&
        seg[2] == "objects")
        return ok(w.page(viewer, photosOf(*number(seg[1])), r));
    if (social && seg.size() >= 2 && seg[0] == "object" && number(seg[1])) {
        // Points into w.photos and is used only up to the next change of that vector, which here
        // is the delete.
        World::Photo* p = w.photo(*number(seg[1]));
        if (!p) return status(8, "no_object");
        if (get && seg.size() == 2) return ok(w.photoJson(*p, viewer));
        if (get && seg.size() == 3 && seg[2] == "comments")
            return ok(w.photoJson(*p, viewer, true));
        if (get && seg.size() == 3 && seg[2] == "likers") {
            json users = json::array();
            for (const auto& l : p->likes)
                users.push_back(
                    {{"created_at", l.createdAt}, {"user", w.userJson(l.userId, false)}});
            return ok({{"id", p->id}, {"users", users}});
        }
        // What comes before this line, the photo with its comments and likers, is open to
        // everyone; each action after it can rely on a signed-in viewer.
        if (!viewer) return status(1, "not_authorized");
        const std::string action = seg.size() >= 3 ? seg[2] : "";
        auto liked = [&] {
            return std::find_if(p->likes.begin(), p->likes.end(),
                                [&](const World::Like& l) { return l.userId == viewer; });
        };
        if (post && seg.size() == 3 && action == "like") {
            // This check keeps each user to one like per photo, which the unlike below relies on:
            // it removes only the first it finds.
            if (liked() != p->likes.end()) return status(10, "already_liked");
            p->likes.push_back({viewer, w.now()});
            return status(0);
        }
        if (post && seg.size() == 3 && action == "unlike") {
            auto at = liked();
            if (at == p->likes.end()) return status(11, "not_liked");
            p->likes.erase(at);
            return status(0);
        }
        if (post && seg.size() == 3 && action == "delete") {
            if (p->userId != viewer) return status(12, "not_owner");
            // Turns the pointer into an index and then into an iterator. p is invalid after the
            // erase, so the answer is given at once.
            w.photos.erase(w.photos.begin() + (p - w.photos.data()));
            return status(0);
        }
        if (post && seg.size() == 3 && action == "comment") {
            auto commentId = w.newCommentId();
            if (!commentId) return status(kNoMoreIds, "no_more_ids");
            p->comments.push_back({*commentId, viewer, body.value("text", ""), w.now()});
            return ok({{"id", *commentId}});
        }
        // The path has five segments, as in "object/102/comment/803/delete"; the three-segment
        // form above adds a comment.
        if (post && seg.size() == 5 && action == "comment" && number(seg[3]) &&
            seg[4] == "delete") {
            auto at =
                std::find_if(p->comments.begin(), p->comments.end(),
                             [&](const World::Comment& c) { return c.id == *number(seg[3]); });
            if (at == p->comments.end()) return status(8, "no_comment");
            // Either the comment's writer or the photo's owner may delete it.
            if (at->userId != viewer && p->userId != viewer) return status(12, "not_owner");
            p->comments.erase(at);
            return status(0);
        }
    }
    // The first of two steps: the bytes are stored under a new name, and "object/add" makes a
    // photo of them when it is sent that name.
    if (social && post && path == "object/upload") {
        for (const auto& part : r.parts)
            if (part.name == "upload" && !part.content.empty()) {
                auto name = w.newUploadName();
                if (!name) return status(kNoMoreIds, "no_more_ids");
                w.uploads[*name] = part.content;
                return ok({{"unique_name", *name}});
            }
        return status(6, "no_file");
    }
    if (social && post && path == "object/add") {
        if (!viewer) return status(1, "not_authorized");
        auto upload = w.uploads.find(body.value("unique_name", ""));
        if (upload == w.uploads.end()) return status(8, "unknown_upload");
        // Taken only after the sign-in and the upload were checked, so a refused request uses up
        // no photo id.
        auto photoId = w.newPhotoId();
        if (!photoId) return status(kNoMoreIds, "no_more_ids");
        // The new photo shows the picture that was uploaded.
        w.uploadedPictures[*photoId] = upload->second;
        w.photos.push_back({*photoId, viewer, w.now(), {}, {}});
        // Both must be there and be numbers. With only one the photo is added without a place, and
        // the nearby feed leaves it out.
        auto lat = body.find("lat"), lng = body.find("lng");
        if (lat != body.end() && lat->is_number() && lng != body.end() && lng->is_number())
            w.photos.back().place = std::pair(lat->get<double>(), lng->get<double>());
        return ok({{"id", *photoId}});
    }
    // The form is checked and answered, but nothing about the complaint is recorded.
    if (social && post && path == "complaint") {
        if (!viewer) return status(1, "not_authorized");
        if (!body.contains("photo_id") && !body.contains("user_id")) return status(6, "form");
        return status(0);
    }
    if (ads) {
        if (auto reply = answerAds(path, get)) return *reply;
    }
    return PeerReply::text("not found on " + host, 404);
}

}  // namespace peers
