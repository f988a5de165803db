#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/ActionSheet.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSAddPhotoPopover.h"
#include "social/frame/QVSLoginViewController.h"
#include "social/screens/QVSPhotosViewController.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace base {
struct Notification;
}
namespace gfx {
class Image;
}
namespace ui {
class ActivityIndicatorView;
}
class QVSNoPhotosView;
class QVSUserFollowTableView;
class QVSUserView;

// A person's profile: the header (avatar, name, counts, Follow / Edit / Report) and the grid of
// the person's photos, paged 12 at a time. On a phone the header is the grid's section header and
// the counts open the follow lists; on a tablet the header is a left column with the follow list
// under it. The signed-in user's own profile edits the account and, while the account has the
// service's placeholder picture, picks an avatar.
class QVSUserViewController : public QVSPhotosViewController,
                              public ui::ActionSheetDelegate,
                              public QVSUserChangedProtocol,
                              public QVSAddPhotoPopoverControllerDelegate,
                              public QVSLoginViewControllerDelegate {
  public:
    static constexpr const char* kTitleKey = "_loc:ProfileTitle";
    static constexpr const char* kEditTitleKey = "_loc:ButtonEdit";
    static constexpr const char* kEditButtonClass = "userProfile-editButton";
    static constexpr const char* kReportButtonClass = "userProfile-complaintUser";
    static constexpr const char* kHeaderViewIdentifier = "HeaderView";
    static constexpr int kEditProfileMode = 2;
    static constexpr int kReportSheetTag = 30;
    static constexpr int kPhotosCount = 12;
    static constexpr double kAvatarSide = 150;
    static constexpr const char* kOwnPageTitle = "Personal profile";
    static constexpr const char* kOtherPageTitle = "User profile";
    static constexpr const char* kOwnScreenName = "My Profile";
    static constexpr const char* kOtherScreenName = "User Profile";
    static constexpr const char* kFollowAction = "started following";

    QVSUserViewController();
    ~QVSUserViewController() override;
    std::string className() const override { return "QVSUserViewController"; }

    const QVSUser& user() const { return user_; }
    // Only stores the person: the view load and each appearance read it.
    void setUser(QVSUser user) { user_ = std::move(user); }
    std::shared_ptr<QVSLoginViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSLoginViewControllerDelegate> d) { delegate_ = std::move(d); }

    // Life cycle and layout.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutPortrait() override;
    void layoutLandscape() override;
    void didRotateFromInterfaceOrientation(unsigned fromOrientation) override;
    std::string trackPageTitle() const override;
    std::string logScreenName() const;

    // Loading.
    // The stored first page (none stored: an empty grid).
    void showFeedPhotos(bool force);
    // Asks for the first page again; the first time, under a white cover with the loader.
    void reload();
    // The person's data and follow lists from the service.
    void updateUserInfo();
    // The header from the stored person, and the tablet list under it.
    void updateControls();

    // Actions.
    void onFollowersButton();
    void onFollowingButton();
    void tapFollowButton();
    void onUserEdit();
    void onUserImage();
    gfx::Rect popoverRect() const;
    void rightBarButtonTouched(const std::shared_ptr<ui::Control>& sender) override;
    void updatedObject(const base::Notification& note);

    // Report sheet.
    void willPresentActionSheet(ui::ActionSheet& sheet) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // Avatar sources on a tablet.
    void addPhotoPopoverControllerDidSelectItem(int type) override;
    void addAlbumPhoto();
    void addCameraPhoto();

    // A person tapped in the tablet list or a cell: that person's profile.
    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& photo) override;
    void loginViewControllerDidFinish(const std::shared_ptr<QVSLoginViewController>&) override {}

    // Collection: one section; on a phone its header is the profile header.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 1; }
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView& view, const std::string& kind, const ui::IndexPath& ip) override;

    // Properties.
    std::optional<std::int64_t> userId() const { return userId_; }
    const std::shared_ptr<QVSUserView>& userView() const { return userView_; }
    const std::shared_ptr<QVSUserFollowTableView>& followTable() const { return followTable_; }
    const std::shared_ptr<QVSNoPhotosView>& noPhotosView() const { return noPhotosView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& followingLoader() const {
        return followingLoader_;
    }
    int photosCount() const { return photosCount_; }
    const QVSFeed& feed() const { return feed_; }
    std::shared_ptr<ui::ActionSheet> actionSheet() const { return actionSheet_.lock(); }
    bool loadingFollowers() const { return loadingFollowers_; }
    const std::function<void(std::shared_ptr<gfx::Image>)>& imageLoaded() const {
        return imageLoaded_;
    }
    // The white cover of a first load, while it shows.
    const std::shared_ptr<ui::View>& overlay() const { return overlay_; }

    // Whether the last followers (following) request of any profile succeeded.
    static bool followersUpdated();
    static bool followingUpdated();

  private:
    void wireHeader();
    void addBarButton();
    void attachPaging();
    void loadNextPage();
    void pageDidLoad(const std::string& fromId, int count);
    void firstPageDidLoad();
    void followersDidLoad(const std::optional<base::Error>& error);
    void followingDidLoad(const std::optional<base::Error>& error);
    void stopFollowingLoader();
    void layoutTablet(int style, double width);
    void placeFollowLoader();
    void updateHeaderHeight();
    void showFollowers();
    void showFollowing();
    void followDidEnd(std::optional<bool> wasFollow, std::optional<std::int64_t> wasCount,
                      const std::optional<std::string>& source,
                      const std::optional<base::Error>& error);
    void postFollowing() const;
    void reportDidEnd();
    void openCapture(int sourceType);
    bool isOwnPlaceholder() const;

    QVSUser user_;
    std::weak_ptr<QVSLoginViewControllerDelegate> delegate_;
    std::optional<std::int64_t> userId_;
    std::shared_ptr<QVSUserView> userView_;
    std::shared_ptr<QVSUserFollowTableView> followTable_;
    std::shared_ptr<QVSNoPhotosView> noPhotosView_;
    std::shared_ptr<ui::ActivityIndicatorView> followingLoader_;
    std::shared_ptr<ui::View> overlay_;
    int photosCount_ = kPhotosCount;
    QVSFeed feed_;
    // Whether a stored first page was ever shown (the grid's list is not "none" any more).
    bool photosShown_ = false;
    bool networkActivity_ = false;
    double headerHeight_ = 0;
    std::weak_ptr<ui::ActionSheet> actionSheet_;
    std::shared_ptr<ui::ActionSheet> reportSheet_;
    bool loadingFollowers_ = false;
    std::function<void(std::shared_ptr<gfx::Image>)> imageLoaded_;
    base::Subscription updatedObjectObserver_;
};
