/*
 * Holds two helpers shared by the builder screens: one colours a selected row, the other starts
 * the player over built steps.
 */
#include "app/builder/BuilderScreens.h"

#include "app/look/UIColorCustomColor.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

void setSelectedBackgroundColor(ui::TableViewCell& cell, const char* hex) {
    auto background = std::make_shared<ui::View>();
    background->setBackgroundColor(UIColorCustomColor::colorWithHex(hex));
    cell.setSelectedBackgroundView(background);
}

void pushBuiltWorkoutPlayer(const std::shared_ptr<ui::NavigationController>& stack,
                            const std::vector<RealtimeTimedLesson>& lessons) {
    // Yields either a player or the reason for refusing the lessons; the error branch returns, so
    // the value is read only on success.
    auto made = RealtimeLessonsGroupViewController::playerForDevice(lessons);
    if (!made) {
        RealtimeLessonsGroupViewController::showRefusal(made.error());
        return;
    }
    auto player = *made;
    player->setChangeLightMode(false);
    player->setTempo(2);
    if (stack) stack->pushViewController(player, true);
}
