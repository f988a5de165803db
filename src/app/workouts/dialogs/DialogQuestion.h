#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class AlertView;
}

// The player's timed questions on screen: a two-button alert, yes (index 0) and no (index 1).
namespace dialog_question {

constexpr const char* kYesKey = "txt_yes";
constexpr const char* kNoKey = "txt_no";

// Shows `message` and hands the tapped button's index to `answer` (bind it weakly: the alert
// may outlive whoever asked).
std::shared_ptr<ui::AlertView> show(const std::string& message,
                                    std::function<void(std::uint64_t)> answer);
// Takes the alert away without an answer, when it still shows.
void close(const std::weak_ptr<ui::AlertView>& alert);

}  // namespace dialog_question
