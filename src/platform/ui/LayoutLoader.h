#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/base/WeakCallback.h"

namespace base {
class Bundle;
}

namespace ui {

class View;

constexpr const char* kLayoutErrorDomain = "ui.layout";
enum LayoutErrorCode : std::int64_t {
    kLayoutNotFound = 1,
    kLayoutMalformed = 2,
    kLayoutUnknownClass = 3,
    kLayoutBadProperty = 4,
    kLayoutUnknownOutlet = 5,
    kLayoutMissingOutlet = 6,
    kLayoutUnknownAction = 7,
    kLayoutOutletType = 8,
};

// The table of outlets and actions an owner declares for its layout files.
class OutletBinder {
  public:
    using ActionFn = std::function<void(const std::shared_ptr<View>& sender)>;
    struct Outlet {
        bool required = true;
        std::function<bool(const std::shared_ptr<View>&)> assign;  // false: wrong class
    };

    // `slot` is set to the view of that outlet name; the view must be a T. A required outlet
    // missing from the file is an error.
    template <class T>
    void outlet(const std::string& name, std::shared_ptr<T>& slot, bool required = true) {
        outlets_[name] = {required, [&slot](const std::shared_ptr<View>& v) {
                              auto typed = std::dynamic_pointer_cast<T>(v);
                              if (!typed) return false;
                              slot = std::move(typed);
                              return true;
                          }};
    }
    void action(const std::string& name, ActionFn fn) { actions_[name] = std::move(fn); }
    // An action that calls `method` (taking the sender, or nothing) on `owner` while it lives.
    // The binding holds the owner weakly, so a screen's own views never keep it alive.
    template <class T, class Method>
    void action(const std::string& name, T* owner, Method method) {
        actions_[name] = base::bindWeak(owner, std::move(method));
    }

    const std::map<std::string, Outlet>& outlets() const { return outlets_; }
    const std::map<std::string, ActionFn>& actions() const { return actions_; }

  private:
    std::map<std::string, Outlet> outlets_;
    std::map<std::string, ActionFn> actions_;
};

// The object a layout file binds its outlets and actions to.
class LayoutOwner {
  public:
    virtual ~LayoutOwner() = default;
    virtual void bindOutlets(OutletBinder& /*binder*/) {}
    // Actions bound from a layout run only while this lives (empty: always).
    virtual std::weak_ptr<const void> layoutLifetime() const { return {}; }
};

// A view that keeps cell templates from its layout file ("cells").
class CellTemplateHost {
  public:
    using CellFactory = std::function<std::shared_ptr<View>()>;
    virtual ~CellTemplateHost() = default;
    virtual void registerCellFactory(const std::string& identifier, CellFactory factory) = 0;
};

// Builds view trees from layout files (resources/layouts/<Name>.json):
//   {"class": "View", "frame": [0, 0, 320, 568], "backgroundColor": "#ffffff",
//    "subviews": [{"class": "Label", "outlet": "titleLabel", "frame": [...], "text": "Hi"},
//                 {"class": "Button", "title": "Go", "actions": {"touchUpInside": "go"}}],
//    "gestures": [{"class": "SwipeGestureRecognizer", "direction": "right", "action": "back"}]}
// A table or collection node may carry "cells": [{"class": "TableViewCell",
// "reuseIdentifier": "Cell", ...}]. Any other key of a node is a property of its class.
class LayoutLoader {
  public:
    // Loads `name` from the bundle (the main one when null), binding to `owner`; with no owner
    // a root view that is itself a LayoutOwner (a cell, a custom view) is bound to itself.
    static base::Result<std::shared_ptr<View>> load(
        const std::string& name, LayoutOwner* owner,
        const std::shared_ptr<base::Bundle>& bundle = {});
    static base::Result<std::shared_ptr<View>> loadFromString(const std::string& json,
                                                              const std::string& fileName,
                                                              LayoutOwner* owner);
    static base::Result<std::shared_ptr<View>> instantiate(const base::Value& tree,
                                                           const std::string& fileName,
                                                           LayoutOwner* owner);
    static std::optional<std::string> pathForLayout(
        const std::string& name, const std::shared_ptr<base::Bundle>& bundle = {});
    static bool exists(const std::string& name, const std::shared_ptr<base::Bundle>& bundle = {});
};

}  // namespace ui
