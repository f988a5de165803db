/*
 * Checks two small helpers through the shared recorders of the platform: a tap must leave one
 * entry in the sound log, and printing must hand its item to the shared print panel. The printing
 * test walks a table of outcomes, setting the panel's answer first, then printing, then moving the
 * main run loop on before it looks at the log. Sound log, panel and log sinks are shared objects,
 * so the tests clear them or take their own sink off again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/CRPrinterUtils.h"
#include "app/core/UITableViewSoundTapped.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/media/SoundLog.h"
#include "platform/svc/PrintInteractionController.h"
#include "platform/ui/TableView.h"

namespace {

TEST(TapSound, ATappedListTocksOnce) {
    media::SoundLog::shared().clear();
    ui::TableView table({0, 0, 320, 200});
    playSoundOnTapped(table);
    EXPECT_EQ(media::SoundLog::shared().whats(), std::vector<std::string>{"1104"});
}

class PrintLines : public base::log::Sink {
  public:
    void write(const base::log::Record& record) override {
        // rfind with start position 0 can match at index 0 alone, so this is a test for the
        // beginning of the message; the same words further inside do not count.
        if (record.message.rfind("Print error: ", 0) == 0) lines.push_back(record.message);
    }
    std::vector<std::string> lines;
};

// The item goes to the shared panel with the page range shown; only a panel that ends unprinted
// with an error is logged; without printing nothing is asked.
TEST(Printing, TheItemGoesToThePrintPanelAndOnlyAnErrorIsLogged) {
    struct Case {
        const char* name;
        bool available;
        bool completed;
        std::optional<base::Error> error;
        bool presented;
        bool logged;
    };
    const Case cases[] = {
        {"printed", true, true, std::nullopt, true, false},
        {"cancelled", true, false, std::nullopt, true, false},
        {"failed", true, false, base::Error::withDescription("print", 3, "no paper"), true, true},
        {"printed despite an error", true, true, base::Error("print", 4), true, false},
        {"no printing", false, false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<PrintLines>();
        base::log::addSink(sink);
        svc::PrintInteractionController::setPrintingAvailable(c.available);
        auto panel = svc::PrintInteractionController::sharedPrintController();
        // The rounds share one panel, so a "present" call left by the round before would spoil the
        // count below.
        panel->clearCalls();
        panel->setOutcome(c.completed, c.error);
        EXPECT_EQ(CRPrinterUtils::printerAvailable(), c.available);

        const base::Value item(base::Data{'%', 'P', 'D', 'F'});
        CRPrinterUtils::print(item);
        const auto presents = panel->calls("present");
        ASSERT_EQ(presents.size(), c.presented ? 1u : 0u);
        if (c.presented) {
            EXPECT_EQ(presents[0].args["item"], item);
            EXPECT_EQ(presents[0].args["showsPageRange"], base::Value(true));
            EXPECT_EQ(presents[0].args["animated"], base::Value(true));
        }
        // The panel's end is looked at only after the loop has moved on by 0.1 s; the dismissal
        // and the log line are both expected by then.
        base::RunLoop::main().advance(0.1);
        EXPECT_FALSE(panel->isPresented());
        EXPECT_EQ(sink->lines.size(), c.logged ? 1u : 0u);
        if (c.logged) EXPECT_NE(sink->lines[0].find("no paper"), std::string::npos);
        base::log::removeSink(sink);
    }
}

}  // namespace
