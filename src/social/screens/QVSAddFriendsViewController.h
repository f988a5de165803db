#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace base {
struct Notification;
}
namespace ui {
class Button;
class Control;
class View;
}  // namespace ui

// Find friends: style 0 lists the signed-in user's Facebook friends on the network under a
// header that follows them all; style 1 searches people by name (a session without a Facebook
// id always searches). A search typed in style 0 opens a style-1 screen. Rows are
// QVSAddFriendsCell; a row, avatar or name opens the profile. Main thread.
class QVSAddFriendsViewController : public QVSViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TextFieldDelegate,
                                    public QVSUserChangedProtocol {
  public:
    static constexpr int kStyleFacebook = 0;
    static constexpr int kStyleSearch = 1;
    static constexpr const char* kTitleKey = "_loc:AddFriendsTitle";
    static constexpr const char* kSearchKey = "_loc:AddFriendsSearch";
    static constexpr const char* kFacebookFriendsKey = "_loc:AddFriendsFacebookFriends";
    static constexpr const char* kFollowAllKey = "_loc:ButtonFollowAll";
    static constexpr const char* kPageTitle = "Find friends page";
    static constexpr const char* kCellIdentifier = "AddFriendsInviteCell";
    static constexpr double kHeaderHeight = 80;
    static constexpr double kPadWidth = 440;

    explicit QVSAddFriendsViewController(int style = kStyleFacebook,
                                         const std::string& searchString = {});
    std::string className() const override { return "QVSAddFriendsViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string trackPageTitle() const override { return kPageTitle; }

    int style() const { return style_; }
    const std::shared_ptr<ui::TextField>& searchBar() const { return searchBar_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<QVSUser>& knownFriends() const { return knownFriends_; }
    std::shared_ptr<QVSAddFriendsViewController> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<QVSAddFriendsViewController>& p) { parent_ = p; }
    bool friendsLoaded() const { return friendsLoaded_; }
    // The text of the last search whose results were shown (all screens share it).
    static const std::string& lastSearch();

    void loadFacebookFriends();
    void searchUsers(const std::string& text);
    void followAllTapped(const std::shared_ptr<ui::Control>& sender);
    void tapClearButton(const std::shared_ptr<ui::Control>& sender);

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return false; }

    // Search field.
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    void didSelectUser(const QVSUser& user) override;
    // Both end the field's editing through the field, so that its delegate hears of it.
    void onTap() override;
    void backButtonTouched(const std::shared_ptr<ui::Control>& sender) override;

  private:
    bool hasHeader() const;
    void setUpSearchBar();
    void updateClearButtonMode();
    void processLoaded();
    // The people of the user's friendships; `sent`: when their request left.
    void listFriendships(bool skipSelf, QVSFollowChanges::Mark sent);
    void setKeyboardToBottom(bool on);
    void reloadRowsShowing(std::int64_t userId);
    void openProfile(const QVSUser& user);
    void objectUpdated(const base::Notification& note);

    int style_;
    std::shared_ptr<ui::TextField> searchBar_;
    std::shared_ptr<ui::View> searchContainer_;
    std::shared_ptr<ui::Button> clearButton_;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<QVSUser> knownFriends_;
    std::weak_ptr<QVSAddFriendsViewController> parent_;
    bool friendsLoaded_ = false;
    base::Subscription objectObserver_;
};
