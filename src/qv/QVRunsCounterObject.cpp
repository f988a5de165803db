/*
 * Converts the launch record to and from a keyed archive and tells whether the user came from an
 * earlier version. Fields are optional, and an unset one is left out of the archive and comes back
 * unset, so "unknown" stays distinct from 0.
 */
#include "qv/QVRunsCounterObject.h"

#include "platform/base/KeyedArchive.h"

namespace {

// A flag as stored by anyone: a boolean, or a number that is not zero.
bool isTrue(const base::Value* value) {
    if (!value) return false;
    if (auto b = value->getBool()) return *b;
    if (auto i = value->getInteger()) return *i != 0;
    return false;
}

}  // namespace

// The metadata flag settles it when true; otherwise both versions have to be known. First 7 and
// last 9 is an update, 7 and 7 is not.
bool QVRunsCounterObject::isUpdate() const {
    if (metadata_) {
        auto it = metadata_->find(kUserIsOldKey);
        if (it != metadata_->end() && isTrue(&it->second)) return true;
    }
    return firstVersion_ && lastVersion_ && *lastVersion_ > *firstVersion_;
}

base::Result<base::Data> QVRunsCounterObject::encodeWithCoder() const {
    base::Dictionary record;
    // Generic because the fields differ in type.
    auto put = [&record](const char* key, const auto& field) {
        if (field) record[key] = base::Value(*field);
    };
    // The archive is built from these fields alone, so a new field needs a line here and one in
    // `initWithCoder` under the same key; otherwise its value is lost when the record is loaded
    // and saved again.
    put(kFirstVersionKey, firstVersion_);
    put(kFirstShortVersionKey, firstShortVersion_);
    put(kFirstLaunchDateKey, firstLaunchDate_);
    put(kLastVersionKey, lastVersion_);
    put(kLastShortVersionKey, lastShortVersion_);
    put(kLastLaunchDateKey, lastLaunchDate_);
    put(kLastUpdateDateKey, lastUpdateDate_);
    put(kNumberOfRunsKey, numberOfRuns_);
    put(kNumberOfRunsLastVersionKey, numberOfRunsLastVersion_);
    put(kMetadataKey, metadata_);
    return base::encodeArchive(record, kClassName);
}

base::Result<QVRunsCounterObject> QVRunsCounterObject::initWithCoder(const base::Data& bytes) {
    base::ArchiveReader reader(BASE_TRY(base::decodeArchive(bytes)));
    // Bytes that do not decode have already returned their error above; this turns away an archive
    // of another class, or one with no class name.
    if (reader.className() != std::optional<std::string>(kClassName)) {
        return base::Error::withDescription(base::kBaseErrorDomain, base::kMalformedArchiveError,
                                            "the archive holds no runs counter record");
    }
    QVRunsCounterObject object;
    object.firstVersion_ = reader.integer(kFirstVersionKey);
    object.firstShortVersion_ = reader.string(kFirstShortVersionKey);
    object.firstLaunchDate_ = reader.date(kFirstLaunchDateKey);
    object.lastVersion_ = reader.integer(kLastVersionKey);
    object.lastShortVersion_ = reader.string(kLastShortVersionKey);
    object.lastLaunchDate_ = reader.date(kLastLaunchDateKey);
    object.lastUpdateDate_ = reader.date(kLastUpdateDateKey);
    object.numberOfRuns_ = reader.integer(kNumberOfRunsKey);
    object.numberOfRunsLastVersion_ = reader.integer(kNumberOfRunsLastVersionKey);
    if (const base::Dictionary* metadata = reader.dictionary(kMetadataKey))
        object.metadata_ = *metadata;
    return object;
}
