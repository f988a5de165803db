/*
 * Declares a view of side by side wheels and the two interfaces it asks: one for the numbers of
 * components and rows, one for titles and news of a choice. Setting the data source loads the
 * counts at once; later changes in the data show only after a reload, since the view answers from
 * its stored counts.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
  public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) { return 1; }
    virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
  public:
    virtual ~PickerViewDelegate() = default;
    // No title gives empty text, the same as having no delegate.
    virtual std::optional<std::string> titleForRow(PickerView&, int /*row*/, int /*component*/) {
        return std::nullopt;
    }
    virtual void didSelectRow(PickerView&, int /*row*/, int /*component*/) {}
};

// Wheels of rows; a person's choice tells the delegate.
class PickerView : public View {
  public:
    PickerView();
    std::string className() const override { return "PickerView"; }

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<PickerViewDataSource>& d) {
        dataSource_ = d;
        reloadAllComponents();
    }
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PickerViewDelegate>& d) { delegate_ = d; }

    int numberOfComponents() const { return int(selected_.size()); }
    int numberOfRowsInComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int component, bool animated = false);
    // A person turning a wheel to a row: selects it and tells the delegate.
    bool pick(int row, int component);

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;

  private:
    std::string title(int row, int component) const;
    // Held weakly, so something else must keep both objects alive. Once the data source has gone,
    // reloading everything leaves no components, while reloading one component keeps its old
    // count.
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<int> rows_;
    std::vector<int> selected_;
};

}  // namespace ui
