// The device's sharing services: installed applications, the open-in menu, the pasteboard's
// item list, the activity sheet and the status HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/ActivityViewController.h"
#include "platform/svc/DocumentInteractionController.h"
#include "platform/svc/EventEditViewController.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/svc/Pasteboard.h"
#include "platform/svc/StatusHUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/StoreProductViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// The list in the environment is cut at commas, and each entry is trimmed and put in lower case. "
// WhatsApp" becomes "whatsapp", the empty entry between the two commas is dropped, and so is "bad
// scheme", which has a space inside. The rest keep the order they were given in.
TEST(InstalledApplications, SchemesFromTheEnvironmentOpenTheirLinks) {
    // The last argument makes setenv replace a value that is already set. It has to run before
    // installFromEnvironment, which reads the variable.
    setenv("CORVANA_INSTALLED_APPS", " WhatsApp, instagram ,,bad scheme", 1);
    svc::InstalledApplications::installFromEnvironment();
    EXPECT_EQ(svc::InstalledApplications::installed(),
              (std::vector<std::string>{"whatsapp", "instagram"}));
    auto& app = ui::Application::shared();
    // Whether a link can be opened goes by its scheme: "whatsapp" was in the list and "twitter"
    // was not.
    EXPECT_TRUE(app.canOpenURL("whatsapp://app"));
    EXPECT_FALSE(app.canOpenURL("twitter://"));
    EXPECT_TRUE(app.openURL("whatsapp://send?text=hi"));
    // Opening a link records it whole, query included, so a test can see what would have been
    // sent.
    EXPECT_EQ(app.openedURLs().back(), "whatsapp://send?text=hi");
    // Removing an application takes effect at once, with no run loop step in between.
    svc::InstalledApplications::uninstall("whatsapp");
    EXPECT_FALSE(app.canOpenURL("whatsapp://app"));
}

// Goes through three states of the device: no application that takes the type, one that is
// installed but does not take it, and one that does. Only the last may show the menu. The test
// needs "instagram" not to be installed when it starts, or the first expectation fails.
TEST(DocumentInteraction, TheMenuListsTheApplicationsThatTakeTheType) {
    auto host = std::make_shared<ui::ViewController>();
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto doc = svc::DocumentInteractionController::interactionControllerWithURL("file:///p.igo");
    // The type set here decides who is offered, not merely which applications are installed: with
    // "whatsapp" alone the menu still refuses to show.
    doc->setUTI("com.instagram.exclusivegram");
    // The annotation travels with the file and is read back below from the hand-over.
    doc->setAnnotation(base::Value::dictionary({{"InstagramCaption", "hi"}}));
    EXPECT_FALSE(doc->presentOpenInMenuFromRect({}, host->view(), true)) << "nobody takes it";
    svc::InstalledApplications::install("whatsapp");
    EXPECT_FALSE(doc->presentOpenInMenuFromRect({}, host->view(), true));
    svc::InstalledApplications::install("instagram");
    // Fatal on failure, since without a menu there is nothing to tap in the steps that follow.
    ASSERT_TRUE(doc->presentOpenInMenuFromRect({}, host->view(), true));
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap("instagram"));
    // Lets the main run loop work through what the tap started before the hand-overs are read.
    base::RunLoop::main().advance(1);
    auto handed = svc::InstalledApplications::handOvers();
    // Exactly one entry also shows that the two refused attempts handed nothing over. It is an
    // ASSERT because the lines below index the first element.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].application, "instagram");
    EXPECT_EQ(handed[0].fileURL, "file:///p.igo");
    EXPECT_EQ(handed[0].annotation["InstagramCaption"].stringValue(), "hi");
}

TEST(GeneralPasteboard, ItemsReplacedAtOnceInOrder) {
    auto board = svc::Pasteboard::generalPasteboard();
    // Puts an item of another type on the board first, so that the test can tell replacing from
    // adding.
    ASSERT_TRUE(board->setData({9}, "old").ok());
    ASSERT_TRUE(board
                    ->setItems({{svc::Pasteboard::kTypePNG, {1}},
                                {svc::Pasteboard::kTypeUTF8PlainText, {2}}})
                    .ok());
    auto items = board->items();
    // Two items, not three: setItems clears what was there. The check is fatal because both
    // elements are indexed next.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, svc::Pasteboard::kTypePNG);
    EXPECT_EQ(items[1].data, base::Data{2});
    EXPECT_FALSE(board->dataForType("old")) << "the old item went";
    // A lookup by type finds the data in the new list too, not only the walk through items().
    EXPECT_EQ(board->dataForType(svc::Pasteboard::kTypePNG), base::Data{1});
}

// Ends the sheet in both ways, by choosing an activity and by cancelling. Either way the
// completion handler must run exactly once and the sheet must be gone afterwards.
TEST(ActivitySheet, OffersWhatIsNotExcludedAndAlwaysCompletes) {
    auto host = std::make_shared<ui::ViewController>();
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // One way to end the sheet: the label to tap, then the two arguments the completion handler is
    // expected to get.
    struct Case {
        const char* tap;
        std::string type;
        bool completed;
    };
    for (const Case& c : {Case{"Mail", svc::ActivityViewController::kActivityTypeMail, true},
                          Case{"Cancel", "", false}}) {
        SCOPED_TRACE(c.tap);
        auto sheet = std::make_shared<svc::ActivityViewController>(base::Array{"text"});
        sheet->setExcludedActivityTypes({svc::ActivityViewController::kActivityTypeAirDrop});
        // Collects every call instead of keeping the last one, so a handler that runs twice fails
        // the comparison. The handler refers to this vector, which lives for one round only.
        std::vector<std::pair<std::string, bool>> calls;
        sheet->completionHandler = [&](const std::string& t, bool done) {
            calls.emplace_back(t, done);
        };
        host->presentViewController(sheet, false);
        const auto offered = sheet->offeredActivityTypes();
        // The excluded type must be missing from the offer itself, before anything is tapped.
        EXPECT_EQ(std::count(offered.begin(), offered.end(),
                             svc::ActivityViewController::kActivityTypeAirDrop),
                  0);
        ui::TestDriver driver;
        ASSERT_TRUE(driver.tap(c.tap));
        // The handler's call and the dismissal are checked only after the run loop has moved on.
        base::RunLoop::main().advance(1);
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{c.type, c.completed}}));
        // The sheet takes itself down; the test never dismisses it. The next round presents from
        // the same host, so it needs this to hold.
        EXPECT_FALSE(host->presentedViewController());
    }
}

// Reads the sheet's view directly, without a window or a presentation. The language is set before
// each sheet is made and put back to English at the end, because the standard defaults are shared
// with the other tests.
TEST(ActivitySheet, ShowsWhatIsSharedAndItsTilesInTheDevicesLanguage) {
    struct Case {
        const char* language;
        const char* message;
        const char* cancel;
    };
    for (const Case& c : {Case{"en", "Message", "Cancel"}, Case{"de", "Nachricht", "Abbrechen"},
                          Case{"ru", "Сообщение", "Отмена"}}) {
        SCOPED_TRACE(c.language);
        (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                                  base::Value::array({c.language}));
        const std::string link = "https://example.com/corvana/a-rather-long-link-to-share";
        auto sheet =
            std::make_shared<svc::ActivityViewController>(base::Array{"Work out with me", link});
        // The value comes first and the key second. The subject must then show as a text of its
        // own on the sheet.
        sheet->setValueForKey("Corvana", "subject");
        ui::TestDriver driver(sheet->view());
        EXPECT_TRUE(driver.find(c.message)) << c.message;
        EXPECT_TRUE(driver.find(c.cancel)) << c.cancel;
        EXPECT_TRUE(driver.find("Corvana"));
        EXPECT_TRUE(driver.find("example.com")) << "the link by its host, in its own line";
        // The full address must not appear as well: the host takes its place.
        EXPECT_FALSE(driver.find(link));
        EXPECT_FALSE(driver.find("Item: Work out with me"));
        // Counts the icons in the whole view tree, adding one for each view whose class name
        // matches. The walk is a std::function because a lambda held in auto could not call itself
        // by name.
        int icons = 0;
        std::function<void(const std::shared_ptr<ui::View>&)> walk =
            [&](const std::shared_ptr<ui::View>& v) {
                icons += v->className() == "ActivityIconView";
                for (const auto& sub : v->subviews()) walk(sub);
            };
        walk(sheet->view());
        // One icon for each offered activity, so neither a missing nor a doubled tile passes.
        EXPECT_EQ(icons, int(sheet->offeredActivityTypes().size()));
    }
    (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                              base::Value::array({"en"}));
}

// The system's own screens speak the device's language: the mail composer, the event editor, the
// store page and the photo picker, each with the texts a person reads on it.
TEST(SystemScreens, SpeakTheDevicesLanguage) {
    // The texts expected in one language, grouped by screen. Their order within a list matters in
    // one place: the first mail text is used again for the photo picker's cancel button.
    struct Case {
        const char* language;
        std::vector<std::string> mail;  // cancel, save, send, to, subject, the attachment's line
        std::vector<std::string> calendar;  // cancel, save, the start's caption, the calendar
        std::vector<std::string> store;     // done, the item's line
        const char* photos;
    };
    // Names, numbers and the date are the same in every row and only the words around them change,
    // so a text left untranslated shows up as a missing one.
    const Case cases[] = {
        {"en",
         {"Cancel", "Save", "Send", "To", "Subject", "Attachment: a.png (image/png)"},
         {"Cancel", "Save", "Starts 2026-01-15 10:00", "Calendar"},
         {"Done", "Store item 100000001"},
         "Photos"},
        {"de",
         {"Abbrechen", "Sichern", "Senden", "An", "Betreff", "Anhang: a.png (image/png)"},
         {"Abbrechen", "Sichern", "Beginn 2026-01-15 10:00", "Kalender"},
         {"Fertig", "Store-Artikel 100000001"},
         "Fotos"},
        {"es",
         {"Cancelar", "Guardar", "Enviar", "Para", "Asunto", "Adjunto: a.png (image/png)"},
         {"Cancelar", "Guardar", "Empieza 2026-01-15 10:00", "Calendario"},
         {"OK", "Artículo de la tienda 100000001"},
         "Fotos"},
        {"fr",
         {"Annuler", "Enregistrer", "Envoyer", "À", "Objet", "Pièce jointe: a.png (image/png)"},
         {"Annuler", "Enregistrer", "Début 2026-01-15 10:00", "Calendrier"},
         {"OK", "Article du Store 100000001"},
         "Photos"},
        {"it",
         {"Annulla", "Salva", "Invia", "A", "Oggetto", "Allegato: a.png (image/png)"},
         {"Annulla", "Salva", "Inizio 2026-01-15 10:00", "Calendario"},
         {"Fine", "Articolo dello Store 100000001"},
         "Foto"},
        {"ru",
         {"Отмена", "Сохранить", "Отправить", "Кому", "Тема", "Вложение: a.png (image/png)"},
         {"Отмена", "Сохранить", "Начало 2026-01-15 10:00", "Календарь"},
         {"Готово", "Товар в магазине 100000001"},
         "Фото"},
    };
    // The event's caption shows a local time. With UTC as the default zone it does not depend on
    // the machine's zone; the rows also need the current clock to stand at 10:00 on that day.
    base::TimeZone::setDefault(base::TimeZone::utc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                                  base::Value::array({c.language}));
        auto mail = std::make_shared<svc::MailComposeViewController>();
        mail->addAttachmentData(base::Data{1, 2, 3}, "image/png", "a.png");
        const auto now = base::Clock::current()->now();
        auto event = std::make_shared<svc::EventEditViewController>(
            svc::CalendarEvent{"Workout", now, now + 1800, ""}, nullptr);
        auto store = std::make_shared<ui::StoreProductViewController>();
        store->loadProductWithParameters("100000001");
        auto picker = std::make_shared<svc::ImagePickerController>();
        // Pairs each screen with its texts, so one loop checks all four. The picker has no list of
        // its own in the table and gets the mail row's cancel text together with its title.
        for (const auto& [screen, texts] :
             std::vector<std::pair<std::shared_ptr<ui::ViewController>, std::vector<std::string>>>{
                 {mail, c.mail},
                 {event, c.calendar},
                 {store, c.store},
                 {picker, {c.mail.front(), c.photos}}}) {
            ui::TestDriver driver(screen->view());
            for (const auto& text : texts) EXPECT_TRUE(driver.find(text)) << text;
        }
    }
    (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                              base::Value::array({"en"}));
}

// A long link (a translated text, percent-coded) leaves the sheet inside the screen, on a phone
// and in a tablet's popover.
TEST(ActivitySheet, ALongLinkKeepsTheSheetInsideTheScreen) {
    std::string link = "http://web.example/og.php?title=";
    // Adds 18 characters 40 times, 720 in all, with no space among them where a line could break
    // between words.
    for (int i = 0; i < 40; ++i) link += "%D0%9C%D0%BE%D1%8F";
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        auto& device = ui::Device::current();
        // The conditional is used only to choose which call is made; its value is dropped.
        pad ? device.setPad() : device.setPhone();
        auto window = std::make_shared<ui::Window>();
        auto host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto sheet = std::make_shared<svc::ActivityViewController>(
            base::Array{"Work out with me in Corvana", link});
        sheet->setValueForKey("Corvana", "subject");
        host->presentViewController(sheet, false);
        base::RunLoop::main().advance(1);
        ui::TestDriver driver;
        EXPECT_TRUE(driver.find("web.example"));
        // Comparing with an empty list, rather than asking for its size, makes a failure print the
        // faults that were found.
        EXPECT_EQ(driver.layoutFaults(sheet->view()), std::vector<std::string>{});
        host->dismissViewControllerAnimated(false);
        // The application object is shared, so each round clears it before the next one brings up
        // its own window.
        ui::Application::shared().reset();
    }
    // The last round leaves the device a tablet; later tests get the phone back.
    ui::Device::current().setPhone();
}

// Only a text that is a link alone shows by its host; a text with words and a link shows whole.
TEST(ActivitySheet, OnlyALinkAloneShowsByItsHost) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // The first two rows are links alone, and a scheme may hold a plus sign, as in "corvana+beta".
    // The others have words before or after the link, or a space ahead of "://", and are shown
    // unchanged.
    const Case cases[] = {
        {"https://web.example/og.php?title=x", "web.example"},
        {"corvana+beta://app.example", "app.example"},
        {"Work out with me: https://web.example/x", "Work out with me: https://web.example/x"},
        {"https://web.example/a and more", "https://web.example/a and more"},
        {"see ://web.example", "see ://web.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto sheet = std::make_shared<svc::ActivityViewController>(base::Array{c.text});
        ui::TestDriver driver(sheet->view());
        EXPECT_TRUE(driver.find(c.shown));
    }
}

// In a tablet's popover the sheet is as high as what it shows: no more than its margins below
// its last row of tiles.
TEST(ActivitySheet, InAPopoverItIsAsHighAsItsPanel) {
    auto& device = ui::Device::current();
    device.setPad();
    auto window = std::make_shared<ui::Window>();
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<svc::ActivityViewController>(
        base::Array{"Work out with me", "https://web.example/og"});
    sheet->setValueForKey("Corvana", "subject");
    auto popover = std::make_shared<ui::PopoverController>(sheet);
    popover->presentPopoverFromRect({300, 100, 100, 40}, host->view(), false);
    base::RunLoop::main().advance(1);
    const gfx::Rect shown = popover->contentFrame();
    EXPECT_EQ(shown.width(), ui::PopoverController::kDefaultWidth);
    // The anchor starts at 100 and is 40 high, so its lower edge, where the popover begins, is at
    // 140.
    EXPECT_EQ(shown.y(), 140) << "below its anchor";
    ui::TestDriver driver;
    // Finds the lower edge of the lowest tile. The icon is only part of a tile, so its superview
    // is measured, and the result is converted to the window's coordinates to be compared with the
    // popover's frame.
    double lowest = 0;
    for (const auto& tile :
         driver.findAll([](const ui::View& v) { return v.className() == "ActivityIconView"; }))
        lowest = std::max(
            lowest,
            tile->superview()->convertRectToView(tile->superview()->bounds(), window.get()).maxY());
    // Also guards the search itself: had no tile been found, lowest would still be 0 and the two
    // checks below would say little.
    EXPECT_GT(lowest, shown.y());
    // Together with the next line this allows a gap of 0 to 20 points: more is empty space, and
    // less than 0 means the tiles run past the popover.
    EXPECT_LE(shown.maxY() - lowest, 20);
    EXPECT_GE(shown.maxY() - lowest, 0);
    popover->dismissPopoverAnimated(false);
    device.setPhone();
}

// What the sheet shares is built once, at the width it is shown at: full screen on a phone, in
// a popover on a tablet (upright or turned); the popover's height is the same everywhere.
TEST(ActivitySheet, BuildsItsPreviewOnceAtTheWidthShown) {
    // Notes the width of each preview that is built and then hands over to the real method, so the
    // sheet looks as usual. The list is mutable because the overridden method is const.
    struct CountingSheet : svc::ActivityViewController {
        using ActivityViewController::ActivityViewController;
        std::shared_ptr<ui::View> itemsPreview(double width) const override {
            widths.push_back(width);
            return ActivityViewController::itemsPreview(width);
        }
        mutable std::vector<double> widths;
    };
    struct Case {
        const char* name;
        bool pad;
        gfx::Size screen;
    };
    const Case cases[] = {
        {"phone", false, {320, 568}},
        {"tablet", true, {768, 1024}},
        {"turned tablet", true, {1024, 768}},
    };
    std::vector<double> heights;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& device = ui::Device::current();
        c.pad ? device.setPad() : device.setPhone();
        // Set after the kind of device, so that the row's own size is the one that stands.
        device.setScreenSize(c.screen);
        auto window = std::make_shared<ui::Window>();
        auto host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto sheet = std::make_shared<CountingSheet>(
            base::Array{"Work out with me", "https://web.example/og"});
        sheet->setValueForKey("Corvana", "subject");
        // Declared outside the branch so that the popover outlives it; it is also what tells the
        // clean-up below how the sheet was shown.
        std::shared_ptr<ui::PopoverController> popover;
        if (c.pad) {
            popover = std::make_shared<ui::PopoverController>(sheet);
            popover->presentPopoverFromRect({300, 100, 100, 40}, host->view(), false);
        } else {
            host->presentViewController(sheet, false);
        }
        base::RunLoop::main().advance(1);
        // Forces any layout still pending, so that a second build caused by it would be counted.
        window->layoutIfNeeded();
        // Checks number and width at once: a second build would give two entries. On the phone 304
        // is the screen's 320 less 16, and both tablet rows must come to the same width although
        // their screens are 768 and 1024 wide.
        EXPECT_EQ(sheet->widths, std::vector<double>{304});
        heights.push_back(sheet->preferredContentSize().height);
        if (popover)
            popover->dismissPopoverAnimated(false);
        else
            host->dismissViewControllerAnimated(false);
        base::RunLoop::main().advance(1);
    }
    // Every round adds one height and none leaves the loop early, so three entries exist. Two
    // comparisons are enough for three equal values.
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(heights[1], heights[2]);
    ui::Application::shared().reset();
    ui::Device::current().setPhone();
}

// On a tablet the composer shows in a sheet narrower than the screen: its buttons and fields
// stay inside it.
TEST(MailComposer, FitsTheSheetItIsShownIn) {
    auto& device = ui::Device::current();
    device.setPad();
    auto window = std::make_shared<ui::Window>();
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto composer = std::make_shared<svc::MailComposeViewController>();
    composer->setToRecipients({"support@example.com"});
    composer->setSubject("A subject");
    // The style is chosen before presenting, as it decides the size the composer is shown at.
    composer->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    host->presentViewController(composer, false);
    base::RunLoop::main().advance(1);
    // Makes sure the composer really has the sheet's size, narrower than the screen. Otherwise the
    // layout check below could pass at full width and prove nothing.
    ASSERT_EQ(composer->view()->bounds().size, (gfx::Size{540, 620}));
    EXPECT_EQ(ui::TestDriver().layoutFaults(composer->view()), std::vector<std::string>{});
    host->dismissViewControllerAnimated(false);
    ui::Application::shared().reset();
    device.setPhone();
}

// The event editor made in a turned tablet keeps its buttons and lines inside the screen when
// the tablet turns back, and again when it turns once more.
TEST(EventEditor, FollowsTheTurnsOfTheScreen) {
    auto& device = ui::Device::current();
    device.setPad();
    auto window = std::make_shared<ui::Window>();
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // Turned before the editor exists, so that the editor is first laid out for the turned screen.
    window->rotate();
    const auto now = base::Clock::current()->now();
    auto editor = std::make_shared<svc::EventEditViewController>(
        svc::CalendarEvent{"Workout", now, now + 1800, ""}, nullptr);
    host->presentViewController(editor, false);
    base::RunLoop::main().advance(1);
    // The first pass turns the tablet back to how it started, the second turns it again to the
    // position the editor was made in.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        window->rotate();
        // No run loop step comes between the turn and this check, so the editor must have followed
        // the turn by the time its layout is read.
        EXPECT_EQ(ui::TestDriver().layoutFaults(editor->view()), std::vector<std::string>{});
    }
    host->dismissViewControllerAnimated(false);
    ui::Application::shared().reset();
    device.setPhone();
}

// The HUD is reached through static calls and is shared by the whole program, so the test takes it
// down again before it ends.
TEST(StatusHUD, BlackMaskOverTheWindow) {
    auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 568});
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    // No window is passed; the HUD has to find the one just made key and visible.
    svc::StatusHUD::show(svc::StatusHUD::MaskType::Black);
    ASSERT_TRUE(svc::StatusHUD::isVisible());
    // It sits directly in the window, not inside the root controller's view.
    EXPECT_EQ(svc::StatusHUD::hudView()->superview(), window);
    // The mask is the HUD view's own background: black at half opacity, so what lies beneath still
    // shows through.
    EXPECT_EQ(svc::StatusHUD::hudView()->backgroundColor(), gfx::Color::black().withAlpha(0.5));
    svc::StatusHUD::dismiss();
    // Hidden as soon as dismiss returns, without moving the run loop on.
    EXPECT_FALSE(svc::StatusHUD::isVisible());
}

}  // namespace
