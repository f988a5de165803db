/*
 * Opens the workout store on first need and hands out its model, store and context, which are then
 * kept for the life of the object. A request for the context asks for the store, and that opens it
 * with the model; a failed opening is remembered and not repeated. Saving and wiping go through
 * the same members, and the flags set on the way tell the start-up code which warning to show.
 */
#include "app/core/WorkoutDatabase.h"

#include "app/core/CRFileUtils.h"
#include "app/core/CorvanaModel.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"

namespace {
base::SharedSlot<WorkoutDatabase>& slot() {
    static base::SharedSlot<WorkoutDatabase> slot;
    return slot;
}

void logUnresolved(const base::Error& error) {
    LOG_ERROR("Unresolved error {}, {}", error.description(), error.userInfo().description());
}
// The caller's alert already says that the database cannot be opened, so "cannot open store: path
// too long" is cut to "path too long"; other texts pass unchanged.
std::string withoutPrefix(const std::string& text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}
}  // namespace

std::shared_ptr<WorkoutDatabase> WorkoutDatabase::shared() {
    return slot().get();
}

void WorkoutDatabase::setShared(std::shared_ptr<WorkoutDatabase> delegate) {
    slot().set(std::move(delegate));
}

std::shared_ptr<store::Model> WorkoutDatabase::managedObjectModel() {
    if (!model_) model_ = makeCorvanaModel();
    return model_;
}

std::string WorkoutDatabase::storePath() const {
    auto dir = CRFileUtils::applicationHiddenDocumentsDirectory();
    return dir ? dir.value() + "/" + kStoreFileName : std::string();
}

void WorkoutDatabase::openStore() {
    // Set before anything can fail, so that persistentStoreCoordinator does not try again on each
    // later request.
    storeTried_ = true;
    writesFailing_ = true;  // until a store opens
    std::string path = storePath();
    if (path.empty()) {
        LOG_ERROR("Unresolved error {}, {}", "no hidden documents folder for the store", path);
        storeUnusableReason_ = "its folder cannot be made or used";
        return;
    }
    // A damaged store, or what lies in its place that is no store file, is set aside and a new
    // one opens; a busy or unreachable store is left as it is.
    auto opened = store::Store::openReplacingUnreadable(managedObjectModel(), path);
    // Only this error leads to the store in memory. If that opens, the code below treats it like
    // any other store: writesFailing_ becomes false and saves succeed, though nothing reaches the
    // disk.
    if (!opened && opened.error().code() == store::Store::NotOwned) {
        LOG_ERROR(
            "the workout store {} is not this user's ({}); it is left as it is, and this "
            "run keeps the workouts in memory",
            path, opened.error().description());
        opened = store::Store::open(managedObjectModel(), store::Store::kInMemoryPath);
        storeKeptInMemory_ = opened.ok();
    }
    if (!opened) {
        logUnresolved(opened.error());
        // With a full disk the reason stays empty, which is how the start-up warning tells missing
        // space from a store that cannot be used.
        if (opened.error().code() != store::Store::NoSpace)
            storeUnusableReason_ =
                withoutPrefix(opened.error().localizedDescription(), "cannot open store: ");
        return;
    }
    store_ = opened.value();
    writesFailing_ = false;
}

bool WorkoutDatabase::unreadableStoreSetAside() const {
    return store_ && !store_->unreadableMovedTo().empty();
}

std::shared_ptr<store::Store> WorkoutDatabase::persistentStoreCoordinator() {
    if (!store_ && !storeTried_) openStore();
    return store_;
}

std::shared_ptr<store::Context> WorkoutDatabase::managedObjectContext() {
    if (!context_) {
        // Without a store the context stays null and is asked for again next time, but the store
        // itself is not retried.
        if (auto s = persistentStoreCoordinator()) context_ = store::Context::create(s);
    }
    return context_;
}

bool WorkoutDatabase::saveContext() {
    // A store nobody opened holds no changes: a save does not open it.
    if (!context_ && !storeTried_) return true;
    auto context = managedObjectContext();
    // Reached when an opening was tried and gave no store; the caller learns that nothing can be
    // kept.
    if (!context) return false;
    if (!context->hasChanges()) return true;
    auto saved = context->save();
    if (!saved) logUnresolved(saved.error());
    // Follows the latest real save in both directions: a failure raises the flag and the next
    // success lowers it. A call without changes returns earlier and leaves it as it was.
    writesFailing_ = !saved.ok();
    return saved.ok();
}

void WorkoutDatabase::clearAllData() {
    // Opens the store if nobody has yet, so a wipe also works as the first use of the database.
    auto s = persistentStoreCoordinator();
    if (!s) return;
    if (auto wiped = s->wipe(); !wiped) logUnresolved(wiped.error());
    LOG_INFO("Data Reset");
    if (context_) context_->reset();
}

std::string WorkoutDatabase::applicationDocumentsDirectory() const {
    return CRFileUtils::documentsDirectory();
}
