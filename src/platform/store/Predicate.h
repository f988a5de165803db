#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace store {

// A typed filter over one entity's attributes, compiled to SQL with bound parameters and also
// evaluated in memory against unsaved objects. Keys are attribute names or one-level key paths
// "relationship.attribute"; over a to-many relationship a key path matches when any related
// object matches. An empty Predicate matches everything.
class Predicate {
  public:
    enum class Op {
        True,
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        In,
        BeginsWith,
        Contains,
        EndsWith,
        Count,  // number of related objects compared with the value (`cmp`)
        And,
        Or,
        Not,
    };

    // A named substitution variable of a fetch template.
    struct Variable {
        std::string name;
    };

    // A comparison's right-hand side: a value or a variable.
    struct Operand {
        Operand(const base::Value& v) : value(v) {}
        Operand(const char* s) : value(s) {}
        Operand(std::string s) : value(std::move(s)) {}
        Operand(base::Time t) : value(t) {}
        Operand(base::Data d) : value(std::move(d)) {}
        Operand(Variable v) : variable(std::move(v.name)) {}
        template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
        Operand(T v) : value(v) {}
        base::Value value;
        std::string variable;  // non-empty: a variable
    };

    struct Node {
        Op op = Op::True;
        Op cmp = Op::Equal;  // for Count
        std::string key;
        Operand operand{base::Value()};
        std::vector<base::Value> values;  // for In
        bool caseInsensitive = false;
        std::vector<Predicate> children;
    };

    Predicate() = default;

    static Variable variable(std::string name) { return Variable{std::move(name)}; }

    static Predicate eq(std::string key, Operand v);
    static Predicate ne(std::string key, Operand v);
    static Predicate lt(std::string key, Operand v);
    static Predicate le(std::string key, Operand v);
    static Predicate gt(std::string key, Operand v);
    static Predicate ge(std::string key, Operand v);
    // Equality of strings ignoring case (Unicode case folding).
    static Predicate eqIgnoringCase(std::string key, Operand v);
    static Predicate isNull(std::string key) { return eq(std::move(key), base::Value()); }
    static Predicate notNull(std::string key) { return ne(std::move(key), base::Value()); }
    static Predicate in(std::string key, std::vector<base::Value> values);
    static Predicate beginsWith(std::string key, Operand v, bool caseInsensitive = false);
    static Predicate contains(std::string key, Operand v, bool caseInsensitive = false);
    static Predicate endsWith(std::string key, Operand v, bool caseInsensitive = false);
    // Number of objects in a relationship compared with `n` (`cmp` is Equal ... GreaterOrEqual).
    static Predicate count(std::string relationship, Op cmp, Operand n);
    static Predicate allOf(std::vector<Predicate> parts);
    static Predicate anyOf(std::vector<Predicate> parts);
    static Predicate negate(Predicate p);

    Predicate operator&&(const Predicate& o) const;
    Predicate operator||(const Predicate& o) const;
    Predicate operator!() const;

    bool isEmpty() const { return !node_; }
    const Node& node() const;

    // A copy with every variable replaced by its value; a missing variable is an error.
    base::Result<Predicate> substituting(const base::Dictionary& variables) const;
    bool hasVariables() const;
    bool usesKeyPaths() const;  // any "rel.attr" key or Count
    std::string description() const;

  private:
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    static Predicate make(Node node);
    static Predicate compare(Op op, std::string key, Operand v, bool caseInsensitive = false);

    std::shared_ptr<const Node> node_;
};

}  // namespace store
