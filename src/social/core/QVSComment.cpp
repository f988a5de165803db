/*
 * Reads a stored comment's links to its author and photo, and sends its deletion to the server by
 * both ids.
 */
#include "social/core/QVSComment.h"

#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSUser.h"

QVSUser QVSComment::user() const {
    return getRelated<QVSUser>("user");
}

std::int64_t QVSComment::photoId() const {
    auto photo = object() ? object()->related("photo") : nullptr;
    // Gives 0 where the comment has no stored object or no related photo.
    return photo ? photo->intValue("photoId") : 0;
}

void QVSComment::deleteCommentWithHandler(std::function<void()> handler) {
    QVSObjectRequest::sendRoute(
        "DeleteComment", {{"photoId", photoId()}, {"commentId", commentId()}}, {},
        [handler = std::move(handler)](const std::optional<base::Error>& error) {
            if (!error && handler) handler();
        });
}
