/*
 * Keeps, for each reuse identifier, a factory that makes cells and a stack of cells that left the
 * screen. ReusePool::dequeueOrMake asks the stack first and the factory only when it is empty.
 * Cells come back through `keep`.
 */
#include "platform/ui/ReusePool.h"

#include "platform/base/Log.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

namespace ui {

void ReusePoolBase::registerFactory(const std::string& identifier, Factory factory) {
    factories_[identifier] = std::move(factory);
}

void ReusePoolBase::registerLayout(const std::string& layoutName, const std::string& identifier) {
    // The name is captured by value because the factory runs later, once for each new cell. A
    // failed load becomes null, which makeRegistered logs.
    factories_[identifier] = [layoutName]() -> std::shared_ptr<View> {
        auto loaded = LayoutLoader::load(layoutName, nullptr);
        return loaded ? *loaded : nullptr;
    };
}

std::shared_ptr<View> ReusePoolBase::takeKept(const std::string& identifier) {
    auto it = kept_.find(identifier);
    if (it == kept_.end() || it->second.empty()) return nullptr;
    // The cell moves out of the pool, so it cannot be handed out twice.
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    return cell;
}

void ReusePoolBase::keep(const std::string& identifier, std::shared_ptr<View> cell) {
    cell->removeFromSuperview();
    if (!identifier.empty()) kept_[identifier].push_back(std::move(cell));
}

std::shared_ptr<View> ReusePoolBase::makeRegistered(const std::string& identifier) const {
    auto it = factories_.find(identifier);
    if (it == factories_.end()) {
        LOG_ERROR("ui: no cell registered for the identifier '{}'", identifier);
        return nullptr;
    }
    auto made = it->second();
    if (!made) LOG_ERROR("ui: the registration of '{}' made no cell", identifier);
    return made;
}

void ReusePoolBase::logNotACell(const std::string& identifier) {
    LOG_ERROR("ui: the cell registered as '{}' is not of the list's cell class", identifier);
}

}  // namespace ui
