/*
 * Brings a paged feed, two filters, popovers, an upload bar and an inline comment bar together in
 * one controller, which is also the delegate for the add-photo popover, the notifications, the
 * uploads and a text view. A choice enters through the button and value-changed methods, and the
 * load it leads to comes back through feedDidLoad, or pageDidLoad for a further page. The chosen
 * feed, the gender and the popover type are plain fields shared by these paths. A reply can arrive
 * after the user has moved on, so several private steps are told which feed, photo or upload they
 * belong to.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/TextView.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSFeed.h"
#include "social/frame/QVSAddPhotoPopover.h"
#include "social/screens/QVSNotificationsDelegate.h"
#include "social/screens/QVSPhotosViewController.h"

namespace base {
// Forward declarations suffice for the types named here and below, since the class holds them
// through shared_ptr or takes them by reference; a member held by value would need the full
// header.
struct Notification;
}
namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui
class QVSAddCommentView;
class QVSFeedFilter;
class QVSUploadProgressView;

// The social feed: photos of one server feed (own, new people, popular, nearby, random) chosen
// with a drop-down, narrowed by gender, refreshed by a pull and paged at the end; with the unread
// notifications badge, the add-photo entry, the upload bar and the CRM banner. On phones the
// bottom shows the add-photo bar, the banner bar while dragging down, or the inline comment bar.
class QVSFeedViewController : public QVSPhotosViewController,
                              public QVSAddPhotoPopoverControllerDelegate,
                              public QVSNotificationsDelegate,
                              public PhotoUploadDelegate,
                              public ui::TextViewDelegate {
  public:
    // Feed types (QVSFeed).
    static constexpr int kOwnFeed = 0;
    static constexpr int kPopularFeed = 1;
    // No constant has the value 2, so a feed type is not a position in a list: kNearbyFeed comes
    // third here, yet its value is 3 and not the index 2.
    static constexpr int kNearbyFeed = 3;
    static constexpr int kNewPeopleFeed = 4;
    static constexpr int kRandomFeed = 5;
    // Popovers (`currentPopoverType`).
    static constexpr int kFeedFilterPopover = 0;
    static constexpr int kGenderFilterPopover = 1;
    static constexpr int kAddPhotoPopover = 2;
    static constexpr int kAlbumPopover = 3;
    static constexpr int kNotificationsPopover = 4;
    static constexpr const char* kEventCategory = "inspire";
    static constexpr const char* kBadgeImageName = "socialImages/feed-notificationBage.png";
    // The upload callbacks carry no byte count, so the bar moves by time: at 2.4 and 0.6 seconds
    // the two steps take 3 seconds when run back to back.
    static constexpr double kFirstUploadStepSeconds = 2.4;
    static constexpr double kLastUploadStepSeconds = 0.6;
    static constexpr double kBadgeButtonWidth = 72;
    static constexpr double kCommentBarHeight = 50;
    static constexpr double kBarSlideSeconds = 0.1;
    // The comment bar shows this long after a comment tap when no scroll animation ended first.
    static constexpr double kCommentBarDelay = 0.2;
    // Comments are at most 255 UTF-16 units.
    static constexpr std::size_t kMaxCommentLength = 255;
    static constexpr const char* kPhotoCommentType = "photo-comment";

    QVSFeedViewController();
    std::string className() const override { return "QVSFeedViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didRotateFromInterfaceOrientation(unsigned fromOrientation) override;
    // "Social <feed> page for <gender> gender" while a feed row is chosen.
    std::string trackPageTitle() const override;

    // Loading.
    void reloadAnimated(bool animated);
    void showFeedPhotos(bool force);
    void updatePhotosLayout();
    int selectedGender() const;

    // Choosing.
    void feedButtonTouched();
    void genderButtonTouched();
    void showFeedFilterAnimated(bool animated);
    void hideFeedFilterAnimated(bool animated);
    void showGenderFilterAnimated(bool animated);
    void hideGenderFilterAnimated(bool animated);
    void feedFilterValueChanged();
    void genderFilterValueChanged();
    void showGenderButton(bool show);
    gfx::Rect popoverRect() const;
    bool popoverControllerShouldDismissPopover(
        const std::shared_ptr<ui::PopoverController>& popover) override;

    // Analytics.
    std::optional<std::string> logScreenName() const;
    void logScreenOpen();

    // Notifications badge and list.
    void showNotificationsButton();
    void showNotifications();
    // Tablets: the notifications in a popover under the title (elsewhere nothing). A host's
    // screen may replace them.
    virtual void showNotificationsPopupAnimated(bool animated);
    virtual void hideNotificationsPopupAnimated(bool animated);
    void didChangeNotifications() override;
    void didSelectPhotoFromNotifications(const QVSPhoto& photo) override;
    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& photo) override;

    // Adding photos.
    void addPhotoButtonTouched();
    void addPhoto();
    void addAlbumPhoto();
    void addCameraPhoto();
    void addPhotoPopoverControllerDidSelectItem(int type) override;
    void showAddPhotoPopupAnimated(bool animated);
    void hideAddPhotoPopupAnimated(bool animated);

    // Upload bar.
    void photoUploadStarted() override;
    void photoUploadFinished() override;
    void photoUploadFailed() override;
    void finishUpload();
    void failUpload();

    // Banner.
    void updateBannerView();
    void onBannerView();

    // Bottom bars and the inline comment bar (phones).
    void showView(const std::shared_ptr<ui::View>& bar, bool animated);
    void hideView(const std::shared_ptr<ui::View>& bar, bool animated);
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // One of the two ways the inline bar comes up after a comment tap. The other is the
    // kCommentBarDelay timer, without which a tap that scrolls nothing would have no animation end
    // to wait for and the bar would stay away.
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;
    void didSelectCommentButton(const QVSPhoto& photo) override;
    void didSelectComments(const QVSPhoto& photo) override;
    void cellTouched() override;
    void keyboardWillShow(const base::Notification& note);
    void keyboardWillHide(const base::Notification& note);
    void textViewDidChange(ui::TextView& textView) override;
    // An edit's final length is the old length less the replaced range plus the new text: 250
    // units with 10 replaced by 15 come to 255, just within kMaxCommentLength. std::string::size()
    // counts bytes and not UTF-16 units: a smiley emoji is 2 units but 4 bytes in UTF-8.
    bool shouldChangeTextInRange(ui::TextView& textView, gfx::TextRange range,
                                 const std::string& text) override;
    void sendComment();

    // Store and location events.
    void updatedObject(const base::Notification& note);
    void locationDidUpdate();
    void locationDidDenied();

    // Properties.
    const std::function<void(std::shared_ptr<gfx::Image>)>& imageLoaded() const {
        // Test the function before calling it: an empty std::function throws
        // std::bad_function_call.
        return imageLoaded_;
    }
    const QVSFeed& feed() const { return feed_; }
    int currentFeedIndex() const { return currentFeedIndex_; }
    int currentGender() const { return currentGender_; }
    int currentLogScreenIndex() const { return currentLogScreenIndex_; }
    std::int64_t currentPopoverType() const { return currentPopoverType_; }
    int photosCount() const { return photosCount_; }
    bool waitingForFinishUpload() const { return waitingForFinishUpload_; }
    // The getters from here on mostly hand out references to the members themselves. Copy the
    // shared_ptr to keep a view past the controller's life or past a reassignment, and expect null
    // for a view that has not been built.
    const std::shared_ptr<QVSFeedFilter>& feedFilter() const { return feedFilter_; }
    const std::shared_ptr<QVSFeedFilter>& genderFilter() const { return genderFilter_; }
    const std::shared_ptr<ui::Button>& feedButton() const { return feedButton_; }
    const std::shared_ptr<ui::Button>& genderButton() const { return genderButton_; }
    const std::shared_ptr<ui::Button>& notificationsButton() const { return notificationsButton_; }
    const std::shared_ptr<ui::Button>& addPhotoButton() const { return addPhotoButton_; }
    const std::shared_ptr<ui::ImageView>& feedBage() const { return feedBage_; }
    const std::shared_ptr<ui::View>& addPhotoView() const { return addPhotoView_; }
    const std::shared_ptr<ui::View>& bannerView() const { return bannerView_; }
    const std::shared_ptr<ui::ImageView>& bannerImageView() const { return bannerImageView_; }
    const std::shared_ptr<ui::View>& feedOverlay() const { return feedOverlay_; }
    const std::shared_ptr<QVSUploadProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::View>& hider() const { return hider_; }
    const std::shared_ptr<QVSAddCommentView>& addCommentView() const { return addCommentView_; }
    const QVSPhoto& commentedPhoto() const { return commentedPhoto_; }
    double feedContentOffsetY() const { return feedContentOffsetY_; }
    bool isAutoScrolling() const { return isAutoScrolling_; }

  private:
    // Tablets: the feed button's place in the title view.
    void placeFeedButton();
    void buildBottomBars();
    void buildFilters();
    void buildButtons();
    void placeButtons();
    void buildProgressView();
    void buildCommentBar();
    void moveCommentBar(double y, double duration);
    // Takes the photo the comment was posted to, because commentedPhoto_ may already name another
    // one when the reply arrives.
    void commentPosted(const QVSPhoto& photo);
    // A change of photo is where keptComments_ matters: text typed for photo 12 stays under key 12
    // while the bar serves photo 15. Look texts up with find(), since operator[] on a std::map
    // adds an empty entry for an id that has none.
    void setCommentedPhoto(const QVSPhoto& photo);
    void closeCommentBar();
    void chooseNewPhoto();
    void attachScrolling();
    void observe();
    void chooseFirstFeed();
    void switchToOwnFeed();
    void showCover();
    void takeCoverOff();
    // The type is an argument of its own, apart from currentFeedIndex_, which the user can change
    // while a load is under way.
    void feedDidLoad(int type, bool failed);
    void loadNextPage();
    // Type, start id and gender together identify the page that was asked for, so a late page can
    // be told from one that fits the present choice.
    void pageDidLoad(int type, const std::string& fromId, int count, int gender);
    // Common path for both filters: the filter and the popover type must match, kFeedFilterPopover
    // for feedFilter_ and kGenderFilterPopover for genderFilter_.
    void showFilterPopover(QVSFeedFilter& filter, gfx::Size size, int popoverType, bool animated);
    void presentPopover(const std::shared_ptr<ui::PopoverController>& popover, bool animated);
    void openFeedRow(const base::Value& row);
    void openScreen(const std::shared_ptr<ui::ViewController>& screen);
    void openCapture(int sourceType);
    // `done` is taken by value so that it can outlive the call, by 2.4 seconds in the longer
    // upload step; whatever it captures must last that long or be held weakly.
    void animateProgress(float to, double seconds, std::function<void()> done);
    // `upload` is the number the step started under, to be compared with uploadGeneration_: a step
    // begun at 4 that finds 5 there has been overtaken and must leave the bar alone.
    void endUpload(int upload, bool reload);
    void logEvent(const std::string& event, const std::string& action, const std::string& label);
    void reportPageTitle();
    int requestGender() const;
    bool isPad() const;

    std::function<void(std::shared_ptr<gfx::Image>)> imageLoaded_;
    QVSFeed feed_;
    int currentFeedIndex_ = kOwnFeed;
    int currentGender_ = 0;
    // No feed type is -1, so this start value cannot be taken for kOwnFeed, which is 0, and the
    // first feed chosen differs from it whichever it is.
    int currentLogScreenIndex_ = -1;
    // The start value 0 equals kFeedFilterPopover, so this field alone does not tell whether a
    // popover is open; it has meaning only together with a popover that is showing.
    std::int64_t currentPopoverType_ = 0;
    int photosCount_ = 0;
    bool waitingForFinishUpload_ = false;
    double feedContentOffsetY_ = 0;
    bool addPhotoViewHidden_ = false;
    bool isAutoScrolling_ = false;
    // Bumped when the bar's steps change course: a step that a failure or the end overtook
    // does nothing.
    int uploadGeneration_ = 0;

    std::shared_ptr<QVSFeedFilter> feedFilter_;
    std::shared_ptr<QVSFeedFilter> genderFilter_;
    std::shared_ptr<ui::Button> feedButton_;
    std::shared_ptr<ui::Button> genderButton_;
    std::shared_ptr<ui::Button> notificationsButton_;
    std::shared_ptr<ui::Button> addPhotoButton_;
    std::shared_ptr<ui::ImageView> feedBage_;
    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::View> addPhotoView_;
    std::shared_ptr<ui::View> bannerView_;
    std::shared_ptr<ui::ImageView> bannerImageView_;
    std::shared_ptr<ui::View> feedOverlay_;
    std::shared_ptr<QVSUploadProgressView> progressView_;
    std::shared_ptr<ui::View> hider_;
    std::shared_ptr<QVSAddCommentView> addCommentView_;
    QVSPhoto commentedPhoto_;
    // Texts the comment bar put aside for other photos, by photo id.
    std::map<std::int64_t, std::string> keptComments_;

    // Members are destroyed in reverse order of declaration, so these subscriptions go before the
    // views and the feed above them. Declare a new field that their handlers use above this line,
    // or it would be gone while they still exist.
    base::Subscription updatedObjectObserver_;
    base::Subscription locationUpdateObserver_;
    base::Subscription locationDeniedObserver_;
    base::Subscription settingsObserver_;
    base::Subscription keyboardShowObserver_;
    base::Subscription keyboardHideObserver_;
};
