#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

// Makes views by class name, for layout files. The platform's classes are known from the
// start; the application registers its own view and cell classes.
class ViewRegistry {
  public:
    using Factory = std::function<std::shared_ptr<View>()>;

    static void registerClass(const std::string& name, Factory factory);
    template <class T>
    static void registerClass(const std::string& name) {
        registerClass(name, [] { return std::make_shared<T>(); });
    }
    // A new view of that class; null when the name is unknown.
    static std::shared_ptr<View> create(const std::string& name);
    static bool isRegistered(const std::string& name);
    static std::vector<std::string> registeredNames();
};

}  // namespace ui
