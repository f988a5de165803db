/*
 * Fills knownFriends_ from the signed-in user's stored friendships and shows it in a table, after
 * a request for Facebook friends or for a search. Either request hides contentView() and runs the
 * loader until its completion has listed the people through listFriendships() and called
 * processLoaded(). viewWillAppear() starts the Facebook load, while viewDidAppear() and the
 * field's return key start searches. The last searched text is one string for all screens, and a
 * screen that reappears searches only if its field differs from it. Follow changes made in a row
 * arrive as notifications and reload the rows of that person.
 */
#include "social/screens/QVSAddFriendsViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Stylesheet.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSFriendship.h"
#include "social/core/QVSSession.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSAddFriendsCell.h"
#include "social/screens/QVSUserViewController.h"

namespace {

constexpr const char* kSearchTextClass = "addFriends_SearchText";
constexpr const char* kPlaceholderClass = "search_placeholderText";
constexpr const char* kSearchIconClass = "addfriend_icon_search";
constexpr const char* kClearButtonClass = "search_textClear";
constexpr const char* kContainerClass = "searchContainer";
constexpr const char* kTableClass = "search_table";
constexpr const char* kHeaderClass = "search_FBHeader";
constexpr const char* kHeaderLabelClass = "search_FBHeader_label";
constexpr const char* kFollowAllClass = "search_FBHeader_followAll";
constexpr double kAddFriendsSeparatorWhite = 229.0 / 255.0;
constexpr double kLeftViewWidth = 29;
constexpr double kFieldHeight = 28;
constexpr double kHeaderLabelWidth = 256;
// The cell's avatar with its margins: 10 above, 32 for the picture and 10 below.
constexpr double kRowHeight = 52;

// A function-local static is built on first use, so no static initialization order matters.
std::string& sharedLastSearch() {
    static std::string text;
    return text;
}

}  // namespace

const std::string& QVSAddFriendsViewController::lastSearch() {
    return sharedLastSearch();
}

QVSAddFriendsViewController::QVSAddFriendsViewController(int style, const std::string& searchString)
    : style_(style) {
    // Emptied for every new screen, so that its first viewDidAppear() finds a difference and
    // searches for the given text, even one searched before. An empty text matches and starts
    // nothing.
    sharedLastSearch().clear();
    searchBar_ = std::make_shared<ui::TextField>();
    searchBar_->setText(searchString);
    searchBar_->setOutletName("searchBar");
}

// MARK: building

void QVSAddFriendsViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSViewController::viewDidLoad();
    auto session = QVSAppManager::manager()->session();
    // Settled before the view appears, as viewWillAppear() and viewDidAppear() pick their loading
    // by style_.
    if (!session || session->facebookAppUserId.empty()) style_ = kStyleSearch;
    setTitle(localizedStringWithKey(kTitleKey));
    setUpSearchBar();

    bool pad = ui::Device::current().isPad();
    gfx::Size content = contentView()->bounds().size;
    searchContainer_ = QVSStyleRenderer::buildViewWithClass(kContainerClass);
    // On a phone the container needs at least 7 + 28 + 7 = 42 points, on a tablet 26 + 28 + 7 =
    // 61.
    double top = pad ? 26 : 7;
    // The style's height, at least enough for the field at its top: on a tablet the style's 42
    // points would end above the field and put the table over it.
    double containerHeight =
        std::max(searchContainer_->frame().size.height, top + kFieldHeight + 7);
    double width = pad ? kPadWidth : content.width;
    // Centres the fixed-width column on a tablet: content 768 wide gives (768 - 440) / 2 = 164.
    // The flexible margins set below keep it centred when the content is resized.
    double x = pad ? std::trunc((content.width - kPadWidth) / 2) : 0;
    searchContainer_->setFrame({{x, 0}, {width, containerHeight}});
    searchContainer_->setAutoresizingMask(pad ? ui::Autoresizing::FlexibleLeftMargin |
                                                    ui::Autoresizing::FlexibleRightMargin
                                              : ui::Autoresizing::FlexibleWidth);
    contentView()->addSubview(searchContainer_);
    searchBar_->setFrame({{9, top}, {width - 18, kFieldHeight}});
    searchBar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
    searchContainer_->addSubview(searchBar_);
    searchBar_->layoutIfNeeded();

    auto self = std::static_pointer_cast<QVSAddFriendsViewController>(shared_from_this());
    double y = searchContainer_->frame().maxY() + 5;
    tableView_ = std::make_shared<ui::TableView>(gfx::Rect{x, y, width, content.height - y},
                                                 ui::TableView::Style::Plain);
    tableView_->setAutoresizingMask(
        ui::Autoresizing::FlexibleHeight |
        (pad ? ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin
             : ui::Autoresizing::FlexibleWidth));
    tableView_->setDelegate(self);
    tableView_->setDataSource(self);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setStyleClass(kTableClass);
    ui::Stylesheet::shared().apply(*tableView_, kTableClass);
    tableView_->setOutletName("tableView");
    contentView()->addSubview(tableView_);

    // Registered after the table is made, because objectUpdated() leads to tableView_ without a
    // check.
    objectObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification,
        base::bindWeak(this, [](QVSAddFriendsViewController& screen,
                                const base::Notification& note) { screen.objectUpdated(note); }));
}

void QVSAddFriendsViewController::setUpSearchBar() {
    auto self = std::static_pointer_cast<QVSAddFriendsViewController>(shared_from_this());
    searchBar_->setStyleClass(kSearchTextClass);
    ui::Stylesheet::shared().apply(*searchBar_, kSearchTextClass);
    searchBar_->setReturnKeyType(ui::ReturnKeyType::Search);
    searchBar_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    searchBar_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    searchBar_->setDelegate(self);
    // Never shown: the label is built only to read the font and colour of its style class.
    auto look = QVSStyleRenderer::buildLabelWithClass(kPlaceholderClass);
    gfx::TextAttributes placeholder;
    placeholder.font = look->font();
    placeholder.foregroundColor = look->textColor();
    searchBar_->setAttributedPlaceholder(
        gfx::AttributedString(localizedStringWithKey(kSearchKey), placeholder));

    auto icon = QVSStyleRenderer::buildImageViewWithClass(kSearchIconClass);
    auto left = std::make_shared<ui::View>(gfx::Rect{0, 0, kLeftViewWidth, kFieldHeight});
    gfx::Size iconSize = icon->frame().size;
    // Centres the icon on whole points; one of 14 by 14 lands at 7, 7, as 7.5 is cut to 7.
    icon->setFrame({{std::trunc((kLeftViewWidth - iconSize.width) / 2),
                     std::trunc((kFieldHeight - iconSize.height) / 2)},
                    iconSize});
    left->addSubview(icon);
    searchBar_->setLeftView(left);
    searchBar_->setLeftViewMode(ui::TextFieldViewMode::Always);
    searchBar_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    searchBar_->setContentHorizontalAlignment(ui::Device::current().isPad()
                                                  ? ui::ContentHorizontalAlignment::Center
                                                  : ui::ContentHorizontalAlignment::Left);

    clearButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kClearButtonClass);
    clearButton_->setOutletName("clearButton");
    clearButton_->setAccessibilityLabel("Clear");
    clearButton_->addTarget(self,
                            base::bindWeak(this, &QVSAddFriendsViewController::tapClearButton),
                            ui::ControlEvent::TouchUpInside);
    searchBar_->setRightView(clearButton_);
    // Typing arrives through this event. tapClearButton() and textFieldDidEndEditing() set the
    // text in code and call updateClearButtonMode() themselves.
    searchBar_->addTarget(
        self,
        base::bindWeak(this,
                       [](QVSAddFriendsViewController& screen,
                          const std::shared_ptr<ui::Control>&) { screen.updateClearButtonMode(); }),
        ui::ControlEvent::EditingChanged);
    updateClearButtonMode();
}

// A field holding just its placeholder's words counts as empty, as it does in
// textFieldShouldReturn(). With real text the clear button stays visible; otherwise it shows only
// during editing.
void QVSAddFriendsViewController::updateClearButtonMode() {
    const std::string& text = searchBar_->text();
    bool typed = !text.empty() && text != searchBar_->placeholder();
    searchBar_->setRightViewMode(typed ? ui::TextFieldViewMode::Always
                                       : ui::TextFieldViewMode::WhileEditing);
}

// MARK: appearance

void QVSAddFriendsViewController::setKeyboardToBottom(bool on) {
    // The container is looked up as the parent of the navigation controller, or of this screen
    // when there is none. With any other kind of parent the call does nothing.
    std::shared_ptr<ui::ViewController> child = navigationController();
    if (!child) child = shared_from_this();
    auto container =
        std::dynamic_pointer_cast<QVSContainerController>(child->parentViewController());
    if (container) container->setKeyboardToBottom(on);
}

void QVSAddFriendsViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    setKeyboardToBottom(false);
    // A failed load leaves friendsLoaded_ false and is tried again at the next appearance.
    if (style_ == kStyleFacebook && !friendsLoaded_) {
        contentView()->setHidden(true);
        loader()->startAnimating();
        loadFacebookFriends();
    }
}

void QVSAddFriendsViewController::viewDidAppear(bool animated) {
    QVSViewController::viewDidAppear(animated);
    if (style_ == kStyleSearch) {
        // Coming back from a profile with the field unchanged finds equal texts and keeps the
        // list, unless another screen has changed the shared one.
        if (sharedLastSearch() != searchBar_->text()) searchUsers(searchBar_->text());
    } else if (friendsLoaded_) {
        // Binds the rows again, so that follow states changed on another screen show.
        tableView_->reloadData();
    }
}

void QVSAddFriendsViewController::viewWillDisappear(bool animated) {
    QVSViewController::viewWillDisappear(animated);
    setKeyboardToBottom(true);
}

// MARK: loading

void QVSAddFriendsViewController::listFriendships(bool skipSelf, QVSFollowChanges::Mark sent) {
    // Adds to knownFriends_ without emptying it; searchUsers() clears it first. The people keep
    // the order of sortedFriending().
    QVSUser me = QVSUser::currentUser();
    auto myId = me.userId();
    for (const auto& row : store::EntityObject::wrap<QVSFriendship>(me.sortedFriending())) {
        QVSUser person = row.friendedUser();
        if (!person) continue;
        // Done ahead of the self check below, and skipped when the friendship carries no follow
        // state, which leaves the person's own as it was.
        if (auto follows = row.isFollow()) person.setIsFollowFromReply(*follows, sent);
        if (skipSelf && myId && person.userId() == myId) continue;
        knownFriends_.push_back(person);
    }
}

void QVSAddFriendsViewController::loadFacebookFriends() {
    QVSUser me = QVSUser::currentUser();
    if (!me) {
        // viewWillAppear() has already hidden the content and started the loader; both have to be
        // undone on this way out too.
        contentView()->setHidden(false);
        loader()->stopAnimating();
        return;
    }
    // The mark is taken when the request is made, not when the reply lands, and listFriendships()
    // passes it on with the follow states.
    me.getUserFacebookFriendsWithCompletion(base::bindWeak(
        this, [sent = QVSFollowChanges::mark()](QVSAddFriendsViewController& screen,
                                                const std::optional<base::Error>& error) {
            if (error) {
                QVSAppManager::manager()->proccessError(*error);
                screen.contentView()->setHidden(false);
                screen.loader()->stopAnimating();
                return;
            }
            screen.friendsLoaded_ = true;
            screen.listFriendships(false, sent);
            screen.processLoaded();
        }));
}

// Does nothing without a signed-in user. The text becomes the shared last search on completion,
// failed or not, so viewDidAppear() does not repeat a failed search by itself.
void QVSAddFriendsViewController::searchUsers(const std::string& text) {
    QVSUser me = QVSUser::currentUser();
    if (!me) return;
    contentView()->setHidden(true);
    loader()->startAnimating();
    me.searchUsers(text, base::bindWeak(this, [text, sent = QVSFollowChanges::mark()](
                                                  QVSAddFriendsViewController& screen,
                                                  const std::optional<base::Error>&) {
                       // A failed search still lists what the store holds.
                       sharedLastSearch() = text;
                       screen.friendsLoaded_ = true;
                       screen.knownFriends_.clear();
                       screen.listFriendships(true, sent);
                       screen.processLoaded();
                   }));
}

void QVSAddFriendsViewController::processLoaded() {
    contentView()->setHidden(false);
    loader()->stopAnimating();
    tableView_->reloadData();
}

// MARK: table

bool QVSAddFriendsViewController::hasHeader() const {
    // Both header callbacks ask this, so height and view agree: 80 points with a view, or 0 with
    // none. The search style and an empty list have no header.
    return style_ == kStyleFacebook && !knownFriends_.empty();
}

int QVSAddFriendsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(knownFriends_.size());
}

std::optional<double> QVSAddFriendsViewController::heightForHeaderInSection(ui::TableView&, int) {
    return hasHeader() ? kHeaderHeight : 0;
}

std::shared_ptr<ui::View> QVSAddFriendsViewController::viewForHeaderInSection(ui::TableView& table,
                                                                              int) {
    if (!hasHeader()) return nullptr;
    double width = table.bounds().size.width;
    auto header = QVSStyleRenderer::buildViewWithClass(kHeaderClass);
    header->setFrame({{0, 0}, {width, kHeaderHeight}});
    auto label = QVSStyleRenderer::buildLabelWithClass(kHeaderLabelClass);
    label->setText(localizedStringWithKey(kFacebookFriendsKey));
    label->setNumberOfLines(0);
    double x = std::trunc((width - kHeaderLabelWidth) / 2);
    // The height is zero only until the text is measured at this width; the follow-all button then
    // hangs 12 below the result.
    label->setFrame({{x, 25}, {kHeaderLabelWidth, 0}});
    double height = UIViewAdditions::contentHeightForWidth(*label, kHeaderLabelWidth);
    label->setFrame(gfx::Rect{x, 25, kHeaderLabelWidth, height}.integral());
    header->addSubview(label);
    auto followAll = QVSStyleRenderer::buildCustomButtonWithClass(kFollowAllClass);
    followAll->setTitle(localizedStringWithKey(kFollowAllKey), ui::ControlState::Normal);
    gfx::Size size = followAll->frame().size;
    followAll->setFrame({{width - 9 - size.width, label->frame().maxY() + 12}, size});
    UIViewAdditions::adjustFrameSize(*followAll->titleLabel());
    followAll->setOutletName("followAllButton");
    followAll->addTarget(shared_from_this(),
                         base::bindWeak(this, &QVSAddFriendsViewController::followAllTapped),
                         ui::ControlEvent::TouchUpInside);
    header->addSubview(followAll);
    double pixel = 1 / ui::Device::current().scale();
    // One device pixel along the header's bottom edge: at scale 2 it is 0.5 high and starts at
    // 79.5.
    auto line = std::make_shared<ui::View>(gfx::Rect{0, kHeaderHeight - pixel, width, pixel});
    line->setBackgroundColor(gfx::Color::whiteLevel(kAddFriendsSeparatorWhite));
    header->addSubview(line);
    return header;
}

std::shared_ptr<ui::TableViewCell> QVSAddFriendsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<QVSAddFriendsCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        // Made as a shared_ptr because setUser() binds the row's taps through shared_from_this().
        cell = std::make_shared<QVSAddFriendsCell>(kCellIdentifier);
        cell->setFrame({{0, 0}, {table.bounds().size.width, table.rowHeight()}});
    }
    if (ip.row >= 0 && ip.row < int(knownFriends_.size())) cell->setUser(knownFriends_[ip.row]);
    cell->setDelegate(std::static_pointer_cast<QVSAddFriendsViewController>(shared_from_this()));
    return cell;
}

void QVSAddFriendsViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    if (ip.row < 0 || ip.row >= int(knownFriends_.size())) return;
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(knownFriends_[ip.row]);
    if (auto nav = navigationController()) nav->pushViewController(profile, true);
}

// Runs on after a match, so a person listed more than once has each row reloaded. Someone without
// an id matches nothing, not even the 0 that a cell posts when the id is unknown.
void QVSAddFriendsViewController::reloadRowsShowing(std::int64_t userId) {
    // The count is read again on every pass.
    for (std::size_t i = 0; i < knownFriends_.size(); ++i) {
        if (knownFriends_[i].userId() != userId) continue;
        tableView_->beginUpdates();
        tableView_->reloadRowsAtIndexPaths({ui::IndexPath{0, int(i)}},
                                           ui::TableViewRowAnimation::None);
        tableView_->endUpdates();
    }
}

// MARK: actions

bool QVSAddFriendsViewController::textFieldShouldReturn(ui::TextField& field) {
    std::string text = field.text();
    if (text.empty() || text == field.placeholder()) return true;
    // Ends editing first, which sends the text to an opener through textFieldDidEndEditing()
    // before the search begins.
    field.resignFirstResponder();
    if (style_ == kStyleSearch) {
        searchUsers(text);
    } else {
        // The new screen gets the text but is not told to search: its own viewDidAppear() does
        // that, since the constructor emptied the shared last search. The parent link lets its
        // field write back to this one.
        auto search = std::make_shared<QVSAddFriendsViewController>(kStyleSearch, text);
        search->setParent(
            std::static_pointer_cast<QVSAddFriendsViewController>(shared_from_this()));
        if (auto nav = navigationController()) nav->pushViewController(search, true);
    }
    return false;
}

// Keeps the opener's field in step with what was typed on the search screen it pushed. The link is
// weak, and without an opener nothing happens.
void QVSAddFriendsViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (auto opener = parent()) {
        opener->searchBar()->setText(field.text());
        opener->updateClearButtonMode();
    }
}

void QVSAddFriendsViewController::followAllTapped(const std::shared_ptr<ui::Control>&) {
    for (std::size_t i = 0; i < knownFriends_.size(); ++i) {
        QVSUser person = knownFriends_[i];
        // An unknown follow state counts as not followed, so a request goes out for it.
        if (person.isFollow().value_or(false)) continue;
        auto reloadRow = base::bindWeak(this, [i](QVSAddFriendsViewController& screen) {
            // The list may have been cleared or replaced by the time the reply comes. An index
            // still in range is just drawn again from the person now there.
            if (!screen.tableView_ || i >= screen.knownFriends_.size()) return;
            screen.tableView_->beginUpdates();
            screen.tableView_->reloadRowsAtIndexPaths({ui::IndexPath{0, int(i)}},
                                                      ui::TableViewRowAnimation::None);
            screen.tableView_->endUpdates();
        });
        person.postFollowWithCompletion(
            [reloadRow, person](const std::optional<base::Error>& error) mutable {
                // Only a follow the server accepted marks the person and the row.
                if (error) return;
                // Set before the reload, as the cell reads the follow state from the person. Only
                // the reload depends on the screen still being there.
                person.setIsFollow(true);
                reloadRow();
            });
    }
}

void QVSAddFriendsViewController::tapClearButton(const std::shared_ptr<ui::Control>&) {
    searchBar_->setText({});
    updateClearButtonMode();
    // Nothing is listed now: a later appearance does not search again for the cleared text.
    sharedLastSearch().clear();
    knownFriends_.clear();
    tableView_->reloadData();
}

// Taps on a row's avatar or name come here; row selection goes to didSelectRowAtIndexPath(), which
// pushes onto the navigation controller directly.
void QVSAddFriendsViewController::didSelectUser(const QVSUser& user) {
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    pushControllerModalOnPad(profile);
}

void QVSAddFriendsViewController::onTap() {
    searchBar_->resignFirstResponder();
    QVSViewController::onTap();
}

void QVSAddFriendsViewController::backButtonTouched(const std::shared_ptr<ui::Control>& sender) {
    // Comes before the base handling, so that an opener has the typed text before the touch is
    // acted on.
    searchBar_->resignFirstResponder();
    QVSViewController::backButtonTouched(sender);
}

void QVSAddFriendsViewController::objectUpdated(const base::Notification& note) {
    // The note carries no follow state. The reloaded rows read it from the person, which the cell
    // marks before posting.
    if (note.userInfo[kQVSUpdatedObjectTypeKey].stringValue() != "following") return;
    if (auto id = note.userInfo["userId"].getInteger()) reloadRowsShowing(*id);
}
