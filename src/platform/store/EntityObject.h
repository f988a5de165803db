/*
 * Gives entity classes typed getters and setters over a single store Object, which holds the
 * values; the view itself holds only the handle. Each accessor tests that handle first, so a view
 * without an object reads as fallbacks, empty strings or empty sets and ignores writes. Derived
 * classes call the protected accessors with their property names, and the related-object getters
 * build further views from the handles the Object returns.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Object.h"

namespace store {

// Base of the system's entity classes: a thin typed view over one store Object.
//   class FitnessLesson : public store::EntityObject {
//   public:
//       static constexpr const char* kEntityName = "FitnessLesson";
//       using EntityObject::EntityObject;
//       std::string lessonId() const { return getString("lessonId"); }
//   };
class EntityObject {
  public:
    EntityObject() = default;
    explicit EntityObject(ObjectPtr object) : object_(std::move(object)) {}
    virtual ~EntityObject() = default;

    const ObjectPtr& object() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Compares handles, not property values: two empty views are equal, while two different
    // objects with the same values are not.
    bool operator==(const EntityObject& o) const { return object_ == o.object_; }

    // Wraps objects as T (T constructible from ObjectPtr).
    template <class T>
    static std::vector<T> wrap(const std::vector<ObjectPtr>& objects) {
        std::vector<T> out;
        out.reserve(objects.size());
        // Null handles are wrapped too, so the result keeps the length and order of the input.
        for (const auto& o : objects) out.emplace_back(o);
        return out;
    }

  protected:
    base::Value get(std::string_view key) const {
        return object_ ? object_->value(key) : base::Value();
    }
    std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const {
        return object_ ? object_->intValue(key, fallback) : fallback;
    }
    double getDouble(std::string_view key, double fallback = 0) const {
        return object_ ? object_->doubleValue(key, fallback) : fallback;
    }
    bool getBool(std::string_view key, bool fallback = false) const {
        return object_ ? object_->boolValue(key, fallback) : fallback;
    }
    std::string getString(std::string_view key) const {
        return object_ ? object_->stringValue(key) : std::string();
    }
    std::optional<base::Time> getDate(std::string_view key) const {
        return object_ ? object_->dateValue(key) : std::nullopt;
    }
    void put(std::string_view key, base::Value v) {
        if (object_) (void)object_->set(key, std::move(v));
    }
    template <class T>
    T getRelated(std::string_view rel) const {
        // Without an object T gets a null handle, so getters can be chained across relationships
        // with no test between the steps.
        return T(object_ ? object_->related(rel) : nullptr);
    }
    template <class T>
    std::vector<T> getRelatedSet(std::string_view rel) const {
        return object_ ? wrap<T>(object_->relatedSet(rel)) : std::vector<T>();
    }
    void putRelated(std::string_view rel, const EntityObject& other) {
        // An empty other passes a null handle on to setRelated.
        if (object_) (void)object_->setRelated(rel, other.object_);
    }
    void addRelated(std::string_view rel, const EntityObject& other) {
        if (object_) (void)object_->addRelated(rel, other.object_);
    }

  private:
    ObjectPtr object_;
};

}  // namespace store
