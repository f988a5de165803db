#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// One photo of the social feed. Least form: its numeric id, which links and callers use; and the
// photo upload.
class QVSPhoto {
  public:
    explicit QVSPhoto(int64_t photoId) : photoId_(photoId) {}

    int64_t photoId() const { return photoId_; }

    // Error, unique name of the uploaded file (empty when the upload reply named none).
    using UploadCompletion =
        std::function<void(const std::optional<base::Error>&, const std::string& uniqueName)>;

    // Uploads JPEG bytes ("object/upload?object_type=photo", multipart "upload" / "photo.jpg" /
    // "image/jpeg"), adds the photo ("object/add", with "lat" and "lng" when the location is
    // known), then posts the comment without waiting for it. The upload delegate hears started,
    // then finished or failed. Signed out: nothing is sent and the completion gets 401.
    static void uploadWithData(const base::Data& jpeg, const std::optional<std::string>& comment,
                               UploadCompletion completion);
    // POST "object/:photoId/comment" with the text; the handler gets the error.
    static void postComment(const std::string& text, int64_t photoId,
                            std::function<void(const std::optional<base::Error>&)> handler);

  private:
    int64_t photoId_;
};
