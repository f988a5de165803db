/*
 * Keeps one stored object's attribute values, to-one targets and to-many members in the same
 * allocation as the object, and reads them from its context when they are first needed. Making an
 * object sizes its slots from the entity, and the allocator passes their address to the
 * constructor through a thread-local. An attribute change is checked and coerced, keeps the old
 * state through willChange, is stored, and is then reported to the context. Relationship changes
 * are checked here and handed to the context, which friendship lets call back into the one-sided
 * link edits.
 */
#include "platform/store/Object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Context.h"
#include "platform/store/Matching.h"
#include "platform/store/ObjectArena.h"
#include "platform/store/Store.h"

namespace store {

namespace {

base::Error objectError(const std::string& text) {
    return base::Error::withDescription(Store::kErrorDomain, Store::BadRequest, text);
}

// The slot of the named relationship when it is of the asked kind, else -1.
int relationshipSlot(const Entity& entity, std::string_view name, bool toMany) {
    // The index found here serves both the to-one and the to-many array, as each has an entry for
    // every relationship; the kind check keeps a caller from using the wrong one.
    int i = entity.relationshipIndex(name);
    if (i < 0 || entity.relationships()[std::size_t(i)].toMany != toMany) return -1;
    return i;
}

std::string noRelationship(const Entity& entity, std::string_view name, bool toMany) {
    return entity.name() + " has no " + (toMany ? "to-many" : "to-one") + " relationship " +
           std::string(name);
}

// Object::make hands the allocator its context's arena; the allocator hands the slots' address
// to the object's constructor. Contexts live on the main thread, one make at a time.
thread_local ObjectArena* pendingArena = nullptr;
// Set by allocate and taken by the constructor that runs right after it, which resets it to null
// so that no later object can pick up the same slots.
thread_local void* pendingSlots = nullptr;

// Puts the slots behind the shared control block that holds the object. The control block keeps
// a copy, so that the block goes back to where it came from.
template <class T>
struct SlotAllocator {
    using value_type = T;
    explicit SlotAllocator(std::uint32_t slotBytes, bool inArena)
        : slotBytes(slotBytes), inArena(inArena) {}
    // allocate_shared converts the allocator to one for its own control block type, so T in
    // allocate is that block and not Object. The slot size and origin must survive the conversion.
    template <class U>
    SlotAllocator(const SlotAllocator<U>& other)
        : slotBytes(other.slotBytes), inArena(other.inArena) {}

    // Rounds the block up so that the slots behind it start at the strictest standard alignment.
    // With an alignment of 16, a block of 100 bytes gives (100 + 15) / 16 * 16 = 112, and the
    // slots start at byte 112.
    static std::size_t head(std::size_t n) {
        constexpr std::size_t align = alignof(std::max_align_t);
        return (n * sizeof(T) + align - 1) / align * align;
    }
    T* allocate(std::size_t n) {
        const std::size_t bytes = head(n) + slotBytes;
        auto* block = static_cast<std::byte*>(inArena ? pendingArena->allocate(bytes)
                                                      : ::operator new(bytes));
        pendingSlots = block + head(n);
        return reinterpret_cast<T*>(block);
    }
    // Runs when the last shared or weak reference goes. The size must come out as it did in
    // allocate. The arena itself is not needed: its deallocate is static and finds the chunk from
    // the address, so an object may outlive its context.
    void deallocate(T* p, std::size_t n) {
        if (inArena)
            ObjectArena::deallocate(p, head(n) + slotBytes);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const SlotAllocator<U>& other) const {
        // Equal allocators must be able to free each other's blocks, which takes the same slot
        // size and the same origin.
        return slotBytes == other.slotBytes && inArena == other.inArena;
    }

    std::uint32_t slotBytes;
    bool inArena;
};

// A context that holds this many objects (about 1.5 MB) takes its next ones from its arena: a
// chunk of huge pages then costs less than the small pages it replaces.
constexpr std::size_t kArenaAfter = 4096;

}  // namespace

struct Object::Slots {};

// A bulk insert costs this object, its control block and its slots a row: keep it small.
static_assert(sizeof(Object) <= 80);

ObjectPtr Object::make(Context& context, const Entity& entity, ObjectId id) {
    // Every relationship gets both an ObjectId and a ToMany, whichever kind it is, so a
    // relationship index needs no translation. Three attributes and two relationships take 3
    // Values, 2 ObjectIds and 2 ToManys.
    const std::size_t rels = entity.relationships().size();
    const auto slotBytes = std::uint32_t(entity.attributes().size() * sizeof(base::Value) +
                                         rels * (sizeof(ObjectId) + sizeof(ToMany)));
    // Decided once per object and kept in its allocator, because the context's count may have
    // fallen below the threshold by the time the block is freed.
    const bool inArena = context.objects_.size() >= kArenaAfter;
    pendingArena = &context.arena_;
    return std::allocate_shared<Object>(SlotAllocator<Object>(slotBytes, inArena), Slots{}, context,
                                        entity, id);
}

Object::Object(Slots, Context& context, const Entity& entity, ObjectId id)
    : owner_(&context),
      entity_(&entity),
      id_(id),
      slots_(std::exchange(pendingSlots, nullptr)),
      attributeCount_(std::uint16_t(entity.attributes().size())),
      relationshipCount_(std::uint16_t(entity.relationships().size())) {
    // The slots are raw memory until here. Both counts must be set first, since toOne() and
    // toMany() find their start by stepping over the arrays before them.
    std::uninitialized_value_construct_n(values().data(), attributeCount_);
    std::uninitialized_value_construct_n(toOne().data(), relationshipCount_);
    std::uninitialized_value_construct_n(toMany().data(), relationshipCount_);
}

// Ends the lifetimes the constructor began by hand; the memory goes back with the control block.
// The to-one ids get no destroy call, so ObjectId must not come to own anything.
Object::~Object() {
    std::destroy(values().begin(), values().end());
    std::destroy(toMany().begin(), toMany().end());
}

// Writes the slots directly, without willChange or noteUpdated, so a row taken in does not count
// as a change. A row shorter than the slots leaves the rest as they were, and a longer one is cut
// off.
void Object::takeRow(std::vector<base::Value>&& values, std::vector<ObjectId>&& toOne) {
    auto mine = this->values();
    std::move(values.begin(), values.begin() + std::ptrdiff_t(std::min(values.size(), mine.size())),
              mine.begin());
    auto links = this->toOne();
    std::copy_n(toOne.begin(), std::min(toOne.size(), links.size()), links.begin());
}

Object::Snapshot Object::snapshot() const {
    return Snapshot{{values().begin(), values().end()}, {toOne().begin(), toOne().end()}};
}

bool Object::rowChanged() const {
    // Without a snapshot, or with the values still unread, there is nothing to compare, so the
    // answer is the cautious one.
    if (!saved_ || fault_) return true;
    const auto now = values();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const base::Value& before = saved_->values[i];
        // The type is compared as well, so a value that changed type counts as a change even where
        // == calls the two equal.
        if (now[i].type() != before.type() || !(now[i] == before)) return true;
    }
    return !std::equal(toOne().begin(), toOne().end(), saved_->toOne.begin(), saved_->toOne.end());
}

std::shared_ptr<Context> Object::context() const {
    // detached_ has to be tested first, as owner_ may dangle afterwards. The lock gives null once
    // the context's last owner has gone, even before it has detached this object.
    return detached_ ? nullptr : owner_->weak_from_this().lock();
}

void Object::ensureLoaded() const {
    if (!fault_ || detached_) return;
    if (auto ctx = context()) ctx->loadValues(const_cast<Object&>(*this));
    // Cleared after the load whatever its outcome, so the row is asked for once. A detached object
    // returns earlier and keeps its fault.
    fault_ = false;
}

// Hands back a strong reference, so the context outlives the edit the caller goes on to make.
base::Status Object::checkWritable(std::shared_ptr<Context>& context) const {
    context = this->context();
    if (!context) return objectError("object " + id_.description() + " is not valid");
    if (deleted_) return objectError("object " + id_.description() + " is deleted");
    return {};
}

void Object::willChange(Context& context) {
    context.recordForSavepoint(*this);
    // An inserted object has no stored state to return to, and an existing snapshot must stay. If
    // a stored 1 is set to 2 and then to 3, the snapshot still holds 1.
    if (inserted_ || saved_) return;
    // The snapshot has to copy the row's real values, not slots that are still unread.
    ensureLoaded();
    saved_ = std::make_unique<Snapshot>(snapshot());
}

base::Value Object::value(std::string_view attribute) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = entity_->attributeIndex(attribute);
    if (i < 0) {
        LOG_WARNING("{} has no attribute {}", entity_->name(), attribute);
        return {};
    }
    ensureLoaded();
    return values()[std::size_t(i)];
}

base::Status Object::set(std::string_view attribute, base::Value value) {
    BASE_DCHECK_MAIN_THREAD();
    int i = entity_->attributeIndex(attribute);
    if (i < 0) {
        std::shared_ptr<Context> ctx;
        // An invalid or deleted object reports that first, ahead of the unknown name.
        BASE_TRY(checkWritable(ctx));
        return objectError(entity_->name() + " has no attribute " + std::string(attribute));
    }
    return assign(std::size_t(i), std::move(value));
}

// The reference points into the object's slots: it lasts no longer than the object and shows later
// assignments.
const base::Value& Object::valueAt(std::size_t slot) const {
    BASE_DCHECK_MAIN_THREAD();
    ensureLoaded();
    return values()[slot];
}

base::Status Object::setValueAt(std::size_t slot, const base::Value& value) {
    BASE_DCHECK_MAIN_THREAD();
    // assign coerces and moves from its argument, so it gets a copy and the caller's value stays
    // untouched.
    return assign(slot, base::Value(value));
}

base::Status Object::assign(std::size_t slot, base::Value&& value) {
    Context* ctx = liveContext();
    if (!ctx || deleted_) {
        std::shared_ptr<Context> held;
        BASE_TRY(checkWritable(held));  // gives the reason
        return objectError("object " + id_.description() + " is not valid");
    }
    const Attribute& attr = entity_->attributes()[slot];
    // Coercion comes before the load and the comparison: a value that does not fit costs no read,
    // and the equality test below sees the value as it would be stored.
    if (!matching::coerceInPlace(value, attr.type)) {
        LOG_WARNING("{}.{}: {} does not fit {}", entity_->name(), attr.name, value.description(),
                    attributeTypeName(attr.type));
        return objectError("value does not fit " + entity_->name() + "." + attr.name);
    }
    if (fault_) ensureLoaded();
    auto& current = values()[slot];
    // Setting an equal value ends here, with no snapshot taken and the object not marked as
    // updated.
    if (current.type() == value.type() && current == value) return {};
    // An object inserted since the last save has no saved state to keep, nor a list to join,
    // unless a savepoint is open.
    const bool fresh = inserted_ && !ctx->savepoint_;
    if (!fresh) willChange(*ctx);
    current = std::move(value);
    if (!fresh) ctx->noteUpdated(*this);
    return {};
}

std::int64_t Object::intValue(std::string_view a, std::int64_t fallback) const {
    return value(a).intValue(fallback);
}
double Object::doubleValue(std::string_view a, double fallback) const {
    return value(a).doubleValue(fallback);
}
bool Object::boolValue(std::string_view a, bool fallback) const {
    return value(a).boolValue(fallback);
}
std::string Object::stringValue(std::string_view a, std::string fallback) const {
    return value(a).stringValue(std::move(fallback));
}
std::optional<base::Time> Object::dateValue(std::string_view a) const {
    return value(a).getDate();
}
base::Data Object::dataValue(std::string_view a) const {
    // getData points into the value, so the value needs a name to live until the bytes are copied.
    base::Value v = value(a);
    const base::Data* d = v.getData();
    return d ? *d : base::Data();
}

const std::vector<ObjectId>& Object::loadedSet(int slot) const {
    auto& set = toMany()[std::size_t(slot)];
    if (!set.loaded) {
        // Marked before the load, so a nested call for this slot does not start a second one.
        // Without a context the set stays empty.
        set.loaded = true;
        if (auto ctx = context())
            set.ids = ctx->loadToMany(*this, entity_->relationships()[std::size_t(slot)]);
    }
    return set.ids;
}

ObjectPtr Object::related(std::string_view relationship) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = relationshipSlot(*entity_, relationship, false);
    if (i < 0) {
        LOG_WARNING("{}", noRelationship(*entity_, relationship, false));
        return nullptr;
    }
    // To-one targets arrive with the row, so an unread object has to be loaded before its slot
    // means anything.
    ensureLoaded();
    ObjectId target = toOne()[std::size_t(i)];
    auto ctx = context();
    if (!target.isValid() || !ctx) return nullptr;
    return ctx->objectWithId(target);
}

std::vector<ObjectPtr> Object::relatedSet(std::string_view relationship) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) {
        LOG_WARNING("{}", noRelationship(*entity_, relationship, true));
        return {};
    }
    auto ctx = context();
    if (!ctx) return {};
    std::vector<ObjectPtr> out;
    for (const ObjectId& id : loadedSet(i)) {
        ObjectPtr o = ctx->registered(id);
        // Ids the context has no registered object for, and members deleted but still listed, are
        // passed over. With ids 4, 7 and 9, where 7 is deleted and 9 is not registered, only 4 is
        // returned.
        if (o && !o->deleted_) out.push_back(std::move(o));
    }
    return out;
}

std::size_t Object::relatedCount(std::string_view relationship) const {
    const Relationship* rel = entity_->relationship(relationship);
    // An unknown name falls through to relatedSet, which logs it and gives 0.
    if (rel && !rel->toMany) return related(relationship) ? 1 : 0;
    return relatedSet(relationship).size();
}

base::Status Object::setRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, false);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, false));
    // Checks come before the link, so a refused call leaves both sides as they were. Null skips
    // the check and reaches link as a request to clear.
    if (object) BASE_TRY(object->checkRelatable(ctx, entity_->relationships()[std::size_t(i)]));
    ctx->link(*this, i, object.get());
    return {};
}

base::Status Object::addRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    if (!object) return objectError("no object to add");
    BASE_TRY(object->checkRelatable(ctx, entity_->relationships()[std::size_t(i)]));
    ctx->link(*this, i, object.get());
    return {};
}

base::Status Object::removeRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    // Removing nothing succeeds, whereas addRelated refuses a null object.
    if (!object) return {};
    ctx->unlink(*this, i, *object);
    return {};
}

// This object as the target of `rel` from an object of `context`.
base::Status Object::checkRelatable(const std::shared_ptr<Context>& context,
                                    const Relationship& rel) const {
    std::shared_ptr<Context> own;
    // The target must be writable too, because keeping the inverse in step can change it.
    BASE_TRY(checkWritable(own));
    if (own != context) return objectError("related object is in another context");
    if (!isKindOf(rel.destination))
        return objectError(entity_->name() + " is not a " + rel.destination);
    return {};
}

base::Status Object::setRelatedSet(std::string_view relationship, std::vector<ObjectPtr> objects) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    const Relationship& rel = entity_->relationships()[std::size_t(i)];
    // The whole list is checked before anything is replaced, so one bad object at the end leaves
    // the old set intact.
    for (const auto& o : objects) {
        if (!o) return objectError("no object to add");
        BASE_TRY(o->checkRelatable(ctx, rel));
    }
    ctx->replaceLinks(*this, i, objects);
    return {};
}

void Object::linkOne(int slot, ObjectId target) {
    ensureLoaded();
    // Stopping on an unchanged target keeps the object from being marked as updated for nothing.
    if (toOne()[std::size_t(slot)] == target) return;
    auto ctx = context();
    if (!ctx) return;
    willChange(*ctx);
    toOne()[std::size_t(slot)] = target;
    ctx->noteUpdated(*this);
}

void Object::linkAdd(int slot, ObjectId target) {
    // Called for its effect: the stored members must be in the list before the duplicate search,
    // or a member already there would be added twice.
    loadedSet(slot);
    auto& set = toMany()[std::size_t(slot)];
    if (std::find(set.ids.begin(), set.ids.end(), target) != set.ids.end()) return;
    auto ctx = context();
    if (!ctx) return;
    willChange(*ctx);
    set.ids.push_back(target);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

void Object::linkRemove(int slot, ObjectId target) {
    loadedSet(slot);
    auto& set = toMany()[std::size_t(slot)];
    auto it = std::find(set.ids.begin(), set.ids.end(), target);
    if (it == set.ids.end()) return;
    auto ctx = context();
    if (!ctx) return;
    willChange(*ctx);
    // The iterator dates from before willChange, so nothing called in between may edit this list.
    set.ids.erase(it);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

void Object::linkReplace(int slot, std::vector<ObjectId> targets) {
    auto ctx = context();
    if (!ctx) return;
    willChange(*ctx);
    auto& set = toMany()[std::size_t(slot)];
    // Taken as given, with no comparison or duplicate search: the set becomes dirty even if the
    // members are the same.
    set.ids = std::move(targets);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

std::string Object::description() const {
    std::string out = "<" + entity_->name() + " " + id_.description();
    // An unread object prints only its entity and id, so describing it for a log never triggers a
    // load.
    if (!fault_)
        for (std::size_t i = 0; i < values().size(); ++i)
            out += " " + entity_->attributes()[i].name + "=" + values()[i].description();
    return out + ">";
}

}  // namespace store
