/*
 * Builds the open-in menu as an action sheet over the applications found for the type identifier,
 * so the identifier has to be set before presenting. The sheet's handler later does the hand-over,
 * after the presenting call has returned.
 */
#include "platform/svc/DocumentInteractionController.h"

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/ui/ActionSheet.h"

namespace svc {

std::shared_ptr<DocumentInteractionController>
DocumentInteractionController::interactionControllerWithURL(std::string fileURL) {
    return std::make_shared<DocumentInteractionController>(std::move(fileURL));
}

bool DocumentInteractionController::presentOpenInMenuFromRect(const gfx::Rect& /*rect*/,
                                                              const std::shared_ptr<ui::View>& view,
                                                              bool /*animated*/) {
    BASE_DCHECK_MAIN_THREAD();
    if (!view) return false;
    auto apps = InstalledApplications::applicationsForDocumentType(uti_);
    if (apps.empty()) {
        LOG_INFO("open-in menu: no application takes {}", uti_);
        return false;
    }
    if (willPresentOpenInMenu) willPresentOpenInMenu();
    auto sheet = std::make_shared<ui::ActionSheet>(kMenuTitle, nullptr, kCancelTitle, "", apps);
    // The handler owns a reference to the controller and its own copy of the list, so the index
    // still matches the titles shown. shared_from_this() needs the controller to be held by a
    // shared_ptr.
    sheet->setHandler([self = shared_from_this(), apps](ui::ActionSheet&, int index) {
        self->menuVisible_ = false;
        // With two applications only 0 and 1 hand the file over; other indexes just end the menu.
        if (index < 0 || index >= int(apps.size())) return;
        InstalledApplications::handOver(
            {apps[std::size_t(index)], self->url_, self->uti_, self->annotation_});
    });
    menuVisible_ = true;
    sheet->showInView(view);
    return true;
}

}  // namespace svc
