#pragma once

#include <memory>
#include <string>

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

namespace ui {

class Label;
class ImageView;

// A row of a table: a content view with a text label, a detail label and an image, or the
// subviews of its layout file. Cells are reused by identifier.
class TableViewCell : public View, public LayoutOwner {
  public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class SelectionStyle { None, Blue, Gray, Default };
    enum class Accessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };

    TableViewCell();
    explicit TableViewCell(Style style, std::string reuseIdentifier = {});
    std::string className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    // Called before a reused cell is handed out again.
    virtual void prepareForReuse();

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // Made on first use.
    const std::shared_ptr<Label>& textLabel();
    const std::shared_ptr<Label>& detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    // Shown behind the content while the row is selected or pressed, in place of the style's
    // fill (a selection style of none shows neither).
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    Accessory accessoryType() const { return accessory_; }
    // Drawn at the right of the row, beside a content view that much narrower.
    void setAccessoryType(Accessory a);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool /*animated*/ = false) { editing_ = editing; }
    // What the table is about to show on the row: a mask of the two states below (0 for
    // neither). The table calls it whenever its editing mode changes the row; rows that draw
    // their own editing marks follow it.
    static constexpr unsigned kStateShowingEditControlMask = 1;
    static constexpr unsigned kStateShowingDeleteConfirmationMask = 2;
    virtual void willTransitionToState(unsigned /*mask*/) {}

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    Style style_ = Style::Default;

  private:
    // A label or image made on first use joins the content view.
    void addToContent(const std::shared_ptr<View>& view);
    void attachContent();
    bool showsSelection() const;
    void drawAccessory(gfx::Context& ctx) const;
    // Puts the selected background behind the content while the selection shows.
    void updateSelectedBackground();

    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    Accessory accessory_ = Accessory::None;
};

}  // namespace ui
