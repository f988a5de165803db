#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/WeakCallbackOr.h"
#include "platform/gfx/Color.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// What the options, language and measure-system rows share: the cell from its layout file, the
// separator along the bottom of a row, and the selected background.
class OptionsLook {
  public:
    static constexpr const char* kSeparatorColor = "#e9e9ec";

    // The first object of the layout file, when it is a cell.
    static std::shared_ptr<ui::TableViewCell> loadCell(const std::string& layoutName);
    // A line from `left` to the right edge along the bottom: 0.5 point high on a 2x screen,
    // 1 point otherwise.
    static void addSeparator(ui::TableViewCell& cell, double left);
    // A plain view of "#e9e9ec" behind the row's content while it is selected or pressed.
    static void addSelectedBackground(ui::TableViewCell& cell);

    // A fixed list on the screen's background, answered by `owner`, whose member `make` makes
    // the rows of `identifier` while it lives.
    template <class Owner, class Make>
    static void setUpTable(ui::TableView& table, const std::shared_ptr<Owner>& owner,
                           const std::string& identifier, Make make) {
        table.setDataSource(owner);
        table.setDelegate(owner);
        table.setBackgroundColor(std::nullopt);
        table.setScrollEnabled(false);
        table.setSeparatorColor(std::nullopt);
        auto plainCell = []() -> std::shared_ptr<ui::View> {
            return std::make_shared<ui::TableViewCell>();
        };
        table.registerClass(identifier,
                            base::bindWeakOr(std::weak_ptr<Owner>(owner), plainCell,
                                             [make](Owner& alive) -> std::shared_ptr<ui::View> {
                                                 return std::invoke(make, alive);
                                             }));
    }
};
