#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// The device's print panel: it takes one item (bytes of a document or picture, or a file's
// address), lets the person choose a printer and pages, and says how it ended. No printer is
// reached here: the stand-in records what it was asked ("present", with the item and whether the
// page range shows) and ends, on a later turn of the main loop, as scripted (cancelled by
// default). Main thread.
class PrintInteractionController : public CallRecorder,
                                   public std::enable_shared_from_this<PrintInteractionController> {
  public:
    using Completion = std::function<void(PrintInteractionController& controller, bool completed,
                                          const std::optional<base::Error>& error)>;

    // Whether the device offers printing at all (scripted; yes by default).
    static bool isPrintingAvailable();
    static void setPrintingAvailable(bool available);
    // The one shared panel.
    static std::shared_ptr<PrintInteractionController> sharedPrintController();

    const base::Value& printingItem() const { return printingItem_; }
    void setPrintingItem(base::Value item) { printingItem_ = std::move(item); }
    bool showsPageRange() const { return showsPageRange_; }
    void setShowsPageRange(bool shows) { showsPageRange_ = shows; }
    bool isPresented() const { return presented_; }

    // Shows the panel; `completion` hears how it ended. False when a panel is up already.
    bool presentAnimated(bool animated, Completion completion);

    // How the next panel ends: printed, or not (with an error or without: cancelled).
    void setOutcome(bool completed, std::optional<base::Error> error = {});

  private:
    base::Value printingItem_;
    bool showsPageRange_ = false;
    bool presented_ = false;
    bool completed_ = false;
    std::optional<base::Error> error_;
};

}  // namespace svc
