#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/base/Error.h"
#include "platform/store/EntityObject.h"

class QVSPhoto;
class QVSUser;

// A local marker of a reported photo or user; the screens skip what it names. Kept only in the
// social store, never deleted.
class QVSComplaint : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSComplaint";
    enum Type { PhotoComplaint = 1, UserComplaint = 2 };
    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&)>;

    int type() const { return static_cast<int>(getInt("type")); }
    std::int64_t value() const { return getInt("value"); }

    static QVSComplaint complaintWithPhoto(const QVSPhoto& photo);
    static QVSComplaint complaintWithUser(const QVSUser& user);
    // Makes the marker (once) and saves the store; the completion gets the save's error.
    static void createComplaintWithPhoto(const QVSPhoto& photo, const Completion& completion);
    static void createComplaintWithUser(const QVSUser& user, const Completion& completion);
};
