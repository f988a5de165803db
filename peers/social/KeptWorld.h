#pragma once

#include <cstddef>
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
    // Who follows whom, looked up both ways: a person's followers and the people they follow,
    // each list ordered by the other person's id, so that a page of one costs what it holds.
    class Follows {
      public:
        struct Link {
            long long other;
            double createdAt;
        };
        bool contains(long long follower, long long followed) const;
        // False when the follow is there already.
        bool add(long long follower, long long followed, double createdAt);
        bool remove(long long follower, long long followed);
        const std::vector<Link>& followersOf(long long userId) const;
        const std::vector<Link>& followingOf(long long userId) const;
        std::size_t size() const { return size_; }
        // Every follow, by follower and then followed.
        std::vector<Follow> all() const;
        // The follows of a list, a follow listed again merged into its first; how many were.
        std::size_t assign(std::vector<Follow> list);

      private:
        std::map<long long, std::vector<Link>> followers_, following_;
        std::size_t size_ = 0;
    };

    // The largest id a request path can name (fifteen digits): no id past it is given or kept.
    static constexpr long long kLargestId = 999'999'999'999'999;
    // A user's picture is replaced at most this many times.
    static constexpr int kLargestPictureVersion = 1'000'000;
    struct Notice {
        std::string type;
        long long userId;
        long long targetId;
        long long photoId;
        double createdAt;
        std::string text{};
        long long commentId = 0;
    };

    std::vector<User> users;  // ordered by id
    std::vector<Photo> photos;
    Follows follows;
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
    // written there; none are read or written when its "pictures" is no folder of its own.
    std::string stateFolder;
    bool keepsPictures = true;
    std::set<std::string> picturesKept;

    const User* user(long long id) const;
    // New ids, none when the next would be past the largest: the world keeps only what it reads.
    std::optional<long long> newUserId() const;
    std::optional<long long> newPhotoId();
    std::optional<long long> newCommentId();
    std::optional<std::string> newDeviceId();
    // A name for an uploaded picture that no earlier upload had.
    std::optional<std::string> newUploadName();

    // The text of "world.json".
    std::string toText() const;
    // The world a last run wrote; false (and the world untouched) when the text is no JSON
    // object with a list of users. A record that does not read, or names someone or something
    // not in the world, is left out; one listed again is merged into its first; a port that is
    // none in 1-65535 reads as none. `notes` says what was left out.
    bool load(std::string text, std::vector<std::string>* notes = nullptr);
    // Writes the world to the state folder, new pictures first.
    void save();
    std::string picturePath(const std::string& name) const;

  private:
    std::size_t dropDangling(std::vector<Follow>& followList);
    std::size_t mergeRepeated();
    void moveCountersPastIdsInUse();
};

}  // namespace peers
