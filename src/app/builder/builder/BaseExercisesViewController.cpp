/*
 * Lets the user collect exercises, category by category, into a list of timed entries. The shared
 * class fills the table from lessons_ and keeps the choice in selectedLessons_; each change to the
 * choice must be followed by updateAddedLessons, or the count and total time go stale. Row taps
 * lead to showTableLesson, which pushes a detail screen on the phone and embeds it beside the
 * table on the tablet. didViewLessons hands the choice to a second screen, whose edits return
 * through viewAddedLessonsUpdateSelectedLessons. The phone changes category through JOVMenu, the
 * tablet through tagged controls.
 */
#include "app/builder/builder/BaseExercisesViewController.h"

#include <algorithm>

#include "app/builder/BuilderFont.h"
#include "app/builder/BuilderScreens.h"
#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/ExerciseViewController.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SpanLabel.h"

namespace {

std::string exercisesText(const char* key) {
    return Localization::instance()->stringWithKey(key);
}

void addColoredBottomLine(ui::TableViewCell& cell, const char* color) {
    // At scale 2 half a point is one pixel; any other scale gets a full point. In a cell 44 points
    // tall the thin line lies at y = 43.5.
    const double height = ui::Device::current().scale() == 2.0 ? 0.5 : 1.0;
    const gfx::Rect b = cell.bounds();
    auto line = std::make_shared<ui::Label>(gfx::Rect{0, b.height() - height, b.width(), height});
    line->setBackgroundColor(UIColorCustomColor::colorWithHex(color));
    // The cell still has its layout size here; the mask stretches the line and keeps it at the
    // foot when the cell is resized.
    line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                              ui::Autoresizing::FlexibleTopMargin);
    cell.addSubview(line);
}

// Indexed by category number: 0, 1, 2. menuItemSelected maps the texts back to the same numbers,
// so the order here and the numbers there must change together.
constexpr const char* kCategoryKeys[] = {BaseExercisesViewController::kUpperBodyKey,
                                         BaseExercisesViewController::kAbdomenKey,
                                         BaseExercisesViewController::kThighsKey};

}  // namespace

void BaseExercisesViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("tableView", tableView_);
    b.outlet("lbLessonsCount", lbLessonsCount_);
    b.outlet("lbLessonsTime", lbLessonsTime_);
    // The three members bound with false are tested for null wherever they are used.
    b.outlet("lbCurrentCategory", lbCurrentCategory_, false);
    b.outlet("lbViewAdded", lbViewAdded_);
    b.outlet("btnCurrentCategory", btnCurrentCategory_, false);
    b.outlet("imageArrow", imageArrow_, false);
    b.action("didViewLessons", this, &BaseExercisesViewController::didViewLessons);
    b.action("didChangeCategory", this, &BaseExercisesViewController::didChangeCategory);
}

void BaseExercisesViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // This return ends only the shared part, so the device classes repeat the test after calling
    // it.
    if (!tableView_) return;  // the layout failed to load: its placeholder says why
    auto self = base::sharedFrom(this);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setBackgroundColor(gfx::Color::white());
    tableView_->setSeparatorColor(gfx::Color::clear());
    // A braced list needs one element type, so the time label's pointer is converted to a plain
    // label pointer.
    for (const auto& label : {lbLessonsCount_, std::shared_ptr<ui::Label>(lbLessonsTime_)}) {
        label->setBackgroundColor(gfx::Color::clear());
        label->setNumberOfLines(0);
        label->setTextAlignment(gfx::TextAlignment::Center);
    }
    if (lbCurrentCategory_) {
        lbCurrentCategory_->setTextAlignment(gfx::TextAlignment::Center);
        lbCurrentCategory_->setBackgroundColor(gfx::Color::clear());
        lbCurrentCategory_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    }
    if (btnCurrentCategory_)
        btnCurrentCategory_->setBackgroundColor(
            UIColorCustomColor::baseExercisesCurrentCategoryColor());
    lbViewAdded_->setText(exercisesText(kViewAddedKey));
    lbViewAdded_->setTextAlignment(gfx::TextAlignment::Center);
    lbViewAdded_->setTextColor(gfx::Color::white());
    lbViewAdded_->setNumberOfLines(0);
    // Applies to the text outside the number span, whose own style updateAddedLessons sets.
    lbLessonsTime_->setDefaultStyle({builderFont(UIFontMyFont::HelveticaNeue(16), 16),
                                     UIColorCustomColor::textLikeBlackColor()});
    // A newly loaded view starts with nothing chosen and category 0; the last call then writes the
    // zero count and time.
    selectedLessons_.clear();
    updateLessonsWithCategory(0);
    updateAddedLessons();
}

void BaseExercisesViewController::updateLessonsWithCategory(std::uint32_t category) {
    currentCategory_ = category;
    // Row indexes refer to this list, so the table must be reloaded right after it is replaced.
    lessons_ = TableLesson::tableLessonsByCategory(static_cast<int>(category), true);
    tableView_->reloadData();
    // The old scroll offset belonged to another category's list, so the new one starts at its top.
    tableView_->setContentOffset({0, 0});
}

void BaseExercisesViewController::updateAddedLessons() {
    std::uint64_t total = 0;
    // Sums whole entries, so a lesson chosen twice counts twice: entries of 30, 30 and 45 give a
    // count of 3 and a total of 105.
    for (const auto& entry : selectedLessons_) total += entry->duration();
    lbLessonsCount_->setText(std::to_string(selectedLessons_.size()));
    const gfx::Color numberColor = selectedLessons_.empty()
                                       ? UIColorCustomColor::textLikeBlackColor()
                                       : UIColorCustomColor::colorWithHex(kAddedColor);
    lbLessonsCount_->setTextColor(numberColor);
    // The style name must match the class in the markup below. It is set anew each time because
    // the number's colour depends on whether anything is chosen.
    lbLessonsTime_->setStyle("number",
                             {builderFont(UIFontMyFont::HelveticaNeueBold(16), 16), numberColor});
    lbLessonsTime_->setMarkup(exercisesText(kLessonsTimeKey) + " <span class='number'>" +
                              ViewAddedExercisesViewController::totalTimeText(total) + "</span>");
    subClassMethod();
}

void BaseExercisesViewController::didSelectLessonAtIndex(std::size_t index) {
    // Callers cast a signed row to an unsigned index, so a negative row turns into a huge number
    // and fails this test too.
    if (index < lessons_.size()) showTableLesson(lessons_[index]);
}

void BaseExercisesViewController::onAddLessonAtIndex(std::size_t index) {
    if (index >= lessons_.size()) return;
    // Raised to zero while still signed: a time of -5 cast directly to unsigned would become an
    // enormous duration.
    const auto seconds = std::max<std::int64_t>(0, lessons_[index].lessonTimeInSec());
    // There is no check for duplicates, so each tap appends another entry for the same lesson.
    selectedLessons_.push_back(TableTimedLesson::tableTimedLessonWithTableLesson(
        lessons_[index], static_cast<std::uint64_t>(seconds)));
    updateAddedLessons();
}

void BaseExercisesViewController::onRemoveLessonAtIndex(std::size_t index) {
    if (index >= lessons_.size()) return;
    const TableLesson& lesson = lessons_[index];
    // Matches by lesson, not by position: a lesson added three times loses all three entries at
    // once. The index counts in the category shown, not in the choice.
    std::erase_if(selectedLessons_,
                  [&](const auto& entry) { return entry->tableLesson() == lesson; });
    updateAddedLessons();
}

int BaseExercisesViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(lessons_.size());
}

std::shared_ptr<ui::TableViewCell> BaseExercisesViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<BaseExercisesCell>(
        table.dequeueReusableCellWithIdentifier(BaseExercisesCell::kReuseIdentifier));
    // This set-up is for new cells only. A dequeued cell already has its delegate and line, and
    // repeating the step would stack another line on it at each reuse.
    if (!cell) {
        cell = loadBuilderCell<BaseExercisesCell>(cellNibName());
        cell->setDelegate(std::dynamic_pointer_cast<BaseExercisesCellDelegate>(shared_from_this()));
        cell->setAccessoryType(ui::TableViewCell::Accessory::None);
        setSelectedBackgroundColor(*cell, kCellLineColor);
        addColoredBottomLine(*cell, kCellLineColor);
    }
    // A row outside the list still gets a cell, just not a filled one.
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < lessons_.size())
        cell->updateWithFitnessLesson(lessons_[ip.row]);
    return cell;
}

void BaseExercisesViewController::accessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath& ip) {
    didSelectLessonAtIndex(static_cast<std::size_t>(ip.row));
}

void BaseExercisesViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& ip) {
    didSelectLessonAtIndex(static_cast<std::size_t>(ip.row));
    // The row's highlight is released once the lesson has been opened; the tablet's override
    // leaves it standing.
    table.deselectRowAtIndexPath(ip, true);
}

void BaseExercisesViewController::onAdd(BaseExercisesCell& cell) {
    // The row is looked up at the moment of the tap, because a reused cell may have moved to
    // another lesson since it was made. If the table finds no row for it, the tap adds nothing.
    auto ip = tableView_->indexPathForCell(
        std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this()));
    if (ip) onAddLessonAtIndex(static_cast<std::size_t>(ip->row));
}

void BaseExercisesViewController::viewAddedLessonsUpdateSelectedLessons(const ChosenList& lessons) {
    // The returned list replaces the choice whole, so entries removed or reordered on the other
    // screen stay so.
    selectedLessons_ = lessons;
    updateAddedLessons();
}

// ---- phone ----

std::shared_ptr<BaseExercisesViewController_iPhone> BaseExercisesViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<BaseExercisesViewController_iPhone>(
        ui::Device::current().layoutName(nibName));
}

void BaseExercisesViewController_iPhone::viewDidLoad() {
    // Set before the shared part runs, because that loads category 0 and sizes this label to its
    // text, which needs the final font.
    if (lbCurrentCategory_)
        lbCurrentCategory_->setFont(builderFont(UIFontMyFont::HelveticaNeue(19), 19));
    BaseExercisesViewController::viewDidLoad();
    if (!tableView_) return;
    JOVMenu::setDelegate(std::dynamic_pointer_cast<JOVMenuDelegate>(shared_from_this()));
    lbLessonsCount_->setFont(builderFont(UIFontMyFont::HelveticaNeueBold(12), 12));
    lbViewAdded_->setFont(builderFont(UIFontMyFont::HelveticaNeue(12), 12));
}

void BaseExercisesViewController_iPhone::viewWillLayoutSubviews() {
    BaseExercisesViewController::viewWillLayoutSubviews();
    if (!tableView_ || !lbLessonsCount_) return;
    // Measured from the bar each time: the table's own height follows the view's.
    gfx::Rect frame = tableView_->frame();
    // The room runs from the table's top to the count label's top: with these at 64 and 400, the
    // limit passed is 336.
    frame.size.height =
        tableView_->heightEndingOnWholeRow(lbLessonsCount_->frame().minY() - frame.minY());
    tableView_->setFrame(frame);
}

void BaseExercisesViewController_iPhone::updateLessonsWithCategory(std::uint32_t category) {
    BaseExercisesViewController::updateLessonsWithCategory(category);
    // The items are rebuilt on each change so that the current one gets its own colours; without
    // clearing first, they would pile up by three each time.
    JOVMenu::clearMenu();
    const gfx::Font font = builderFont(UIFontMyFont::HelveticaNeue(lessonCategoryFontSize()),
                                       lessonCategoryFontSize());
    // A larger number has no name in kCategoryKeys: the label keeps its text and the menu stays
    // empty.
    if (category < 3) {
        if (lbCurrentCategory_) lbCurrentCategory_->setText(exercisesText(kCategoryKeys[category]));
        for (std::uint32_t i = 0; i < 3; ++i) {
            const bool current = i == category;
            JOVMenu::addMenuItem(exercisesText(kCategoryKeys[i]), nullptr,
                                 current ? UIColorCustomColor::baseExercisesSelectCategoryColor()
                                         : gfx::Color::white(),
                                 font,
                                 current ? UIColorCustomColor::colorWithHex(kAddedColor)
                                         : UIColorCustomColor::textLikeBlackColor());
        }
    }
    if (!lbCurrentCategory_ || !btnCurrentCategory_) return;
    // Must follow the new text, since the centring below uses the label's fitted width.
    lbCurrentCategory_->sizeToFit();
    const gfx::Rect button = btnCurrentCategory_->frame();
    const gfx::Size label = lbCurrentCategory_->frame().size;
    // With a button 320 wide and a label of 120, x is 100. An arrow 12 wide then starts at 100 -
    // 18 = 82 and ends at 94, half its width short of the label.
    const double x = (button.width() - label.width) / 2;
    lbCurrentCategory_->setFrame(
        {x, button.y() + (button.height() - label.height) / 2, label.width, label.height});
    if (!imageArrow_) return;
    const gfx::Size arrow = imageArrow_->frame().size;
    imageArrow_->setFrame({x - 1.5 * arrow.width, button.y() + (button.height() - arrow.height) / 2,
                           arrow.width, arrow.height});
    // A choice made in the open menu arrives here through menuItemSelected, so the arrow has to
    // turn back to its closed form.
    imageArrow_->setImage(gfx::Image::named(kArrowClosed));
}

void BaseExercisesViewController_iPhone::viewWillDisappear(bool animated) {
    BaseExercisesViewController::viewWillDisappear(animated);
    // Only an open menu has to be put away when the screen goes; its items remain for the return.
    if (!JOVMenu::isActivated()) return;
    if (imageArrow_) imageArrow_->setImage(gfx::Image::named(kArrowClosed));
    JOVMenu::dismiss();
}

void BaseExercisesViewController_iPhone::didChangeCategory(const std::shared_ptr<ui::View>&) {
    // The same control opens and closes the menu, and the arrow is switched along with it on both
    // paths.
    if (JOVMenu::isActivated()) {
        if (imageArrow_) imageArrow_->setImage(gfx::Image::named(kArrowClosed));
        JOVMenu::dismiss();
        return;
    }
    if (imageArrow_) imageArrow_->setImage(gfx::Image::named(kArrowOpen));
    JOVMenu::show();
}

void BaseExercisesViewController_iPhone::didViewLessons() {
    if (selectedLessons().empty()) return;
    auto list = ViewAddedExercisesViewController_iPhone::create(
        "ViewAddedExercisesViewController_iPhone", selectedLessons());
    // Without this the other screen's edits would not come back to selectedLessons_.
    list->setDelegate(std::dynamic_pointer_cast<ViewAddedDelegate>(shared_from_this()));
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}

void BaseExercisesViewController_iPhone::showTableLesson(const TableLesson& lesson) {
    // The detail gets its own copy of the lesson, independent of lessons_, which a change of
    // category replaces.
    auto detail = ExerciseViewController_iPhone::create("ExerciseViewController_iPhone",
                                                        std::make_shared<TableLesson>(lesson));
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void BaseExercisesViewController_iPhone::menuItemSelected(const std::string& item) {
    // The menu reports an item by its shown text, so the comparison uses the same localized
    // strings that built it. Text matching neither of the first two counts as category 2.
    std::uint32_t category = 2;
    if (item == exercisesText(kUpperBodyKey))
        category = 0;
    else if (item == exercisesText(kAbdomenKey))
        category = 1;
    updateLessonsWithCategory(category);
}

void BaseExercisesViewController_iPhone::topViewWilDidBack() {
    // An open menu is dismissed first; the items are cleared in either case.
    if (JOVMenu::isActivated()) JOVMenu::dismiss();
    JOVMenu::clearMenu();
}

// ---- tablet ----

std::shared_ptr<BaseExercisesViewController_iPad> BaseExercisesViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<BaseExercisesViewController_iPad>(nibName);
}

void BaseExercisesViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    BaseExercisesViewController::bindOutlets(b);
    const char* names[] = {"UpperBody", "Abdomen", "Things"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Outlet names are pieced together: index 0 binds btnUpperBody, lbUpperBody and
        // cornerUpperBody. The array index is also the category number.
        b.outlet(std::string("btn") + names[i], buttons_[i]);
        b.outlet(std::string("lb") + names[i], titles_[i]);
        b.outlet(std::string("corner") + names[i], corners_[i]);
    }
}

void BaseExercisesViewController_iPad::viewDidLoad() {
    const char* keys[] = {kUpperBodyKey, kAbdomenKey, "txt_ind_thighs"};
    for (std::size_t i = 0; i < 3 && corners_[i] && titles_[i] && buttons_[i]; ++i) {
        // The tag carries the category number: didChangeCategory reads it from the sender, and
        // updateLessonsWithCategory compares it to find the current title.
        const int tag = static_cast<int>(i);
        corners_[i]->setText("");
        corners_[i]->setTag(tag);
        titles_[i]->setText(base::text::capitalized(exercisesText(keys[i])));
        titles_[i]->setTextAlignment(gfx::TextAlignment::Center);
        titles_[i]->setTextColor(UIColorCustomColor::textLikeBlackColor());
        titles_[i]->setHighlightedTextColor(UIColorCustomColor::colorWithHex(kAddedColor));
        titles_[i]->setFont(builderFont(UIFontMyFont::HelveticaNeue(18), 18));
        titles_[i]->setTag(tag);
        titles_[i]->setBackgroundColor(UIColorCustomColor::baseExercisesSelectCategoryColor());
        buttons_[i]->setTag(tag);
        buttons_[i]->setBackgroundColor(gfx::Color::clear());
    }
    // Comes after the loop because it loads category 0, and marking the current title relies on
    // the tags set above.
    BaseExercisesViewController::viewDidLoad();
    if (!tableView_) return;
    lbLessonsCount_->setFont(builderFont(UIFontMyFont::HelveticaNeue(12), 12));
    lbViewAdded_->setFont(builderFont(UIFontMyFont::HelveticaNeue(12), 12));
    // Replaces the centring made by the shared part, so it has to come after that call.
    lbLessonsTime_->setTextAlignment(gfx::TextAlignment::Left);
    updateAddedLessons();
}

void BaseExercisesViewController_iPad::didSelectRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath& ip) {
    // No deselection here: the highlighted row shows which lesson the detail beside the table
    // belongs to.
    didSelectLessonAtIndex(static_cast<std::size_t>(ip.row));
}

void BaseExercisesViewController_iPad::didViewLessons() {
    if (selectedLessons().empty()) return;
    // A panel left from an earlier tap is taken out before its controller is replaced, or its view
    // would remain under the new one.
    if (viewAddedView_) viewAddedView_->view()->removeFromSuperview();
    viewAddedView_ = ViewAddedExercisesViewController_iPad::create(
        "ViewAddedExercisesViewController_iPad", selectedLessons());
    viewAddedView_->setDelegate(std::dynamic_pointer_cast<ViewAddedDelegate>(shared_from_this()));
    auto panel = viewAddedView_->view();
    panel->setFrame(view()->bounds());
    // Made transparent before it is added, so the fade starts from nothing. The animation block
    // holds the view by its own shared pointer.
    panel->setAlpha(0);
    view()->addSubview(panel);
    ui::View::animate(kFadeSeconds, [panel] { panel->setAlpha(1); });
}

void BaseExercisesViewController_iPad::didChangeCategory(const std::shared_ptr<ui::View>& sender) {
    if (sender) updateLessonsWithCategory(static_cast<std::uint32_t>(sender->tag()));
}

void BaseExercisesViewController_iPad::clearDetail() {
    // The parent view holds the detail's view as well, so dropping the controller alone would
    // leave it on screen.
    if (exerciseView_) exerciseView_->view()->removeFromSuperview();
    exerciseView_.reset();
}

void BaseExercisesViewController_iPad::showTableLesson(const TableLesson& lesson) {
    // Needed because the lesson may come from updateLessonsWithCategory and not from a tap, in
    // which case no row is selected yet. A lesson not in the list selects nothing but is still
    // shown.
    auto found = std::find(lessons().begin(), lessons().end(), lesson);
    if (found != lessons().end())
        tableView_->selectRowAtIndexPath(
            ui::IndexPath::forRow(static_cast<int>(found - lessons().begin()), 0), true,
            ui::TableViewScrollPosition::None);
    clearDetail();
    exerciseView_ = ExerciseViewController_iPad::create("ExerciseViewController_iPad",
                                                        std::make_shared<TableLesson>(lesson));
    view()->addSubview(exerciseView_->view());
    // The full height is noted before placeDetail can shrink the content. Later layouts start from
    // this number, so the picture can grow back after a shorter one.
    if (auto content = exerciseView_->contentView) detailContentHeight_ = content->frame().height();
    placeDetail();
}

void BaseExercisesViewController_iPad::placeDetail() {
    if (!exerciseView_ || !tableView_) return;
    auto detail = exerciseView_->view();
    gfx::Rect frame = detail->frame();
    // With a table 320 wide in a view of 1024, the detail starts at x = 320 and is 704 wide; the
    // lower bound of zero keeps a table wider than the view from giving a negative width.
    frame.origin.x = tableView_->frame().width();
    // The room right of the table, down to the table's foot (the bar under it stays free).
    frame.size.width = std::max(0.0, view()->bounds().width() - frame.origin.x);
    frame.size.height = std::max(0.0, tableView_->frame().maxY() - frame.origin.y);
    detail->setFrame(frame);
    // In a room shorter than the content (landscape) the picture gives up the difference.
    if (auto content = exerciseView_->contentView) {
        gfx::Rect area = content->frame();
        // For content that starts at 40 and was 500 tall, a detail 400 tall leaves min(500, 360) =
        // 360; one 600 tall gives the full 500 back.
        area.size.height = std::max(0.0, std::min(detailContentHeight_, frame.height() - area.y()));
        content->setFrame(area);
    }
}

void BaseExercisesViewController_iPad::viewWillLayoutSubviews() {
    BaseExercisesViewController::viewWillLayoutSubviews();
    // The detail and the panel follow the table and the view by hand, so both are placed again at
    // each layout pass.
    placeDetail();
    if (viewAddedView_) viewAddedView_->view()->setFrame(view()->bounds());
}

void BaseExercisesViewController_iPad::updateLessonsWithCategory(std::uint32_t category) {
    BaseExercisesViewController::updateLessonsWithCategory(category);
    for (std::size_t i = 0; i < 3; ++i) {
        // Going through all three also clears the mark of the category left behind.
        const bool current = titles_[i]->tag() == static_cast<int>(category);
        titles_[i]->setHighlighted(current);
        corners_[i]->setBackgroundColor(current ? UIColorCustomColor::myGreenColor()
                                                : gfx::Color::clear());
    }
    // A zone without lessons has no first lesson to show: the detail area stays empty.
    if (lessons().empty())
        clearDetail();
    else
        showTableLesson(lessons().front());
}

void BaseExercisesViewController_iPad::viewAddedDidClose() {
    // The view leaves the screen before its controller is released, as in clearDetail.
    if (viewAddedView_) viewAddedView_->view()->removeFromSuperview();
    viewAddedView_.reset();
}

void BaseExercisesViewController_iPad::viewAddedDismissWithRealTimeLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    // The list panel is not touched here, so it is still in place beneath the player.
    pushBuiltWorkoutPlayer(navigationController(), lessons);
}
