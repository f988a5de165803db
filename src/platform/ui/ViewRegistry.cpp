/*
 * Keeps one process-wide map from class name to factory and makes views from it. The map is filled
 * with the platform's own classes the first time a function here touches it, so an application's
 * registration lands on a map that already holds them. Access to the map goes through the
 * registry's mutex, but a factory runs after the mutex has been released.
 */
#include "platform/ui/ViewRegistry.h"

#include <map>
#include <mutex>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpanLabel.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

namespace ui {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, ViewRegistry::Factory> factories;

    Registry() {
        // The pointer argument is there for its type alone: a null T* lets the compiler deduce T.
        // The stored lambda's result converts to std::shared_ptr<View>, so T must derive from
        // View.
        auto add = [this]<class T>(const char* name, T*) {
            factories[name] = [] { return std::make_shared<T>(); };
        };
        add("View", (View*)nullptr);
        add("Control", (Control*)nullptr);
        add("Label", (Label*)nullptr);
        add("SpanLabel", (SpanLabel*)nullptr);
        add("RichTextLabel", (RichTextLabel*)nullptr);
        add("Button", (Button*)nullptr);
        add("ImageView", (ImageView*)nullptr);
        add("ScrollView", (ScrollView*)nullptr);
        add("TableView", (TableView*)nullptr);
        add("TableViewCell", (TableViewCell*)nullptr);
        add("CollectionView", (CollectionView*)nullptr);
        add("CollectionViewCell", (CollectionViewCell*)nullptr);
        add("TextField", (TextField*)nullptr);
        add("TextView", (TextView*)nullptr);
        add("Switch", (Switch*)nullptr);
        add("Slider", (Slider*)nullptr);
        add("SegmentedControl", (SegmentedControl*)nullptr);
        add("PageControl", (PageControl*)nullptr);
        add("ActivityIndicatorView", (ActivityIndicatorView*)nullptr);
        add("ProgressView", (ProgressView*)nullptr);
        add("DatePicker", (DatePicker*)nullptr);
        add("PickerView", (PickerView*)nullptr);
        add("WebView", (WebView*)nullptr);
    }
};

Registry& registry() {
    // A function-local static is built on first use, and the language makes that safe across
    // threads. Registering from another file's static initializer therefore works in whatever
    // order the files are initialized.
    static Registry r;
    return r;
}
}  // namespace

void ViewRegistry::registerClass(const std::string& name, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Assignment replaces an existing entry: registering "Button" again makes create() return the
    // new class from then on.
    r.factories[name] = std::move(factory);
}

std::shared_ptr<View> ViewRegistry::create(const std::string& name) {
    Factory f;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(name);
        if (it == r.factories.end()) return nullptr;
        // The factory is copied out so that it runs unlocked. A view whose constructor calls back
        // into the registry would otherwise lock the non-recursive mutex twice.
        f = it->second;
    }
    // An empty factory gives null like an unknown name, where calling it would throw;
    // isRegistered() still answers true for it.
    return f ? f() : nullptr;
}

bool ViewRegistry::isRegistered(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(name) > 0;
}

std::vector<std::string> ViewRegistry::registeredNames() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [k, v] : r.factories) out.push_back(k);
    return out;
}

}  // namespace ui
