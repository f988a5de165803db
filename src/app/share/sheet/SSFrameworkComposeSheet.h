#pragma once

#include <functional>
#include <memory>

#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/Value.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/ComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

// What the destinations that share through a service's compose sheet have in common. `Self`
// names its service (`kServiceType`) and whether the picture goes along (`kAddsImage`). Each
// share operation keeps its destination object in a holder of its own until the sheet's answer.
template <class Self>
class SSFrameworkComposeSheet {
  public:
    using Completion = std::function<void(bool)>;

    const std::shared_ptr<svc::ComposeViewController>& shareViewController() const {
        return shareViewController_;
    }
    void setShareViewController(std::shared_ptr<svc::ComposeViewController> vc) {
        shareViewController_ = std::move(vc);
    }

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController) {
        share(dict, customParamsDict, viewController, {}, holder<false>());
    }
    // The completion hears true when the post is done, false when it is cancelled.
    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController,
                              Completion completion) {
        share(dict, customParamsDict, viewController, std::move(completion), holder<true>());
    }

    // The destination object of a share operation, while its sheet is up.
    template <bool WithCompletion>
    static std::shared_ptr<Self>& holder() {
        static base::SharedSlot<std::shared_ptr<Self>> slot;
        return *slot.get();
    }

  protected:
    // The service's account on the device, else one of its applications.
    static bool serviceOrSchemeAvailable(std::initializer_list<const char*> schemes) {
        if (svc::ComposeViewController::isAvailableForServiceType(Self::kServiceType)) return true;
        for (const char* scheme : schemes)
            if (ui::Application::shared().canOpenURL(scheme)) return true;
        return false;
    }

  private:
    static void share(const base::Value& dict, const base::Value& customParamsDict,
                      const std::shared_ptr<ui::ViewController>& viewController,
                      Completion completion, std::shared_ptr<Self>& slot) {
        BASE_DCHECK_MAIN_THREAD();
        const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
        auto object = std::make_shared<Self>();
        slot = object;
        auto sheet =
            svc::ComposeViewController::composeViewControllerForServiceType(Self::kServiceType);
        object->setShareViewController(sheet);
        if (auto text = SSFrameworkSocial::stringFromValue(d.find("text")))
            sheet->setInitialText(*text);
        if constexpr (Self::kAddsImage) {
            if (auto image = SSFrameworkSocial::imageFromValue(d.find("image")))
                sheet->addImage(image);
        }
        if (auto url = SSFrameworkSocial::urlFromValue(d.find("url"))) sheet->addURL(*url);
        auto finish = base::bindWeak(object, [&slot](Self& self) {
            if (auto vc = self.shareViewController()) vc->dismissViewControllerAnimated(false);
            self.setShareViewController(nullptr);
            if (slot.get() == &self) slot.reset();
        });
        sheet->completionHandler = [completion = std::move(completion),
                                    finish](svc::ComposeViewControllerResult result) {
            if (completion) completion(result == svc::ComposeViewControllerResult::Done);
            finish();
        };
        if (viewController) viewController->presentViewController(sheet, false);
    }

    std::shared_ptr<svc::ComposeViewController> shareViewController_;
};
