/*
 * Finds and makes the stored markers of reports, each identified by a type and an id. The public
 * methods only choose the type and read the id; two helpers do the work in the shared social
 * context. Making one looks for it first, so a repeated report inserts and saves nothing, and the
 * completion runs before the call returns.
 */
#include "social/core/QVSComplaint.h"

#include "platform/base/Log.h"
#include "platform/store/Context.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"

namespace {

// Photo and user ids may coincide, so type and value must both match: photo 42 is (1, 42), user 42
// is (2, 42). Without a context the result is empty.
QVSComplaint find(int type, std::int64_t value) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return QVSComplaint();
    auto found =
        context->fetch(store::FetchRequest(QVSComplaint::kEntityName)
                           .where(store::Predicate::allOf({store::Predicate::eq("type", type),
                                                           store::Predicate::eq("value", value)}))
                           .limitTo(1));
    return found.ok() && !found->empty() ? QVSComplaint(found->front()) : QVSComplaint();
}

void create(int type, std::int64_t value, const QVSComplaint::Completion& completion) {
    if (find(type, value)) {
        if (completion) completion(std::nullopt);
        return;
    }
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    auto marker = context->insert(QVSComplaint::kEntityName);
    (void)marker->set("type", type);
    (void)marker->set("value", value);
    // Without a current user the marker is kept unlinked; lookups do not use the link.
    if (QVSUser user = QVSUser::currentUser()) (void)marker->setRelated("user", user.object());
    auto saved = context->save();
    if (!saved.ok()) {
        LOG_ERROR("social: complaint marker not saved: {}", saved.error().description());
        // Only the marker goes: the shared context holds other screens' unsaved objects too.
        context->deleteObject(marker);
        if (completion) completion(saved.error());
        return;
    }
    if (completion) completion(std::nullopt);
}

}  // namespace

QVSComplaint QVSComplaint::complaintWithPhoto(const QVSPhoto& photo) {
    return find(PhotoComplaint, photo.photoId());
}

QVSComplaint QVSComplaint::complaintWithUser(const QVSUser& user) {
    return find(UserComplaint, user.userId().value_or(0));
}

void QVSComplaint::createComplaintWithPhoto(const QVSPhoto& photo, const Completion& completion) {
    create(PhotoComplaint, photo.photoId(), completion);
}

void QVSComplaint::createComplaintWithUser(const QVSUser& user, const Completion& completion) {
    create(UserComplaint, user.userId().value_or(0), completion);
}
