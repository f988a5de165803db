#include "social/KeptWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"

namespace peers {

namespace {

using nlohmann::json;

// The largest id a request path can name (fifteen digits).
constexpr long long kLargestId = 999'999'999'999'999;

struct NotAWorld : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A stored whole number in [low, high]; anything else is no world.
long long integer(const json& j, long long low = 0, long long high = kLargestId) {
    if (!j.is_number_integer()) throw NotAWorld("not a whole number");
    if (j.is_number_unsigned() &&
        j.get<unsigned long long>() > static_cast<unsigned long long>(high))
        throw NotAWorld("out of range");
    const long long value = j.get<long long>();
    if (value < low || value > high) throw NotAWorld("out of range");
    return value;
}

long long id(const json& j) {
    return integer(j, 1);
}

double real(const json& j) {
    if (!j.is_number()) throw NotAWorld("not a number");
    const double value = j.get<double>();
    if (!std::isfinite(value)) throw NotAWorld("not finite");
    return value;
}

// A user id as an object key ("12").
long long idOfKey(const std::string& key) {
    if (key.empty() || key.size() > 15 || key.find_first_not_of("0123456789") != std::string::npos)
        throw NotAWorld("not an id");
    const long long value = std::stoll(key);
    if (value < 1) throw NotAWorld("not an id");
    return value;
}

// An upload's name is a file name in the pictures folder: letters, digits, '-' and '_'.
std::string uploadName(const json& j) {
    std::string name = j.get<std::string>();
    const bool plain =
        !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
        });
    if (!plain) throw NotAWorld("not a file name");
    return name;
}

// A kept port; one outside 1-65535 reads as none, and a free one is taken.
int port(const json& j, const char* which, std::vector<std::string>& notes) {
    if (!j.is_number()) throw NotAWorld("not a port");
    const double value = j.get<double>();
    if (j.is_number_integer() && value >= 1 && value <= 65535) return int(value);
    notes.push_back(std::string("the kept ") + which + " port " + j.dump() +
                    " is no port: a free one is taken");
    return 0;
}

// The number after "upload-" in a name the peer gave, or 0.
long long uploadNumber(const std::string& name) {
    const std::string prefix = "upload-";
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
        name.size() > prefix.size() + 15 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return 0;
    return std::stoll(name.substr(prefix.size()));
}

std::string bytesOf(const std::string& path) {
    auto bytes = base::readFile(path);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

KeptWorld::User userOf(const json& u) {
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

KeptWorld::Photo photoOf(const json& p) {
    KeptWorld::Photo photo{id(p.at("id")), id(p.at("user")), real(p.at("created_at")), {}, {}};
    for (const auto& l : p.at("likes")) photo.likes.push_back({id(l.at(0)), real(l.at(1))});
    for (const auto& c : p.at("comments"))
        photo.comments.push_back(
            {id(c.at(0)), id(c.at(1)), c.at(2).get<std::string>(), real(c.at(3))});
    if (p.contains("place"))
        photo.place = std::pair(real(p.at("place").at(0)), real(p.at("place").at(1)));
    return photo;
}

KeptWorld::Notice noticeOf(const json& n) {
    return {
        n.at(0).get<std::string>(), id(n.at(1)),     id(n.at(2)), integer(n.at(3)), real(n.at(4)),
        n.at(5).get<std::string>(), integer(n.at(6))};
}

}  // namespace

const KeptWorld::User* KeptWorld::user(long long userId) const {
    for (const auto& u : users)
        if (u.id == userId) return &u;
    return nullptr;
}

std::string KeptWorld::newUploadName() {
    std::string name;
    do {
        name = "upload-" + std::to_string(nextUpload++);
    } while (uploads.count(name) || picturesKept.count(name));
    return name;
}

std::string KeptWorld::toText() const {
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
             {"follows", json::array()},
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
    for (const auto& f : follows) out["follows"].push_back({f.follower, f.followed, f.createdAt});
    for (const auto& n : notices)
        out["notices"].push_back(
            {n.type, n.userId, n.targetId, n.photoId, n.createdAt, n.text, n.commentId});
    for (const auto& [userId, kept] : passwords) out["passwords"][std::to_string(userId)] = kept;
    for (const auto& [userId, version] : pictureVersions)
        out["picture_versions"][std::to_string(userId)] = version;
    for (const auto& [name, bytes] : uploads) out["uploads"].push_back(name);
    for (const auto& [photoId, bytes] : uploadedPictures) out["uploaded_photos"].push_back(photoId);
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool KeptWorld::load(const std::string& text, std::vector<std::string>* notes) {
    KeptWorld kept;
    kept.stateFolder = stateFolder;
    std::vector<std::string> said;
    try {
        json in = json::parse(text);
        kept.apiPort = port(in.at("ports").at("api"), "API", said);
        kept.imagesPort = port(in.at("ports").at("pictures"), "pictures", said);
        const json& next = in.at("next");
        kept.nextDevice = integer(next.at("device"), 1);
        kept.nextPhoto = integer(next.at("photo"), 1);
        kept.nextComment = integer(next.at("comment"), 1);
        if (next.contains("upload")) kept.nextUpload = integer(next.at("upload"), 1);
        for (const auto& [digest, userId] : in.at("sessions").items())
            kept.sessions[digest] = id(userId);
        for (const auto& [key, device] : in.at("devices").items())
            kept.devicesByIdentifier[key] = device.get<std::string>();
        for (const auto& u : in.at("users")) kept.users.push_back(userOf(u));
        for (const auto& p : in.at("photos")) kept.photos.push_back(photoOf(p));
        for (const auto& f : in.at("follows"))
            kept.follows.push_back({id(f.at(0)), id(f.at(1)), real(f.at(2))});
        for (const auto& n : in.at("notices")) kept.notices.push_back(noticeOf(n));
        for (const auto& [key, value] : in.at("passwords").items())
            kept.passwords[idOfKey(key)] = value.get<std::string>();
        for (const auto& [key, value] : in.at("picture_versions").items())
            kept.pictureVersions[idOfKey(key)] = int(integer(value, 0, 1'000'000));
        for (const auto& entry : in.at("uploads")) {
            const std::string name = uploadName(entry);
            kept.nextUpload = std::max(kept.nextUpload, uploadNumber(name) + 1);
            if (stateFolder.empty()) continue;
            if (std::string bytes = bytesOf(kept.picturePath(name)); !bytes.empty())
                kept.uploads[name] = bytes;
        }
        for (const auto& entry : in.at("uploaded_photos")) {
            const long long photoId = id(entry);
            if (stateFolder.empty()) continue;
            const std::string path = kept.picturePath("photo-" + std::to_string(photoId));
            if (std::string bytes = bytesOf(path); !bytes.empty())
                kept.uploadedPictures[photoId] = bytes;
        }
    } catch (const std::exception&) {  // not JSON, a field missing or of another kind
        return false;
    }
    if (int dropped = kept.dropDangling())
        said.push_back(std::to_string(dropped) +
                       " entries named someone or something not in the world: left out");
    users = std::move(kept.users);
    photos = std::move(kept.photos);
    follows = std::move(kept.follows);
    notices = std::move(kept.notices);
    sessions = std::move(kept.sessions);
    passwords = std::move(kept.passwords);
    pictureVersions = std::move(kept.pictureVersions);
    devicesByIdentifier = std::move(kept.devicesByIdentifier);
    uploads = std::move(kept.uploads);
    uploadedPictures = std::move(kept.uploadedPictures);
    nextDevice = kept.nextDevice;
    nextPhoto = kept.nextPhoto;
    nextComment = kept.nextComment;
    nextUpload = kept.nextUpload;
    apiPort = kept.apiPort;
    imagesPort = kept.imagesPort;
    for (const auto& [name, bytes] : uploads) picturesKept.insert(name);
    for (const auto& [photoId, bytes] : uploadedPictures)
        picturesKept.insert("photo-" + std::to_string(photoId));
    if (notes) notes->insert(notes->end(), said.begin(), said.end());
    return true;
}

// Leaves out what names a person or a photo the world does not hold (the first of two with one
// id counts), and moves the counters past every id in use. How many entries went.
int KeptWorld::dropDangling() {
    std::set<long long> people, pictures;
    std::size_t dropped =
        std::erase_if(users, [&](const User& u) { return !people.insert(u.id).second; });
    auto nobody = [&](long long userId) { return people.count(userId) == 0; };
    dropped += std::erase_if(
        photos, [&](const Photo& p) { return nobody(p.userId) || !pictures.insert(p.id).second; });
    for (auto& p : photos) {
        dropped += std::erase_if(p.likes, [&](const Like& l) { return nobody(l.userId); });
        dropped += std::erase_if(p.comments, [&](const Comment& c) { return nobody(c.userId); });
        nextPhoto = std::max(nextPhoto, p.id + 1);
        for (const auto& c : p.comments) nextComment = std::max(nextComment, c.id + 1);
    }
    dropped += std::erase_if(
        follows, [&](const Follow& f) { return nobody(f.follower) || nobody(f.followed); });
    dropped += std::erase_if(notices, [&](const Notice& n) {
        return nobody(n.userId) || nobody(n.targetId) ||
               (n.photoId != 0 && pictures.count(n.photoId) == 0);
    });
    dropped += std::erase_if(sessions, [&](const auto& s) { return nobody(s.second); });
    dropped += std::erase_if(passwords, [&](const auto& p) { return nobody(p.first); });
    dropped += std::erase_if(pictureVersions, [&](const auto& v) { return nobody(v.first); });
    dropped += std::erase_if(uploadedPictures,
                             [&](const auto& u) { return pictures.count(u.first) == 0; });
    return int(dropped);
}

std::string KeptWorld::picturePath(const std::string& name) const {
    return stateFolder + "/pictures/" + name;
}

// Each file is replaced whole, so a kill at any moment leaves the last world or this one.
void KeptWorld::save() {
    if (stateFolder.empty()) return;
    auto keep = [&](const std::string& name, const std::string& bytes) {
        if (picturesKept.count(name)) return;
        if (base::writeFileAtomically(picturePath(name), bytes).ok())
            picturesKept.insert(name);
        else
            std::fprintf(stderr, "social peer: cannot keep the picture %s\n", name.c_str());
    };
    for (const auto& [name, bytes] : uploads) keep(name, bytes);
    for (const auto& [photoId, bytes] : uploadedPictures)
        keep("photo-" + std::to_string(photoId), bytes);
    if (!base::writeFileAtomically(stateFolder + "/world.json", toText()).ok())
        std::fprintf(stderr, "social peer: cannot keep the world in %s\n", stateFolder.c_str());
}

}  // namespace peers
