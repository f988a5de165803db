#pragma once

#include <memory>
#include <string>

#include "platform/svc/EventStore.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class TextField;
}  // namespace ui

namespace svc {

class EventEditViewController;

enum class EventEditViewAction { Canceled, Saved, Deleted };

class EventEditViewDelegate {
  public:
    virtual ~EventEditViewDelegate() = default;
    // The editor does not close itself: the delegate dismisses it.
    virtual void eventEditViewControllerDidCompleteWithAction(EventEditViewController& controller,
                                                              EventEditViewAction action) = 0;
};

// The device's event editor: the event's title (editable), its start and end and its calendar,
// with Cancel and Save. Save puts the event in the store. Main thread.
class EventEditViewController : public ui::ViewController {
  public:
    static constexpr const char* kSaveTitle = "Save";
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kCalendarCaption = "Calendar";

    EventEditViewController(CalendarEvent event, std::shared_ptr<EventStore> store);
    std::string className() const override { return "EventEditViewController"; }
    void loadView() override;

    std::shared_ptr<EventEditViewDelegate> editViewDelegate() const { return delegate_.lock(); }
    void setEditViewDelegate(const std::shared_ptr<EventEditViewDelegate>& d) { delegate_ = d; }
    const CalendarEvent& event() const { return event_; }
    const std::shared_ptr<EventStore>& eventStore() const { return store_; }

    void save();
    void cancel();

  private:
    std::string calendarLine() const;
    void finish(EventEditViewAction action);

    CalendarEvent event_;
    std::shared_ptr<EventStore> store_;
    std::weak_ptr<EventEditViewDelegate> delegate_;
    std::shared_ptr<ui::TextField> titleField_;
    bool finished_ = false;
};

}  // namespace svc
