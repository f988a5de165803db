/*
 * Puts a yes/no question on screen as an alert and passes the tapped index to a callback.
 */
#include "app/workouts/dialogs/DialogQuestion.h"

#include <utility>
#include <vector>

#include "app/core/Localization.h"
#include "platform/ui/AlertView.h"

namespace dialog_question {

void show(const std::string& message, std::function<void(std::uint64_t)> answer) {
    auto loc = Localization::instance();
    auto alert = std::make_shared<ui::AlertView>(
        std::string(), message, nullptr, loc->stringWithKey(kYesKey),
        std::vector<std::string>{loc->stringWithKey(kNoKey)});
    alert->setHandler([answer = std::move(answer)](ui::AlertView&, int index) {
        // A negative index is dropped, since the unsigned cast would turn -1 into a huge button
        // number.
        if (answer && index >= 0) answer(static_cast<std::uint64_t>(index));
    });
    alert->show();
}

}  // namespace dialog_question
