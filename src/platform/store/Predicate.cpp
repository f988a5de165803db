/*
 * Builds filters as trees of constant nodes held by shared pointers, so copying a Predicate copies
 * a pointer and a tree already handed out does not change. The factories fill a Node and pass it
 * to make, while allOf, anyOf and negate join finished predicates as children. Variables must be
 * replaced through substituting before SqlStore builds the SQL, which refuses one left in a leaf.
 * Keys are not checked here: an unknown one becomes an error in SqlStore.
 */
#include "platform/store/Predicate.h"

#include "platform/store/Store.h"

namespace store {

namespace {

const char* opText(Predicate::Op op) {
    using Op = Predicate::Op;
    switch (op) {
        case Op::Equal:
            return "==";
        case Op::NotEqual:
            return "!=";
        case Op::Less:
            return "<";
        case Op::LessOrEqual:
            return "<=";
        case Op::Greater:
            return ">";
        case Op::GreaterOrEqual:
            return ">=";
        case Op::In:
            return "IN";
        case Op::BeginsWith:
            return "BEGINSWITH";
        case Op::Contains:
            return "CONTAINS";
        case Op::EndsWith:
            return "ENDSWITH";
        default:
            return "?";
    }
}

}  // namespace

// An empty predicate has no node, so it answers with one shared default Node whose op is True;
// SqlStore turns that into the condition 1, which every row meets.
const Predicate::Node& Predicate::node() const {
    static const Node always;
    return node_ ? *node_ : always;
}

Predicate Predicate::make(Node node) {
    return Predicate(std::make_shared<const Node>(std::move(node)));
}

Predicate Predicate::compare(Op op, std::string key, Operand v, bool caseInsensitive) {
    Node n;
    n.op = op;
    n.key = std::move(key);
    n.operand = std::move(v);
    n.caseInsensitive = caseInsensitive;
    return make(std::move(n));
}

Predicate Predicate::eq(std::string key, Operand v) {
    return compare(Op::Equal, std::move(key), std::move(v));
}
Predicate Predicate::ne(std::string key, Operand v) {
    return compare(Op::NotEqual, std::move(key), std::move(v));
}
Predicate Predicate::lt(std::string key, Operand v) {
    return compare(Op::Less, std::move(key), std::move(v));
}
Predicate Predicate::le(std::string key, Operand v) {
    return compare(Op::LessOrEqual, std::move(key), std::move(v));
}
Predicate Predicate::gt(std::string key, Operand v) {
    return compare(Op::Greater, std::move(key), std::move(v));
}
Predicate Predicate::ge(std::string key, Operand v) {
    return compare(Op::GreaterOrEqual, std::move(key), std::move(v));
}
// Differs from eq by the flag alone. SqlStore folds both sides when the attribute is a String and
// ignores the flag for other types.
Predicate Predicate::eqIgnoringCase(std::string key, Operand v) {
    return compare(Op::Equal, std::move(key), std::move(v), true);
}
Predicate Predicate::beginsWith(std::string key, Operand v, bool ci) {
    return compare(Op::BeginsWith, std::move(key), std::move(v), ci);
}
Predicate Predicate::contains(std::string key, Operand v, bool ci) {
    return compare(Op::Contains, std::move(key), std::move(v), ci);
}
Predicate Predicate::endsWith(std::string key, Operand v, bool ci) {
    return compare(Op::EndsWith, std::move(key), std::move(v), ci);
}

// The list goes in values, not operand, so a variable cannot stand in it. In SQL, null items are
// skipped and a list with nothing left matches no row.
Predicate Predicate::in(std::string key, std::vector<base::Value> values) {
    Node n;
    n.op = Op::In;
    n.key = std::move(key);
    n.values = std::move(values);
    return make(std::move(n));
}

// op already says Count, so the comparison travels in cmp: count("photos", Op::Greater, 3) keeps
// Greater there.
Predicate Predicate::count(std::string relationship, Op cmp, Operand n) {
    Node node;
    node.op = Op::Count;
    node.cmp = cmp;
    node.key = std::move(relationship);
    node.operand = std::move(n);
    return make(std::move(node));
}

// Empty parts add no condition and are dropped. With none left the result matches everything; with
// one left, that part is returned without an And around it.
Predicate Predicate::allOf(std::vector<Predicate> parts) {
    Node n;
    n.op = Op::And;
    for (auto& p : parts)
        if (!p.isEmpty()) n.children.push_back(std::move(p));
    if (n.children.empty()) return {};
    if (n.children.size() == 1) return n.children.front();
    return make(std::move(n));
}

Predicate Predicate::anyOf(std::vector<Predicate> parts) {
    Node n;
    n.op = Op::Or;
    for (auto& p : parts) {
        if (p.isEmpty()) return {};  // one branch matches everything
        n.children.push_back(std::move(p));
    }
    if (n.children.size() == 1) return n.children.front();
    // With no branches nothing can match, so the result is NOT (1) in SQL. An empty Predicate here
    // would match everything instead.
    if (n.children.empty()) return negate(Predicate());
    return make(std::move(n));
}

Predicate Predicate::operator&&(const Predicate& o) const {
    return allOf({*this, o});
}
Predicate Predicate::operator||(const Predicate& o) const {
    return anyOf({*this, o});
}
Predicate Predicate::operator!() const {
    return negate(*this);
}

// Gives Not exactly one child, which description and SqlStore read with front(). The result has a
// node even when p is empty, so allOf keeps it as a condition.
Predicate Predicate::negate(Predicate p) {
    Node n;
    n.op = Op::Not;
    n.children.push_back(std::move(p));
    return make(std::move(n));
}

// A tree without variables is returned as it is, sharing its nodes. Otherwise the node is copied
// and its children are rebuilt the same way, so a template can be filled again with other values.
base::Result<Predicate> Predicate::substituting(const base::Dictionary& variables) const {
    if (!node_ || !hasVariables()) return *this;
    Node copy = *node_;
    if (!copy.operand.variable.empty()) {
        auto it = variables.find(copy.operand.variable);
        if (it == variables.end())
            return base::Error::withDescription(Store::kErrorDomain, Store::BadRequest,
                                                "no value for variable $" + copy.operand.variable);
        copy.operand = Operand(it->second);
    }
    for (auto& child : copy.children) child = BASE_TRY(child.substituting(variables));
    return make(std::move(copy));
}

bool Predicate::hasVariables() const {
    if (!node_) return false;
    if (!node_->operand.variable.empty()) return true;
    for (const auto& c : node_->children)
        if (c.hasVariables()) return true;
    return false;
}

// Count qualifies without a dot in its key because it too reads rows of a related entity.
bool Predicate::usesKeyPaths() const {
    if (!node_) return false;
    if (node_->op == Op::Count || node_->key.find('.') != std::string::npos) return true;
    for (const auto& c : node_->children)
        if (c.usesKeyPaths()) return true;
    return false;
}

// For example, eqIgnoringCase("name", variable("n")) prints as name ==[c] $n, and a negated empty
// predicate as NOT TRUEPREDICATE.
std::string Predicate::description() const {
    if (!node_) return "TRUEPREDICATE";
    const Node& n = *node_;
    auto operand = [&] {
        return n.operand.variable.empty() ? n.operand.value.description()
                                          : "$" + n.operand.variable;
    };
    switch (n.op) {
        case Op::True:
            return "TRUEPREDICATE";
        case Op::And:
        case Op::Or: {
            std::string out = "(";
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) out += n.op == Op::And ? " AND " : " OR ";
                out += n.children[i].description();
            }
            return out + ")";
        }
        case Op::Not:
            return "NOT " + n.children.front().description();
        case Op::Count:
            return n.key + ".@count " + opText(n.cmp) + " " + operand();
        case Op::In: {
            std::string out = n.key + " IN {";
            for (std::size_t i = 0; i < n.values.size(); ++i)
                out += (i ? ", " : "") + n.values[i].description();
            return out + "}";
        }
        default:
            return n.key + " " + opText(n.op) + (n.caseInsensitive ? "[c] " : " ") + operand();
    }
}

}  // namespace store
