/*
 * Drives the download-all screen through the builder fixture: its help text and link in each
 * language, its thinning of repeated exercises, its answer when no file is missing, and the mail
 * it offers for the link. The language has to be set before the link is read and the screen
 * opened, because both are compared for that language. The duplicate check needs no screen and
 * calls a static function on stored lessons. Where an alert or a transition is involved, settle()
 * runs before the outcome is read.
 */
#include <gtest/gtest.h>

#include "BuilderFixture.h"
#include "app/builder/download/DownloadViewController.h"
#include "app/core/Localization.h"
#include "app/workouts/DownloadFileManager.h"
#include "platform/base/Text.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {

using buildertest::BuilderFixture;

class DownloadAll : public BuilderFixture {
  protected:
    std::shared_ptr<DownloadViewController_iPhone> open() {
        auto screen = DownloadViewController_iPhone::create("DownloadViewController_iPhone");
        show(screen);
        return screen;
    }
    // Stores the key first and posts second, so an observer that reads the setting on the
    // notification finds the new language.
    static void language(const std::string& key) {
        AppSettings::setCurrentLanguage(key);
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
};

TEST_F(DownloadAll, HelpTextAndLinkFollowTheLanguage) {
    // The links expected below start with this address. The last argument makes it replace a value
    // already in the environment.
    setenv("CORVANA_CONTENT_URL", "http://content.test", 1);
    struct Case {
        std::string language;
        std::string opening;
        std::string package;
    };
    const Case cases[] = {
        {"en_US", "You can now download", "content-en.zip"},
        {"ru_RU", "Теперь вы можете", "content-ru.zip"},
        {"de_DE", "Jetzt können Sie", "content-de.zip"},
        // No help of their own: English, with their own package.
        {"fr_FR", "You can now download", "content-fr.zip"},
        {"sp_SP", "You can now download", "content-es.zip"},
        {"it_IT", "You can now download", "content-it.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        language(c.language);
        const std::string link = DownloadViewController::contentLink();
        EXPECT_EQ(link, "http://content.test/corvana/" + c.package);
        auto screen = open();
        const auto& label = screen->lbTextDescription();
        // With position 0, rfind can match only at the very start, so 0 means the text begins with
        // the opening.
        EXPECT_EQ(label->text().rfind(c.opening, 0), 0u);
        ASSERT_EQ(label->links().size(), 1u);
        EXPECT_EQ(label->links()[0].url, link);
        EXPECT_EQ(label->links()[0].text, link);
        // The label has to be resized for each language's text: its height must be what that text
        // needs at the label's width.
        EXPECT_EQ(label->frame().size, label->optimumSize(label->frame().width()));
    }
}

TEST_F(DownloadAll, ExercisesSharingAnIdReachTheDownloaderOnce) {
    auto all = FitnessLesson::allObjects();
    ASSERT_GE(all.size(), 2u);
    // First, second, first, first must come out as first, second: repeats go and the order of
    // first appearance stays.
    std::vector<FitnessLesson> doubled = {all[0], all[1], all[0], all[0]};
    auto distinct = DownloadViewController::distinctLessons(doubled);
    ASSERT_EQ(distinct.size(), 2u);
    EXPECT_EQ(distinct[0].lessonId(), all[0].lessonId());
    EXPECT_EQ(distinct[1].lessonId(), all[1].lessonId());
}

TEST_F(DownloadAll, DownloadWithEveryFilePresentSaysDoneAtOnce) {
    auto screen = open();
    // The files are in place before the tap, so there is nothing to fetch and the done message
    // comes without a progress alert.
    putAllFiles();
    ASSERT_TRUE(driver.tap("download all"));
    settle();
    EXPECT_FALSE(DownloadFileManager::sharedManager()->downloadingAlert());
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{Localization::instance()->stringWithKey("txtDownloadDone")});
}

TEST_F(DownloadAll, LinkTapAsksThenComposesTheMailOrSaysThereIsNoAccount) {
    auto screen = open();
    const auto& label = screen->lbTextDescription();
    const std::string link = DownloadViewController::contentLink();

    // A finger on the link where it lies in the text.
    auto tapLink = [&] {
        // A link that isn't laid out in the label counts as a failed tap.
        auto frame = label->linkFrame(link);
        return frame && label->handleTap(frame->center());
    };
    svc::MailComposer::setCanSendMail(false);
    ASSERT_TRUE(tapLink());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{
                                   Localization::instance()->stringWithKey("txt_mailLinkError")});
    // Dismissed before the next tap, so that the later check finds the question alone in the list
    // of alerts.
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);
    settle();
    EXPECT_FALSE(screen->presentedViewController());

    svc::MailComposer::setCanSendMail(true);
    ASSERT_TRUE(tapLink());
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{Localization::instance()->stringWithKey("txt_linkAnswer")});
    // The composer must wait for the answer; it is presented only after button 0 closes the
    // question.
    EXPECT_FALSE(screen->presentedViewController());
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);
    settle();
    auto composer = std::dynamic_pointer_cast<svc::MailComposeViewController>(
        screen->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subject(), "Dorvex");
    EXPECT_EQ(composer->messageBody(), link);
    EXPECT_TRUE(composer->toRecipients().empty());
    // Plays the composer's part by reporting a cancelled mail to the screen, which then has to
    // take the composer down.
    screen->mailComposeControllerDidFinish(*composer, svc::MailComposeResult::Cancelled,
                                           std::nullopt);
    settle();
    EXPECT_FALSE(screen->presentedViewController());
}

}  // namespace
