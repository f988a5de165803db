#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/LayoutLoader.h"

namespace ui {

class View;

// Cells by reuse identifier, as tables and collections keep them: what makes a new cell of an
// identifier (a class or a layout file), and the cells that left the screen, waiting to be
// handed out again. `ReusePool<Cell>` adds the cell type.
class ReusePoolBase {
  public:
    using Factory = std::function<std::shared_ptr<View>()>;

    // A later registration of the same identifier replaces the earlier one.
    void registerFactory(const std::string& identifier, Factory factory);
    void registerLayout(const std::string& layoutName, const std::string& identifier);
    // Cells made since the pool was created (for reuse checks).
    int createdCount() const { return created_; }

  protected:
    std::shared_ptr<View> takeKept(const std::string& identifier);
    void keep(const std::string& identifier, std::shared_ptr<View> cell);
    // A new view from the registration; null, with a log line, for an unknown identifier.
    std::shared_ptr<View> makeRegistered(const std::string& identifier) const;
    static void logNotACell(const std::string& identifier);
    void countCreated() { ++created_; }

  private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<View>>> kept_;
    int created_ = 0;
};

template <class Cell>
class ReusePool : public ReusePoolBase {
  public:
    // A kept cell of the identifier, prepared for reuse, or none.
    std::shared_ptr<Cell> dequeue(const std::string& identifier) {
        auto cell = std::static_pointer_cast<Cell>(takeKept(identifier));
        if (cell) cell->prepareForReuse();
        return cell;
    }

    // A kept cell, else a new one from the registration. An unknown identifier, or a
    // registration that makes something other than a Cell, gives a plain Cell and a log line.
    std::shared_ptr<Cell> dequeueOrMake(const std::string& identifier) {
        if (auto cell = dequeue(identifier)) return cell;
        auto made = makeRegistered(identifier);
        auto cell = std::dynamic_pointer_cast<Cell>(made);
        if (made && !cell) logNotACell(identifier);
        if (!cell) cell = std::make_shared<Cell>();
        cell->setReuseIdentifier(identifier);
        countCreated();
        return cell;
    }

    // Takes the cell off the screen; one with an identifier waits for reuse.
    void enqueue(const std::shared_ptr<Cell>& cell) { keep(cell->reuseIdentifier(), cell); }
};

// The registrations tables and collections share: cells by identifier from a class (factory), a
// layout file, or a template of the list's own layout file ("cells").
template <class Cell>
class CellRegistrations : public CellTemplateHost {
  public:
    using CellFactory = CellTemplateHost::CellFactory;

    void registerClass(const std::string& identifier, CellFactory factory) {
        cells_.registerFactory(identifier, std::move(factory));
    }
    void registerNib(const std::string& layoutName, const std::string& identifier) {
        cells_.registerLayout(layoutName, identifier);
    }
    void registerCellFactory(const std::string& identifier, CellFactory factory) override {
        registerClass(identifier, std::move(factory));
    }
    // Cells made since the list was created (for reuse checks).
    int createdCellCount() const { return cells_.createdCount(); }

  protected:
    ReusePool<Cell> cells_;
};

}  // namespace ui
