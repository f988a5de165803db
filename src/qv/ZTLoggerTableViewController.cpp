/*
 * Carries log records from the logging thread to a table on the main thread and moves the table's
 * view over its host. A record passes from Sink through logMessage's context filter and a posted
 * addLogRecord into the data source; the table then reloads, and Rows reads the formatted text
 * back. Sink, Rows and the posted callbacks refer to the viewer weakly, so a record that comes
 * after the viewer is gone is dropped. The buttons and the long press change the place through
 * setLogViewPositionAnimated.
 */
#include "qv/ZTLoggerTableViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "qv/ZTLogCell.h"
#include "qv/ZTLogRecordFormatter.h"

namespace {

constexpr double kBarHeight = 30;

}  // namespace

// The log output: filters by context on the logging thread, hands the record to the main one.
class ZTLoggerTableViewController::Sink : public base::log::Sink {
  public:
    explicit Sink(std::weak_ptr<ui::ViewController> viewer) : viewer_(std::move(viewer)) {}
    void write(const base::log::Record& record) override {
        // The lock gives a strong reference that keeps the viewer alive for the length of the
        // call, on whichever thread logs.
        if (auto viewer = std::static_pointer_cast<ZTLoggerTableViewController>(viewer_.lock()))
            viewer->logMessage(record);
    }

  private:
    std::weak_ptr<ui::ViewController> viewer_;
};

// The table's rows: the data source's records, newest first.
class ZTLoggerTableViewController::Rows : public ui::TableViewDataSource {
  public:
    explicit Rows(std::weak_ptr<ui::ViewController> viewer) : viewer_(std::move(viewer)) {}
    int numberOfRowsInSection(ui::TableView&, int) override {
        auto viewer = lock();
        return viewer ? int(viewer->dataSource().numberOfRows()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        auto cell = std::dynamic_pointer_cast<ZTLogCell>(
            table.dequeueReusableCellWithIdentifier(ZTLogCell::kReuseIdentifier));
        // An empty reuse queue, or a dequeued cell of another class, leaves the cast null, and a
        // new cell is built.
        if (!cell) cell = ZTLogCell::create();
        auto viewer = lock();
        auto record = viewer ? viewer->dataSource().messageForIndexPath(p) : std::nullopt;
        if (record)
            cell->messageLabel()->setText(ZTLogRecordFormatter::stringFromLogRecord(*record));
        cell->setBackgroundColor(gfx::Color::clear());
        return cell;
    }

  private:
    std::shared_ptr<ZTLoggerTableViewController> lock() const {
        return std::static_pointer_cast<ZTLoggerTableViewController>(viewer_.lock());
    }
    std::weak_ptr<ui::ViewController> viewer_;
};

std::shared_ptr<ZTLoggerTableViewController> ZTLoggerTableViewController::attachToViewController(
    const std::shared_ptr<ui::ViewController>& host, int logContext) {
    BASE_DCHECK_MAIN_THREAD();
    auto viewer = std::make_shared<ZTLoggerTableViewController>();
    viewer->setLogContext(logContext);
    // The view has to be in the host before placeInHost, which takes its size from the superview
    // and does nothing without one.
    host->addChildViewController(viewer);
    auto hostView = host->view();
    hostView->addSubview(viewer->view());
    viewer->position_ = 0;
    viewer->constant_ = 0;
    viewer->placeInHost();
    viewer->didMoveToParentViewController(host);
    addLongPressGestureRecognizerToViewController(host, viewer);
    return viewer;
}

void ZTLoggerTableViewController::addLongPressGestureRecognizerToViewController(
    const std::shared_ptr<ui::ViewController>& host,
    const std::shared_ptr<ZTLoggerTableViewController>& target) {
    auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    press->setMinimumPressDuration(kLongPressDuration);
    press->setNumberOfTouchesRequired(kLongPressTouches);
    press->addTarget(target, base::bindWeak(target.get(), [](ZTLoggerTableViewController& me,
                                                             ui::GestureRecognizer& g) {
                         me.handleLongPress(g);
                     }));
    host->view()->addGestureRecognizer(press);
}

std::shared_ptr<base::log::Sink> ZTLoggerTableViewController::sink() {
    // Built on the first call and then reused, so repeated calls return the same sink.
    // weak_from_this needs a viewer already owned by a shared_ptr, so this could not be done in
    // the constructor.
    if (!sink_) sink_ = std::make_shared<Sink>(weak_from_this());
    return sink_;
}

void ZTLoggerTableViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The table comes first, since configureDataSource sets its source and reloads it.
    configureTableView();
    configureDataSource();
    auto root = view();
    root->setBackgroundColor(gfx::Color::clear());
    struct Control {
        const char* title;
        void (ZTLoggerTableViewController::*action)();
    };
    const Control controls[] = {{"Move", &ZTLoggerTableViewController::moveButtonTapped},
                                {"Clear", &ZTLoggerTableViewController::clearEventsButtonTapped},
                                {"Close", &ZTLoggerTableViewController::closeButtonTapped}};
    // Three equal columns: a 320-point root puts the buttons at about x = 0, 106.7 and 213.3.
    double x = 0, width = root->bounds().width() / 3;
    for (const auto& c : controls) {
        auto button = ui::Button::create(ui::Button::Type::System, {x, 0, width, kBarHeight});
        button->setTitle(c.title);
        button->setBackgroundColor(gfx::Color::black().withAlpha(0.8));
        button->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleLeftMargin |
                                    ui::Autoresizing::FlexibleRightMargin);
        // Copied by value, because the controls array is gone by the time a button is tapped.
        auto action = c.action;
        button->addAction(
            base::bindWeak(this, [action](ZTLoggerTableViewController& me) { (me.*action)(); }),
            ui::ControlEvent::TouchUpInside);
        root->addSubview(button);
        x += width;
    }
}

void ZTLoggerTableViewController::configureTableView() {
    auto root = view();
    gfx::Rect b = root->bounds();
    // The table takes what the button bar leaves: a 240-point root gives it 210, and a root lower
    // than the bar gives 0 instead of a negative height.
    table_ = std::make_shared<ui::TableView>(
        gfx::Rect{0, kBarHeight, b.width(), std::max(0.0, b.height() - kBarHeight)});
    table_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table_->setBackgroundColor(gfx::Color::black().withAlpha(0.8));
    table_->setOpaque(false);
    table_->setRowHeight(ui::TableView::kAutomaticDimension);
    table_->setEstimatedRowHeight(30);
    table_->setSeparatorColor(gfx::Color::clear());
    root->addSubview(table_);
}

void ZTLoggerTableViewController::configureDataSource() {
    // The viewer owns Rows while Rows refers back weakly, so the two form no ownership cycle.
    rows_ = std::make_shared<Rows>(weak_from_this());
    table_->setDataSource(rows_);
    table_->reloadData();
}

void ZTLoggerTableViewController::placeInHost() {
    auto root = view();
    if (auto host = root->superview()) constrainView(root, host, constant_);
}

void ZTLoggerTableViewController::constrainView(const std::shared_ptr<ui::View>& view,
                                                const std::shared_ptr<ui::View>& toView,
                                                double bottomConstant) {
    gfx::Rect h = toView->bounds();
    double height = 0.5 * h.height();
    // In a host 480 high the view is 240 high, and its top is 480 - 240 + bottomConstant: 240 for
    // 0, 0 for -240, and 480, just past the bottom edge, for +240.
    view->setFrame({0, h.height() - height + bottomConstant, h.width(), height});
    // Every part of the host's height scales with it (a turn), so each place stays what it was:
    // the lower or upper half, or out of sight below.
    view->setAutoresizingMask(
        ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin |
        ui::Autoresizing::FlexibleHeight | ui::Autoresizing::FlexibleBottomMargin);
}

// Read from the live frames, so it follows a host that has been resized, while constant_ keeps the
// value of the last placement. After a change from 480 to 320 high, the upper half gives 160 - 320
// = -160 where constant_ still holds -240.
double ZTLoggerTableViewController::verticalSpaceConstant() const {
    auto root = viewIfLoaded();
    auto host = root ? root->superview() : nullptr;
    return host ? root->frame().maxY() - host->bounds().height() : constant_;
}

void ZTLoggerTableViewController::setLogViewPosition(std::uint64_t position) {
    auto root = viewIfLoaded();
    if (root && root->superview()) {
        double half = 0.5 * root->superview()->bounds().height();
        // Worked out from the host's present height on each call; a position other than 0 or 1
        // puts the view out of sight.
        constant_ = position == 0 ? 0 : position == 1 ? -half : half;
        placeInHost();
    }
    position_ = position;
}

void ZTLoggerTableViewController::setLogViewPositionAnimated(std::uint64_t position) {
    if (position == position_) return;
    // The frame has to change inside this block for the move to be animated; a request for the
    // current position has already returned.
    ui::View::animate(kAnimationDuration,
                      base::bindWeak(this, [position](ZTLoggerTableViewController& me) {
                          me.setLogViewPosition(position);
                      }));
}

void ZTLoggerTableViewController::logMessage(const base::log::Record& record) {
    // logContext_ is atomic, so this test can run on the logging thread while another thread sets
    // the context.
    if (record.context != logContext_) return;
    // Time and text are copied, since the posted task can run after this call has returned and the
    // record is gone.
    ZTLogMessage message = ZTLogMessage::messageWithDate(record.time, record.message);
    base::postToMain(base::bindWeak(
        this, [message](ZTLoggerTableViewController& viewer) { viewer.addLogRecord(message); }));
}

void ZTLoggerTableViewController::addLogRecord(const ZTLogMessage& record) {
    BASE_DCHECK_MAIN_THREAD();
    // A record may come before the view is loaded. It is stored all the same, and the first reload
    // in configureDataSource shows it.
    if (!table_) {
        (void)data_.addEvent(record);
        return;
    }
    (void)data_.addEvent(record);
    table_->reloadData();
}

void ZTLoggerTableViewController::moveButtonTapped() {
    // Swaps the two halves; at position 2 neither branch applies, and the long press brings the
    // viewer back.
    if (position_ == 0) {
        setLogViewPositionAnimated(1);
    } else if (position_ == 1) {
        setLogViewPositionAnimated(0);
    }
}

void ZTLoggerTableViewController::clearEventsButtonTapped() {
    // The data changes before the reload, because the table asks Rows for the new row count.
    data_.clearEvents();
    if (table_) table_->reloadData();
}

void ZTLoggerTableViewController::closeButtonTapped() {
    setLogViewPositionAnimated(2);
}

void ZTLoggerTableViewController::handleLongPress(const ui::GestureRecognizer& recognizer) {
    // Acts when the press is released, not while it is held. The request is for position 0, so the
    // press also brings a viewer in the upper half down.
    if (recognizer.state() == ui::GestureRecognizer::State::Ended) setLogViewPositionAnimated(0);
}
