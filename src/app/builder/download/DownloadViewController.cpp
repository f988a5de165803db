/*
 * Drives a screen that fetches the exercises' media in bulk and also offers the content as a
 * package link. viewDidLoad fills the views that bindOutlets has stored, so binding comes first;
 * the device subclasses run the shared version and then adjust fonts and scrolling. A button press
 * ends in didDownload, which passes the distinct exercises to the shared download manager. A tap
 * on the link runs through a chain of delegate calls on this object: the tap shows an alert, its
 * dismissal presents a mail composer, and the composer's finish call closes it.
 */
#include "app/builder/download/DownloadViewController.h"

#include <set>

#include "app/builder/BuilderFont.h"
#include "app/core/AppSettings.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/ContentConfiguration.h"
#include "app/workouts/DownloadFileManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace {

// The two placeholders are the link's target and its visible text. helpText passes exactly two
// arguments, so each translation has to keep both.
constexpr const char* kEnglishHelp =
    "You can now download the app content separately and upload it to the app through iTunes on "
    "your Mac.\n\n<font face='HelveticaNeue-Bold' size=14>To do that follow the steps "
    "below:</font>\n\n1. Download the content following this link\n<font "
    "face='HelveticaNeue-Bold' size=14><a href='%@'>%@</a></font>\n2. Extract the archive.\n3. "
    "Plug your device into your Mac.\n4. Open iTunes and choose your device in the Devices "
    "section.\n5. Open the Apps tab and choose the Dorvex app in the Apps section below.\n6. "
    "Click the Add button below the screen, find the downloaded content file, open it to add it "
    "to the app OR simply drag and drop the file into the Dorvex Documents field.";
constexpr const char* kRussianHelp =
    "Теперь вы можете загрузить контент приложения отдельно и перенести его в приложение через "
    "iTunes на своем Mac.\n\n<font face='HelveticaNeue-Bold' size=14>Чтобы сделать это, "
    "необходимо:</font>\n\n1. Загрузить контент, перейдя по этой ссылке\n<font "
    "face='HelveticaNeue-Bold' size=14><a href='%@'>%@</a></font>\n2. Распаковать архив.\n3. "
    "Подключить устройство к Mac.\n4. Открыть iTunes и выбрать устройство в разделе "
    "Устройства.\n5. Открыть вкладку Программы и выбрать приложение Dorvex в разделе Программы "
    "внизу.\n6. Нажать на кнопку Добавить внизу экрана, найти папку с извлеченным контентом, "
    "открыть ее, чтобы добавить в приложение ИЛИ просто перетащить файл в поле Документы Dorvex.";
constexpr const char* kGermanHelp =
    "Jetzt können Sie den Inhalt getrennt herunterladen und ihn durch iTunes auf Ihren Mac in die "
    "App hochladen.\n\n<font face='HelveticaNeue-Bold' size=14>Machen Sie das "
    "Folgende:</font>\n\n1. Laden Sie den Inhalt mit diesem Link\n<font face='HelveticaNeue-Bold' "
    "size=14><a href='%@'>%@</a></font>\n2. Entpacken Sie das Archiv.\n3. Stecken Sie das Gerät "
    "in den Mac.\n4. Öffnen Sie iTunes und wählen Sie das Gerät in dem Gerät Teil.\n5. Öffnen Sie "
    "die Apps Tab und wählen Sie die Dorvex-App in dem Apps Teil unten.\n6. Clicken Sie auf die "
    "Taste unten, finden Sie die herausgenommene Contentdatei, öffnen Sie sie, um den Inhalt in "
    "die App hochzuladen, ODER einfach ziehen sie die Datei in Dorvex Dokumente.";

std::string downloadText(const char* key) {
    return Localization::instance()->stringWithKey(key);
}

// The delegate decides what follows: null makes a plain notice, while passing the controller leads
// on to willDismissWithButtonIndex.
void showAlert(const std::string& message, std::shared_ptr<ui::AlertViewDelegate> delegate) {
    std::make_shared<ui::AlertView>("", message, std::move(delegate), "OK",
                                    std::vector<std::string>{})
        ->show();
}

}  // namespace

// Base and path are joined before formatting, so the placeholder in kContentPath is filled with
// the Model's value: "xx" would give a link ending in "content-xx.zip".
std::string DownloadViewController::contentLink() {
    return base::text::format(ContentConfiguration::contentBaseURL() + kContentPath,
                              {Model::instance()->localizatedDownloadedLink()});
}

// The whole key is compared, so "de_DE" picks the German text while "de", or the empty key
// viewDidLoad passes when no language is set, falls through to English.
std::string DownloadViewController::helpText(const std::string& language, const std::string& link) {
    // German only for German: the other languages without a help of their own read English.
    const char* help = language == "ru_RU"   ? kRussianHelp
                       : language == "de_DE" ? kGermanHelp
                                             : kEnglishHelp;
    return base::text::format(help, {link, link});
}

std::vector<FitnessLesson> DownloadViewController::distinctLessons(
    const std::vector<FitnessLesson>& all) {
    std::vector<FitnessLesson> out;
    std::set<std::string> seen;
    // insert reports true only for an id not yet in the set. Ids "a", "b", "a" thus give the first
    // "a" and then "b"; the later "a" is dropped even if its other fields differ.
    for (const auto& lesson : all)
        if (seen.insert(lesson.lessonId()).second) out.push_back(lesson);
    return out;
}

void DownloadViewController::bindOutlets(ui::OutletBinder& b) {
    // scrollView_ stands for the whole set: the viewDidLoad methods test it alone before using the
    // other views, so a layout that supplies it must supply the rest too.
    b.outlet("scrollView", scrollView_);
    b.outlet("btnDownload", btnDownload_);
    b.outlet("lbDownload", lbDownload_);
    b.outlet("lbOr", lbOr_);
    b.outlet("lbTextDescription", lbTextDescription_);
    b.action("didDownload", this, &DownloadViewController::didDownload);
}

void DownloadViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (!scrollView_) return;  // the layout failed to load: its placeholder says why
    btnDownload_->setBackgroundColor(gfx::Color::clear());
    scrollView_->setScrollEnabled(true);
    lbDownload_->setText(downloadText("txt_checkContent"));
    lbDownload_->setTextAlignment(gfx::TextAlignment::Center);
    lbDownload_->setTextColor(gfx::Color::white());
    lbOr_->setText(downloadText("txt_or"));
    lbOr_->setTextAlignment(gfx::TextAlignment::Center);
    lbOr_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    lbOr_->setFont(builderFont(UIFontMyFont::HelveticaNeueLight(20), 20));

    const std::string link = contentLink();
    lbTextDescription_->setFont(builderFont(UIFontMyFont::HelveticaNeue(14), 14));
    lbTextDescription_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    lbTextDescription_->setTextAlignment(gfx::TextAlignment::Left);
    // shared_from_this needs an object already owned by a shared_ptr, which both create functions
    // ensure. The cast then reaches the delegate interface, a separate base class.
    lbTextDescription_->setDelegate(
        std::dynamic_pointer_cast<ui::RichTextLabelDelegate>(shared_from_this()));
    lbTextDescription_->setBackgroundColor(gfx::Color::clear());
    lbTextDescription_->setMarkup(helpText(AppSettings::currentLanguage().value_or(""), link));
    // Measured only after font and markup are set, since both affect the size. The measured width
    // replaces the old one before centring: a 320 wide view and a 280 wide text give x = 20. The
    // vertical origin stays as the layout had it.
    gfx::Rect frame = lbTextDescription_->frame();
    const double width = view()->bounds().width();
    frame.size = lbTextDescription_->optimumSize(frame.width());
    frame.origin.x = (width - frame.width()) / 2;
    lbTextDescription_->setFrame(frame);

    scrollView_->setUserInteractionEnabled(true);
    // Runs after the label has its final frame, so its measured height counts. Only heights are
    // summed, not positions: 40, 20 and 300 give a content height of 360.
    double height = 0;
    for (const auto& sub : scrollView_->subviews()) height += sub->frame().height();
    scrollView_->setContentSize({width, height});
}

void DownloadViewController::topViewWilDidBackCustom() {
    // Without a navigation controller there is no stack to pop and the call does nothing.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void DownloadViewController::didDownload() {
    auto lessons = distinctLessons(FitnessLesson::allObjects());
    // Neither callback captures this object, so both can still run after the screen has gone.
    // Success shows a notice; failure only writes to the log.
    DownloadFileManager::sharedManager()->downloadFilesForLessons(
        lessons,
        [] {
            LOG_INFO("DownloadFileManager: succeed to download file");
            showAlert(downloadText("txtDownloadDone"), nullptr);
        },
        [] { LOG_INFO("DownloadFileManager: failed to download file"); });
}

void DownloadViewController::richTextLabelDidSelectLink(ui::RichTextLabel&, const std::string&) {
    // The tapped address is ignored, as the mail step builds the link itself. Only the first alert
    // gets this object as delegate, so dismissing the error notice does not lead to the composer.
    if (svc::MailComposer::canSendMail())
        showAlert(downloadText("txt_linkAnswer"),
                  std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()));
    else
        showAlert(downloadText("txt_mailLinkError"), nullptr);
}

void DownloadViewController::willDismissWithButtonIndex(ui::AlertView&, int) {
    const std::string link = contentLink();
    // Asked again because the answer may have changed while the alert was up. The button index is
    // not read, so any dismissal goes on to the mail.
    if (!svc::MailComposer::canSendMail()) return;
    auto composer = std::make_shared<svc::MailComposeViewController>();
    // The composer is closed from mailComposeControllerDidFinish, so the delegate has to be set
    // before presenting.
    composer->setMailComposeDelegate(
        std::dynamic_pointer_cast<svc::MailComposeViewControllerDelegate>(shared_from_this()));
    composer->setSubject(kMailSubject);
    composer->setMessageBody(link);
    if (ui::Device::current().isPad())
        composer->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    presentViewController(composer, true);
}

void DownloadViewController::mailComposeControllerDidFinish(svc::MailComposeViewController&,
                                                            svc::MailComposeResult,
                                                            const std::optional<base::Error>&) {
    // Sent, cancelled and failed mails end the same way, as neither result nor error is read.
    dismissViewControllerAnimated(true);
}

// ---- device classes ----

std::shared_ptr<DownloadViewController_iPhone> DownloadViewController_iPhone::create(
    const std::string& nibName) {
    // The name is resolved for the device before construction; the iPad variant passes its name
    // unchanged.
    return std::make_shared<DownloadViewController_iPhone>(
        ui::Device::current().layoutName(nibName));
}

void DownloadViewController_iPhone::viewDidLoad() {
    DownloadViewController::viewDidLoad();
    // The shared viewDidLoad returns early when the layout failed, without telling its caller, so
    // the test is repeated here.
    if (!scrollView_) return;
    lbDownload_->setFont(builderFont(UIFontMyFont::HelveticaNeue(20), 20));
    // Replaces the light 20 point font set by the shared viewDidLoad, which therefore has to run
    // first.
    lbOr_->setFont(builderFont(UIFontMyFont::HelveticaNeueBold(15), 15));
}

std::shared_ptr<DownloadViewController_iPad> DownloadViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<DownloadViewController_iPad>(nibName);
}

void DownloadViewController_iPad::viewDidLoad() {
    DownloadViewController::viewDidLoad();
    if (!scrollView_) return;
    lbDownload_->setFont(builderFont(UIFontMyFont::HelveticaNeue(20), 20));
    lbOr_->setFont(builderFont(UIFontMyFont::HelveticaNeueBold(15), 15));
    // Has to follow the shared viewDidLoad, which turns scrolling on.
    scrollView_->setScrollEnabled(false);
}
