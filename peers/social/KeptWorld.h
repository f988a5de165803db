#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace peers {

// What the social world holds and keeps between runs: people, photos with their likes and
// comments, follows, notifications, sessions, passwords and uploads; "world.json" in the state
// folder, the uploaded pictures in its "pictures/" folder.
struct KeptWorld {
    struct User {
        long long id;
        std::string name, email, gender, location;
        std::optional<long long> birthday;  // seconds since 1970, UTC
        bool anonymous = false;             // no picture of their own yet
        double joined = 0;                  // when the account was made
        std::string facebookId{};
    };
    struct Comment {
        long long id;
        long long userId;
        std::string text{};
        double createdAt;
    };
    struct Like {
        long long userId;
        double createdAt;
    };
    struct Photo {
        long long id;
        long long userId;
        double createdAt;
        std::vector<Like> likes;
        std::vector<Comment> comments;
        std::optional<std::pair<double, double>> place{};  // lat, lng
    };
    struct Follow {
        long long follower, followed;
        double createdAt;
    };
    struct Notice {
        std::string type;
        long long userId;
        long long targetId;
        long long photoId;
        double createdAt;
        std::string text{};
        long long commentId = 0;
    };

    std::vector<User> users;
    std::vector<Photo> photos;
    std::vector<Follow> follows;
    std::vector<Notice> notices;
    std::map<std::string, long long> sessions;          // digest of the cookie -> user
    std::map<std::string, std::string> uploads;         // unique name -> the picture's bytes
    std::map<long long, std::string> uploadedPictures;  // photo id -> the picture's bytes
    // Changed or registered passwords as "salt:digest of salt and password"; else the seed one.
    std::map<long long, std::string> passwords;
    std::map<long long, int> pictureVersions;  // users whose picture was replaced
    // A device registering again keeps its id: known by its vendor, shared or advertising id.
    std::map<std::string, std::string> devicesByIdentifier;
    long long nextDevice = 1;
    long long nextPhoto = 200;
    long long nextComment = 900;
    long long nextUpload = 1;
    int imagesPort = 0;
    int apiPort = 0;

    // Where the world is kept between runs (none: nothing is kept), and the pictures already
    // written there.
    std::string stateFolder;
    std::set<std::string> picturesKept;

    const User* user(long long id) const;
    // A name for an uploaded picture that no earlier upload had.
    std::string newUploadName();

    // The text of "world.json".
    std::string toText() const;
    // The world a last run wrote; false (and the world untouched) when the text is not one.
    // What names someone or something not in it is dropped, and a port outside 1-65535 reads as
    // none; `notes` says what was left out.
    bool load(const std::string& text, std::vector<std::string>* notes = nullptr);
    // Writes the world to the state folder, new pictures first.
    void save();
    std::string picturePath(const std::string& name) const;

  private:
    int dropDangling();
};

}  // namespace peers
