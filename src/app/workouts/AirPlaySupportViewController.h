#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/look/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace ui {
class TableViewCell;
}

// How to mirror the workout to a television: eight fixed rows of pictures and numbered steps,
// built in code. The options screen pushes it.
class AirPlaySupportViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
  public:
    static constexpr const char* kClassName = "AirPlaySupportViewController";
    static constexpr const char* kTitleKey = "txtAirPlay";
    static constexpr const char* kInstructionKeyPrefix = "airPlayInstruction_";
    static constexpr unsigned kPageViewEventId = 100;
    static constexpr int kRowCount = 8;
    static constexpr double kNumberWidth = 25;
    static constexpr double kTextFontSize = 17;

    AirPlaySupportViewController();
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The height a text takes in a text view W - 2m - margin wide.
    double heightForText(const std::string& text, double margin) const;
    void configureInstructionCell(const std::shared_ptr<ui::TableViewCell>& cell, int index) const;
    // Step n's text ("airPlayInstruction_<n>"); n = 0 is the introduction.
    static std::string instructionText(int n);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return false;
    }

    std::int64_t margin() const { return margin_; }
    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }
    const std::shared_ptr<ui::TableView>& instructionsTable() const { return instructionsTable_; }

  private:
    // The table's width and height: the view's.
    void takeSize();
    // The step shown in a row (0 for rows without one).
    static int stepOfRow(int row);
    static const char* pictureOfRow(int row);

    std::int64_t margin_ = 25;
    std::uint64_t height_ = 0;
    std::uint64_t width_ = 0;
    std::shared_ptr<ui::TableView> instructionsTable_;
};
