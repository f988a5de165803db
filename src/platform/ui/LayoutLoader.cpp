/*
 * Turns a JSON layout tree into live views and connects them to an owner object. Loading by name
 * finds the file in a bundle, takes its parsed tree from a shared cache and walks it depth first,
 * creating views while only recording the outlets and actions it meets. Binding waits until the
 * whole tree stands: the owner fills a table of names, the recorded names are checked against it,
 * then outlets are assigned and actions attached. The first problem ends the load and comes back
 * as an error that names the file.
 */
#include "platform/ui/LayoutLoader.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PropertyValues.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewRegistry.h"

namespace ui {

namespace {

// Keys that build() reads itself or skips. Any other key goes to setProperty, where an unknown
// name fails the load, so a new structural key has to be added here as well as handled in build().
const std::set<std::string> kStructuralKeys = {"class",    "frame",           "outlet",
                                               "subviews", "actions",         "cells",
                                               "gestures", "reuseIdentifier", "comment"};

// Names match exactly, case included. None for an unlisted name, which build() reports as a bad
// action.
std::optional<std::uint32_t> eventNamed(const std::string& name) {
    static const std::map<std::string, std::uint32_t> names = {
        {"touchDown", ControlEvent::TouchDown},
        {"touchDownRepeat", ControlEvent::TouchDownRepeat},
        {"touchDragInside", ControlEvent::TouchDragInside},
        {"touchDragOutside", ControlEvent::TouchDragOutside},
        {"touchUpInside", ControlEvent::TouchUpInside},
        {"touchUpOutside", ControlEvent::TouchUpOutside},
        {"touchCancel", ControlEvent::TouchCancel},
        {"valueChanged", ControlEvent::ValueChanged},
        {"editingDidBegin", ControlEvent::EditingDidBegin},
        {"editingChanged", ControlEvent::EditingChanged},
        {"editingDidEnd", ControlEvent::EditingDidEnd},
        {"editingDidEndOnExit", ControlEvent::EditingDidEndOnExit},
        {"applicationReserved", ControlEvent::ApplicationReserved},
    };
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

// The file name goes into the message and also stands alone under "file", so a caller can read it
// without taking the text apart.
base::Error layoutError(LayoutErrorCode code, const std::string& file, const std::string& what) {
    std::string message = "layout " + file + ": " + what;
    base::Value info;
    info[base::kLocalizedDescriptionKey] = message;
    info["file"] = file;
    return base::Error(kLayoutErrorDomain, code, info);
}

// A connection noted while building. It can't be made at once because the owner's actions are only
// known in bindOwner().
struct PendingAction {
    std::shared_ptr<View> view;  // the sender (a control)
    // Null for a control's action. When set, `view` is the view carrying the recognizer, passed to
    // the action as its sender, and `events` stays 0.
    std::shared_ptr<GestureRecognizer> recognizer;
    std::uint32_t events = 0;
    std::string name;
};

// Serves one tree: outlets and actions of all its nodes gather here through the recursion, and
// bindOwner() reads them afterwards.
class Builder {
  public:
    explicit Builder(std::string file) : file_(std::move(file)) {}

    // Builds one node and, by recursion, its subviews. `path` only serves error messages and grows
    // with depth, as in "root(View).subviews[0](Label)".
    base::Result<std::shared_ptr<View>> build(const base::Value& node, const std::string& path) {
        if (!node.isDictionary()) {
            return layoutError(kLayoutMalformed, file_, path + " is not an object");
        }
        std::string cls = node["class"].stringValue("View");
        auto view = ViewRegistry::create(cls);
        if (!view) {
            return layoutError(kLayoutUnknownClass, file_, path + ": unknown class '" + cls + "'");
        }
        // Set before anything below can fail, so that errors name this node. Building a subview
        // overwrites it.
        path_ = path + "(" + cls + ")";
        // Applied before the properties, so a setter that looks at the view's size finds the one
        // from the file.
        if (const base::Value* frame = node.find("frame")) {
            auto r = props::rect(*frame);
            if (!r) return layoutError(kLayoutBadProperty, file_, path_ + ": bad frame");
            view->setFrame(*r);
        }
        for (const auto& [key, value] : *node.getDictionary()) {
            if (kStructuralKeys.count(key)) continue;
            auto result = view->setProperty(key, value);
            if (result == PropertyResult::Unknown) {
                return layoutError(kLayoutBadProperty, file_,
                                   path_ + ": unknown property '" + key + "' for " + cls);
            }
            if (result == PropertyResult::BadValue) {
                return layoutError(kLayoutBadProperty, file_,
                                   path_ + ": bad value for '" + key + "': " + value.description());
            }
        }
        if (const base::Value* outlet = node.find("outlet")) {
            if (!outlet->isString())
                return layoutError(kLayoutMalformed, file_, path_ + ": bad outlet");
            const std::string& name = *outlet->getString();
            // One map serves the whole tree, so a name must be unique across all its nodes, not
            // just among siblings. Cell templates have builders of their own and may use the same
            // names again.
            if (outlets_.count(name)) {
                return layoutError(kLayoutMalformed, file_, "outlet '" + name + "' named twice");
            }
            outlets_[name] = view;
            // The view keeps the name even if no owner declares it; whether that is an error is
            // decided in bindOwner().
            view->setOutletName(name);
        }
        if (const base::Value* actions = node.find("actions")) {
            if (!actions->isDictionary())
                return layoutError(kLayoutMalformed, file_, path_ + ": bad actions");
            // bindOwner() later casts the recorded view to Control without a check and relies on
            // this one.
            if (!std::dynamic_pointer_cast<Control>(view)) {
                return layoutError(kLayoutMalformed, file_, path_ + ": actions on a non-control");
            }
            for (const auto& [event, name] : *actions->getDictionary()) {
                auto mask = eventNamed(event);
                if (!mask || !name.isString()) {
                    return layoutError(kLayoutMalformed, file_,
                                       path_ + ": bad action '" + event + "'");
                }
                actions_.push_back({view, nullptr, *mask, *name.getString()});
            }
        }
        if (const base::Value* gestures = node.find("gestures")) {
            BASE_TRY(buildGestures(*gestures, view));
        }
        if (const base::Value* cells = node.find("cells")) {
            // CellTemplateHost is not a base of View, so this casts across to another base of the
            // same object. It gives null when the view's class doesn't implement the interface.
            auto host = std::dynamic_pointer_cast<CellTemplateHost>(view);
            if (!host || !cells->isArray()) {
                return layoutError(kLayoutMalformed, file_,
                                   path_ + ": cells on a view that has none");
            }
            for (std::size_t i = 0; i < cells->size(); ++i) {
                const base::Value& cell = cells->at(i);
                std::string id = cell["reuseIdentifier"].stringValue();
                if (id.empty()) {
                    return layoutError(kLayoutMalformed, file_,
                                       path_ + ": a cell has no reuseIdentifier");
                }
                // Check the template now so that a broken cell fails the whole file.
                Builder probe(file_);
                // A separate builder keeps the template's outlets and actions out of this tree's
                // maps, and the view it makes is dropped. Nothing is bound here, so a name the
                // cell's class doesn't accept only shows when a cell is made.
                BASE_TRY(probe.build(cell, path_ + ".cells[" + std::to_string(i) + "]"));
                std::string file = file_;
                // The node and the file name are captured by value because the factory can run
                // long after this builder and the tree are gone. With a null owner, a cell that is
                // a LayoutOwner binds to itself. A failure is logged and gives a null view.
                host->registerCellFactory(id, [cell, file]() -> std::shared_ptr<View> {
                    auto made = LayoutLoader::instantiate(cell, file, nullptr);
                    if (!made) {
                        LOG_ERROR("ui: {}", made.error().localizedDescription());
                        return nullptr;
                    }
                    return *made;
                });
            }
        }
        if (const base::Value* subviews = node.find("subviews")) {
            if (!subviews->isArray())
                return layoutError(kLayoutMalformed, file_, path_ + ": bad subviews");
            // Each child leaves its own path in path_. Without this copy the second child of
            // root(View) would be reported as "root(View).subviews[0](Label).subviews[1]".
            std::string here = path_;
            for (std::size_t i = 0; i < subviews->size(); ++i) {
                // A child's whole subtree is finished before it joins its parent, and children are
                // added in file order.
                view->addSubview(BASE_TRY(
                    build(subviews->at(i), here + ".subviews[" + std::to_string(i) + "]")));
            }
        }
        return view;
    }

    // Runs before the node's subviews are built, so path_ still names the view that carries the
    // gestures.
    base::Status buildGestures(const base::Value& list, const std::shared_ptr<View>& view) {
        if (!list.isArray()) return layoutError(kLayoutMalformed, file_, path_ + ": bad gestures");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const base::Value& g = list.at(i);
            std::string cls = g["class"].stringValue();
            std::shared_ptr<GestureRecognizer> r;
            if (cls == "TapGestureRecognizer") {
                auto tap = std::make_shared<TapGestureRecognizer>();
                tap->setNumberOfTapsRequired(int(g["numberOfTapsRequired"].intValue(1)));
                tap->setNumberOfTouchesRequired(int(g["numberOfTouchesRequired"].intValue(1)));
                r = tap;
            } else if (cls == "SwipeGestureRecognizer") {
                auto swipe = std::make_shared<SwipeGestureRecognizer>();
                static const std::map<std::string, unsigned> dirs = {
                    {"right", SwipeGestureRecognizer::Direction::Right},
                    {"left", SwipeGestureRecognizer::Direction::Left},
                    {"up", SwipeGestureRecognizer::Direction::Up},
                    {"down", SwipeGestureRecognizer::Direction::Down}};
                // A missing direction means right; a name outside the table is an error rather
                // than a fallback.
                auto it = dirs.find(g["direction"].stringValue("right"));
                if (it == dirs.end())
                    return layoutError(kLayoutMalformed, file_, path_ + ": bad swipe direction");
                swipe->setDirection(it->second);
                r = swipe;
            } else if (cls == "PanGestureRecognizer") {
                r = std::make_shared<PanGestureRecognizer>();
            } else if (cls == "LongPressGestureRecognizer") {
                auto lp = std::make_shared<LongPressGestureRecognizer>();
                // The fallback equals the recognizer's own default of half a second.
                lp->setMinimumPressDuration(g["minimumPressDuration"].doubleValue(0.5));
                r = lp;
            } else {
                return layoutError(kLayoutUnknownClass, file_,
                                   path_ + ": unknown gesture '" + cls + "'");
            }
            view->addGestureRecognizer(r);
            std::string action = g["action"].stringValue();
            // A gesture without an action is still added to the view, it just has nothing to bind.
            // The event mask is 0 since only controls use it.
            if (!action.empty()) actions_.push_back({view, r, 0, action});
        }
        return {};
    }

    std::string file_;
    // Path of the node built last, for messages only.
    std::string path_;
    std::map<std::string, std::shared_ptr<View>> outlets_;
    std::vector<PendingAction> actions_;
};

// Names are checked before anything is assigned, so an unknown or missing name leaves the owner's
// slots untouched. A wrong class only shows on assigning, when slots of alphabetically earlier
// names may already be set. Actions are attached last, once nothing can be refused any more.
base::Status bindOwner(Builder& b, LayoutOwner& owner, const std::shared_ptr<View>& root,
                       bool strict) {
    OutletBinder binder;
    owner.bindOutlets(binder);
    const auto& table = binder.outlets();
    for (const auto& [name, view] : b.outlets_) {
        // The root may be called "view" without the owner declaring it, even in strict mode.
        if (view == root && name == "view" && !table.count(name)) continue;
        if (!table.count(name) && strict) {
            return layoutError(kLayoutUnknownOutlet, b.file_, "unknown outlet '" + name + "'");
        }
    }
    // Holds in both modes: a view bound to itself must also find its required outlets in the file.
    for (const auto& [name, outlet] : table) {
        if (!b.outlets_.count(name) && outlet.required) {
            return layoutError(kLayoutMissingOutlet, b.file_, "missing outlet '" + name + "'");
        }
    }
    // Checked whatever `strict` says, and the at() call below depends on it.
    for (const auto& a : b.actions_) {
        if (!binder.actions().count(a.name)) {
            return layoutError(kLayoutUnknownAction, b.file_, "unknown action '" + a.name + "'");
        }
    }
    for (const auto& [name, view] : b.outlets_) {
        auto it = table.find(name);
        // Reached for names let through above: the root's "view", or any undeclared name when not
        // strict.
        if (it == table.end()) continue;
        if (!it->second.assign(view)) {
            return layoutError(kLayoutOutletType, b.file_,
                               "outlet '" + name + "' cannot hold a " + view->className());
        }
    }
    auto lifetime = owner.layoutLifetime();
    // Tells a lifetime that was never set from one that has expired, which expired() cannot do. A
    // never-set weak_ptr is equivalent to a default one in owner order, so both comparisons are
    // false; one that had an owner still differs after that owner is gone.
    bool owned = lifetime.owner_before(std::weak_ptr<const void>{}) ||
                 std::weak_ptr<const void>{}.owner_before(lifetime);
    for (const auto& a : b.actions_) {
        // Copied out of the table, because the binder is local and the closures below outlive this
        // call.
        auto fn = binder.actions().at(a.name);
        if (a.recognizer) {
            // The view is held weakly: it was given this recognizer, so a strong reference back
            // from the target could keep both alive forever.
            a.recognizer->addTarget(
                lifetime, base::bindWeak(a.view, [fn](View& s) { fn(base::sharedFrom(&s)); }));
            continue;
        }
        auto control = std::static_pointer_cast<Control>(a.view);
        auto call = [fn](const std::shared_ptr<Control>& sender) { fn(sender); };
        // A lifetime that was never set means the action may run at any time, so it is added
        // without a target to tie it to.
        if (owned) {
            auto alive = lifetime.lock();
            control->addTarget(alive, call, a.events);
        } else {
            control->addAction(call, a.events);
        }
    }
    return {};
}

// Layout files parsed so far, by path: a cell's layout is instantiated for every cell made, and
// parsing it again each time cost more than building the views. A file of a bundle whose files
// may change is still read each time (a rewritten file within one tick of the clock keeps its
// modification time): only text equal to what was parsed reuses the tree. The package's files stay
// as they are: its trees are reused as they were parsed.
class ParsedLayouts {
  public:
    static std::shared_ptr<ParsedLayouts> shared() {
        static base::SharedSlot<ParsedLayouts> slot;
        return slot.get();
    }

    // The file's tree, parsed now or before; a read or parse error is logged.
    base::Result<std::shared_ptr<const base::Value>> tree(const std::string& path,
                                                          const std::string& file,
                                                          base::Bundle::Contents contents) {
        // For fixed contents a hit returns before the disk is touched. Otherwise the text is read
        // first and compared with what was parsed.
        if (contents == base::Bundle::Contents::Fixed) {
            std::lock_guard lock(mutex_);
            if (auto it = byPath_.find(path); it != byPath_.end()) return it->second.tree;
        }
        auto text = base::readTextFile(path);
        if (!text) {
            // Read and parse errors are logged in this method because load() returns them without
            // logging.
            LOG_ERROR("ui: cannot read {}: {}", file, text.error().localizedDescription());
            return layoutError(kLayoutNotFound, file, "cannot read the file");
        }
        {
            // The lock is not held while reading or parsing, so a slow file doesn't hold up other
            // lookups. This second look also finds a tree that another thread stored during the
            // read.
            std::lock_guard lock(mutex_);
            auto it = byPath_.find(path);
            if (it != byPath_.end() && it->second.text == *text) return it->second.tree;
        }
        auto parsed = base::parseJson(*text);
        if (!parsed) {
            auto error = layoutError(kLayoutMalformed, file,
                                     "malformed JSON: " + parsed.error().localizedDescription());
            LOG_ERROR("ui: {}", error.localizedDescription());
            return error;
        }
        auto tree = std::make_shared<const base::Value>(std::move(*parsed));
        // Two threads may have parsed the same file; the later entry replaces the earlier. Whoever
        // holds the old tree keeps it through its shared pointer. A text that failed to parse
        // never gets here, so it is tried again on the next load.
        std::lock_guard lock(mutex_);
        byPath_[path] = Entry{std::move(*text), tree};
        return tree;
    }

  private:
    struct Entry {
        // Kept whole to be compared with later reads of the file.
        std::string text;
        std::shared_ptr<const base::Value> tree;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> byPath_;
};

}  // namespace

// Builds and binds one parsed tree; `fileName` only labels errors. Nothing is logged here, that is
// left to the caller.
base::Result<std::shared_ptr<View>> LayoutLoader::instantiate(const base::Value& tree,
                                                              const std::string& fileName,
                                                              LayoutOwner* owner) {
    // A standard exception thrown while building or binding, for instance by a property setter,
    // becomes an error result too.
    try {
        Builder b(fileName);
        auto root = BASE_TRY(b.build(tree, "root"));
        // A given owner wins even if the root could bind itself. With neither, the outlets and
        // actions stay unbound and the views are returned as built.
        LayoutOwner* target = owner ? owner : dynamic_cast<LayoutOwner*>(root.get());
        // A view bound to itself (a cell) may name subviews it does not declare: they are only
        // names to find them by.
        if (target) BASE_TRY(bindOwner(b, *target, root, owner != nullptr));
        return root;
    } catch (const std::exception& e) {
        return layoutError(kLayoutMalformed, fileName, e.what());
    }
}

// Bypasses the cache and parses at each call. The tree may go away on return because cell
// factories hold copies of their nodes.
base::Result<std::shared_ptr<View>> LayoutLoader::loadFromString(const std::string& json,
                                                                 const std::string& fileName,
                                                                 LayoutOwner* owner) {
    auto tree = base::parseJson(json);
    if (!tree) {
        return layoutError(kLayoutMalformed, fileName,
                           "malformed JSON: " + tree.error().localizedDescription());
    }
    return instantiate(*tree, fileName, owner);
}

std::optional<std::string> LayoutLoader::pathForLayout(
    const std::string& name, const std::shared_ptr<base::Bundle>& bundle) {
    auto b = bundle ? bundle : base::Bundle::main();
    if (!b) return std::nullopt;
    return b->pathForResource(name, "json", "layouts");
}

// Only looks for the file; one that exists may still fail to load.
bool LayoutLoader::exists(const std::string& name, const std::shared_ptr<base::Bundle>& bundle) {
    return pathForLayout(name, bundle).has_value();
}

base::Result<std::shared_ptr<View>> LayoutLoader::load(
    const std::string& name, LayoutOwner* owner, const std::shared_ptr<base::Bundle>& bundle) {
    std::string file = "layouts/" + name + ".json";
    auto b = bundle ? bundle : base::Bundle::main();
    auto path = pathForLayout(name, b);
    // Also covers having no bundle at all, for which pathForLayout() gives none, so `b` is not
    // used below in that case.
    if (!path) {
        auto error = layoutError(kLayoutNotFound, file, "no such layout file");
        LOG_ERROR("ui: {}", error.localizedDescription());
        return error;
    }
    auto tree = BASE_TRY(ParsedLayouts::shared()->tree(*path, file, b->contents()));
    auto result = instantiate(*tree, file, owner);
    if (!result) LOG_ERROR("ui: {}", result.error().localizedDescription());
    return result;
}

}  // namespace ui
