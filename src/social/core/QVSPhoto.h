#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"
#include "social/core/QVSComment.h"
#include "social/core/QVSImage.h"

class QVSUser;

// One photo of the social service as the store keeps it, with its requests and the upload.
class QVSPhoto : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSPhoto";
    using EntityObject::EntityObject;
    using Handler = std::function<void(const std::optional<base::Error>&)>;

    QVSPhoto() = default;
    // A photo known by its id alone (a link, a strip cell) until it is stored.
    explicit QVSPhoto(int64_t photoId) : photoId_(photoId) {}

    int64_t photoId() const { return object() ? getInt("photoId") : photoId_; }
    std::string bundleId() const { return getString("bundleId"); }
    bool hasLiked() const { return getBool("hasLiked"); }
    double createdAt() const { return getDouble("createdAt"); }
    // The paging cursor: a feed's next page continues after the photo with this one.
    std::string fromId() const { return getString("fromId"); }
    // Whether the server holds more likers or comments than the photo's lists carry.
    bool hasMoreLikes() const { return getBool("hasMoreLikes"); }
    bool hasMoreComments() const { return getBool("hasMoreComments"); }
    // The author; empty until the photo's user is stored.
    QVSUser user() const;
    int64_t likeCount() const { return getInt("likeCount"); }
    int64_t commentCount() const { return getInt("commentCount"); }

    // One image of the size; any one when several match.
    QVSImage feedImage() const { return imageOfType(QVSImage::FeedSize); }
    QVSImage profileImage() const { return imageOfType(QVSImage::ProfileSize); }
    QVSImage thumbImage() const { return imageOfType(QVSImage::Thumbnail); }
    // Likes newest first; the 10 newest under a photo with 11 or more.
    std::vector<store::ObjectPtr> sortedLikes() const;
    std::vector<store::ObjectPtr> shortLikes() const;
    // Comments oldest first (ascending) or newest first; the 5 newest under a photo with 6 or
    // more, newest first.
    std::vector<QVSComment> sortedComments() const { return sortedCommentsAscending(true); }
    std::vector<QVSComment> sortedCommentsAscending(bool ascending) const;
    std::vector<QVSComment> shortComments() const;

    // "icon_<bundle id>.png" of the application that posted the photo; none without a bundle id
    // or with one that is not a plain bundle identifier (letters, digits, "-", "." between
    // parts), so no server text can name another file.
    std::optional<std::string> appIconName() const;
    // Caches/QVSocial/icons/<appIconName>, whether or not it was downloaded.
    std::optional<std::string> localAppIconPath() const;
    // "file://" and the path, once the file exists.
    std::optional<std::string> localAppIconUrl() const;
    // Asks the social server (HTTPS) for the icon's address ("apps/icon.php?app=<bundle id>"),
    // then downloads it (`loadAppIconWithUrl`). A reply without "url": -1011.
    void loadAppIconWithCompletion(Handler completion) const;
    void loadAppIconWithUrl(const std::string& url, Handler completion) const;
    static bool isValidBundleId(const std::string& bundleId);

    // The stored photo, or a new unsaved one with the id in the default context.
    static QVSPhoto photoWithId(int64_t photoId);

    // Reads the photo's details, likers or comments into the store ("object_type" = "photo");
    // a failure goes to the manager's alerts; the completion runs after success and failure
    // alike.
    void getPhotoInfoWithRouteName(const std::string& routeName, std::function<void()> completion);
    void getPhotoInfoWithCompletion(std::function<void()> completion);
    void getPhotoLikersWithCompletion(std::function<void()> completion);
    void getPhotoCommentsWithCompletion(std::function<void()> completion);
    // The handlers get the exchange's or the status's error, or none; the store is not changed.
    void postComment(const std::string& text, Handler handler) const;
    void postLikeWithHandler(Handler handler) const;
    void postUnlikeWithHandler(Handler handler) const;
    // Once the server deleted it, the photo leaves the store (its images, likes and comments
    // with it), and so every stored page.
    void deletePhotoWithHandler(Handler handler) const;
    void removeFromStore() const;
    // Reports the photo; the complaint marker is made only when the server accepted.
    void postComplaintWithHandler(Handler handler) const;

    // Error, unique name of the uploaded file (empty when the upload reply named none).
    using UploadCompletion =
        std::function<void(const std::optional<base::Error>&, const std::string& uniqueName)>;

    // Uploads JPEG bytes ("object/upload?object_type=photo", multipart "upload" / "photo.jpg" /
    // "image/jpeg"), adds the photo ("object/add", with "lat" and "lng" when the location is
    // known), then posts the comment without waiting for it. The upload delegate hears started,
    // then finished or failed; a failed step's error goes to the manager's alerts first. Signed
    // out: nothing is sent and the completion gets 401.
    static void uploadWithData(const base::Data& jpeg, const std::optional<std::string>& comment,
                               UploadCompletion completion);
    // The "PostComment" route with the text; the handler gets the exchange's error or the
    // reply's status (status 1 and a banned user are handled as for every route).
    static void postComment(const std::string& text, int64_t photoId, Handler handler);

  private:
    QVSImage imageOfType(int type) const;

    int64_t photoId_ = 0;
};
