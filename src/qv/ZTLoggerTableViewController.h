#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/base/Log.h"
#include "platform/ui/ViewController.h"
#include "qv/ZTLoggerDataSource.h"

namespace ui {
class Button;
class GestureRecognizer;
class TableView;
}  // namespace ui

// The in-app log viewer: a translucent list of the records of one log context, newest first,
// laid over the lower half of a host screen. Buttons move it between the lower half (position
// 0), the upper half (1) and out of sight (2), or clear it; a two-finger press of two seconds on
// the host brings it back. It receives records once `sink()` is added to the log.
class ZTLoggerTableViewController : public ui::ViewController {
  public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kLongPressDuration = 2.0;
    static constexpr int kLongPressTouches = 2;

    // Makes the viewer a child of the host, over the lower half of its view, with the long
    // press on the host's view. Adding `sink()` to the log is the caller's.
    static std::shared_ptr<ZTLoggerTableViewController> attachToViewController(
        const std::shared_ptr<ui::ViewController>& host, int logContext);
    // The view over the lower half of `toView` (left, right and bottom edges on its own, half its
    // height), its bottom edge `bottomConstant` below the host's; frames and autoresizing stand in
    // for layout constraints.
    static void constrainView(const std::shared_ptr<ui::View>& view,
                              const std::shared_ptr<ui::View>& toView, double bottomConstant);
    // Two fingers held 2 s on the host's view send `handleLongPress` to the viewer.
    static void addLongPressGestureRecognizerToViewController(
        const std::shared_ptr<ui::ViewController>& host,
        const std::shared_ptr<ZTLoggerTableViewController>& target);

    std::string className() const override { return "ZTLoggerTableViewController"; }
    int logContext() const { return logContext_; }
    void setLogContext(int context) { logContext_ = context; }
    std::uint64_t position() const { return position_; }
    // The distance of the viewer's bottom edge below the host's: 0, -half or +half its height.
    double verticalSpaceConstant() const;
    const ZTLoggerDataSource& dataSource() const { return data_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return table_; }
    // The log output that feeds this viewer (any thread; records reach the list on the main one).
    std::shared_ptr<base::log::Sink> sink();

    void viewDidLoad() override;
    void setLogViewPosition(std::uint64_t position);
    void setLogViewPositionAnimated(std::uint64_t position);
    void addLogRecord(const ZTLogMessage& record);
    // From the log, on its thread: a record of this viewer's context goes to the list.
    void logMessage(const base::log::Record& record);

    void moveButtonTapped();
    void clearEventsButtonTapped();
    void closeButtonTapped();
    void handleLongPress(const ui::GestureRecognizer& recognizer);

  private:
    class Sink;
    class Rows;
    void configureTableView();
    void configureDataSource();
    void placeInHost();

    ZTLoggerDataSource data_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<Rows> rows_;
    std::shared_ptr<Sink> sink_;
    std::uint64_t position_ = 0;
    std::atomic<int> logContext_{0};
    double constant_ = 0;
};
