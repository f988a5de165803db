#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/base/Time.h"

namespace base {

using Data = std::vector<std::uint8_t>;

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// An opaque reference to a live object carried inside a Value (notification user info and the
// like). It never survives a conversion to JSON or a property list.
class ObjectHandle {
  public:
    ObjectHandle() = default;
    template <class T>
    explicit ObjectHandle(std::shared_ptr<T> object)
        : object_(std::move(object)), type_(typeid(T)) {}

    template <class T>
    std::shared_ptr<T> as() const {
        if (!object_ || !matches(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(object_);
    }
    const void* get() const { return object_.get(); }
    bool matches(const std::type_info& type) const;
    bool operator==(const ObjectHandle& o) const { return object_ == o.object_; }

  private:
    std::shared_ptr<void> object_;
    std::type_index type_ = typeid(void);
};

// A dictionary held outside its Value, so that a Value stays the size of a string: a map is
// larger than every other alternative, and most values are scalars and short texts. Without a
// map it reads as an empty dictionary.
class DictionaryBox {
  public:
    DictionaryBox() noexcept = default;
    explicit DictionaryBox(Dictionary d);
    DictionaryBox(const DictionaryBox& other);
    DictionaryBox(DictionaryBox&& other) noexcept = default;
    DictionaryBox& operator=(const DictionaryBox& other);
    DictionaryBox& operator=(DictionaryBox&& other) noexcept;
    ~DictionaryBox();

    const Dictionary& get() const;
    Dictionary& get();  // makes the map when there is none
    bool operator==(const DictionaryBox& other) const;

  private:
    std::unique_ptr<Dictionary> map_;
};

// The dynamic value of JSON, property lists, user info, settings and archives.
class Value {
  public:
    enum class Type { Null, Bool, Integer, Double, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t(i)) {}
    Value(unsigned i) : v_(std::int64_t(i)) {}
    Value(long i) : v_(std::int64_t(i)) {}
    Value(long long i) : v_(std::int64_t(i)) {}
    Value(unsigned long i) : v_(std::int64_t(i)) {}
    Value(unsigned long long i) : v_(std::int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(float d) : v_(double(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(base::Data d) : v_(std::move(d)) {}
    Value(Time t) : v_(t) {}
    Value(base::Array a) : v_(std::move(a)) {}
    Value(base::Dictionary d) : v_(DictionaryBox(std::move(d))) {}
    Value(ObjectHandle o) : v_(std::move(o)) {}

    template <class T>
    static Value object(std::shared_ptr<T> object) {
        return Value(ObjectHandle(std::move(object)));
    }
    static Value array(std::initializer_list<Value> items = {}) {
        return Value(base::Array(items));
    }
    static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> items = {}) {
        return Value(base::Dictionary(items));
    }

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isBool() || isInteger() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Strict accessors: the value when it has that type, else none.
    std::optional<bool> getBool() const;
    std::optional<std::int64_t> getInteger() const;
    std::optional<double> getDouble() const;  // integers widen
    const std::string* getString() const;
    const base::Data* getData() const;
    std::optional<Time> getDate() const;
    const base::Array* getArray() const;
    base::Array* getArray();
    const base::Dictionary* getDictionary() const;
    base::Dictionary* getDictionary();
    const ObjectHandle* getObjectHandle() const { return std::get_if<ObjectHandle>(&v_); }
    template <class T>
    std::shared_ptr<T> getObject() const {
        if (v_.index() != std::size_t(Type::Object)) return nullptr;
        return std::get<ObjectHandle>(v_).as<T>();
    }

    // Lenient accessors as NSNumber / NSString answer them: numbers, booleans and numeric
    // strings convert; anything else gives the fallback.
    bool boolValue(bool fallback = false) const;
    std::int64_t intValue(std::int64_t fallback = 0) const;
    double doubleValue(double fallback = 0) const;
    std::string stringValue(std::string fallback = {}) const;

    // Dictionary access. `find` gives null when absent or when this is not a dictionary.
    const Value* find(std::string_view key) const;
    const Value& operator[](std::string_view key) const;
    Value& operator[](std::string_view key);  // makes this a dictionary when null
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool erase(std::string_view key);

    // Array access; out-of-range reads give null.
    const Value& at(std::size_t index) const;
    void append(Value v);      // makes this an array when null
    std::size_t size() const;  // elements of an array or dictionary, else 0
    bool empty() const { return size() == 0; }

    bool operator==(const Value& other) const;

    // A short, readable rendering for logs and descriptions.
    std::string description() const;

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, base::Data, Time,
                 base::Array, DictionaryBox, ObjectHandle>
        v_;
};

// Writes description(); lets test frameworks and logs print values.
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace base
