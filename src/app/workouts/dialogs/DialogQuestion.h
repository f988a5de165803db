#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The player's timed questions on screen: a two-button alert, yes (index 0) and no (index 1).
namespace dialog_question {

constexpr const char* kYesKey = "txt_yes";
constexpr const char* kNoKey = "txt_no";

// Shows `message` and hands the tapped button's index to `answer` (bind it weakly: the alert
// may outlive whoever asked).
void show(const std::string& message, std::function<void(std::uint64_t)> answer);

}  // namespace dialog_question
