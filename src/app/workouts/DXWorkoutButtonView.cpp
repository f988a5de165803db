/*
 * Builds the tile from its layout file, fills it from one catalogue entry and sends its start
 * button's taps where they belong. create() makes the tile, bindOutlets() connects the views and
 * the button action, setWorkout() stores the entry and shows it, and a later tap reads that same
 * stored entry to pick its route. Views may be unbound and the entry may be null, so both are
 * tested before use.
 */
#include "app/workouts/DXWorkoutButtonView.h"

#include <cstdlib>
#include <mutex>

#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewRegistry.h"

namespace {
constexpr const char* kDefaultStoreLinkHost = "apps.store.corvana.test";  // placeholder
constexpr const char* kStoreLinkHostVariable = "CORVANA_STORE_LINK_HOST";
}  // namespace

DXWorkoutButtonView::DXWorkoutButtonView() = default;

// Registration runs once per process and comes before the load, so the class name is in the
// registry when the layout is read. A failed load or a root of another class is logged and
// answered with a bare tile whose view pointers are null, so callers do not get a null pointer.
std::shared_ptr<DXWorkoutButtonView> DXWorkoutButtonView::create() {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<DXWorkoutButtonView>(kClassName); });
    auto loaded = ui::LayoutLoader::load(kClassName, nullptr);
    if (!loaded) {
        LOG_ERROR("tile layout: {}", loaded.error().description());
        return std::make_shared<DXWorkoutButtonView>();
    }
    auto tile = std::dynamic_pointer_cast<DXWorkoutButtonView>(*loaded);
    if (!tile) {
        LOG_ERROR("tile layout {} has another root class", kClassName);
        return std::make_shared<DXWorkoutButtonView>();
    }
    tile->setReuseIdentifier(kCellIdentifier);
    return tile;
}

// The path constant already starts with a slash and the query carries no question mark, so only
// the scheme and the "?" are added here. The host must therefore come without a scheme or a
// trailing slash.
std::string DXWorkoutButtonView::moreAppsURL() {
    std::string host = base::environmentValue(kStoreLinkHostVariable, kDefaultStoreLinkHost);
    return "https://" + host + kMoreAppsLinkPath + "?" + kMoreAppsLinkQuery;
}

void DXWorkoutButtonView::bindOutlets(ui::OutletBinder& b) {
    b.outlet("workoutIcon", workoutIcon_);
    b.outlet("workoutTitleLabel", workoutTitleLabel_);
    b.outlet("workoutEnabledView", workoutEnabledView_);
    // The false marks this view as one the layout may leave out.
    b.outlet("startButton", startButton_, false);
    b.action("onStartWorkoutButton", this, &DXWorkoutButtonView::onStartWorkoutButton);
}

// Passing null clears the title and picture, so a reused tile does not keep the former entry's.
// The argument is moved from first, which is why the rest reads workout_. A preview image id of
// "12" shows the image "photo_12".
void DXWorkoutButtonView::setWorkout(std::shared_ptr<const WorkoutInfo> workout) {
    workout_ = std::move(workout);
    if (workoutTitleLabel_)
        workoutTitleLabel_->setText(workout_ ? base::text::uppercase(workout_->title()) : "");
    if (workoutIcon_)
        workoutIcon_->setImage(workout_ ? gfx::Image::named("photo_" + workout_->previewImageId())
                                        : nullptr);
    if (workoutEnabledView_) workoutEnabledView_->setHidden(false);
}

void DXWorkoutButtonView::onStartWorkoutButton() {
    if (!workout_) return;
    switch (workout_->groupId()) {
        case WorkoutInfo::kMoreAppsId:
            DXQVCManager::defaultManager()->trackEvent(kDXCRMWorkoutMoreAppsClickedEventId,
                                                       std::nullopt);
            ui::Application::shared().openURL(moreAppsURL());
            DXEventTracker::trackAction(2);
            return;
        case WorkoutInfo::kComingSoonId:
            DXQVCManager::defaultManager()->trackEvent(kDXCRMWorkoutComingSoonClickedEventId,
                                                       std::nullopt);
            DXEventTracker::trackAction(3);
            return;
        default:
            // The delegate is held weakly. The lock keeps it alive for the length of the call, and
            // a tap after it has gone does nothing.
            if (auto d = delegate_.lock())
                d->onButtonClickedWithState(0, workout_->realtimeLessonsGroup());
    }
}
