#include "app/shell/DXSocialView.h"

#include "app/core/DXEventTracker.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Once.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewRegistry.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSImage.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSocialConfiguration.h"

namespace {
constexpr double kButtonRadiusPhone = 25;
constexpr double kButtonRadiusPad = 45;

gfx::Color thumbnailBackground() {
    return gfx::Color::from8Bit(245, 245, 245);
}

// The thumbnail's file in the picture cache, when it is there.
std::shared_ptr<gfx::Image> thumbnailFile(const std::string& url) {
    auto path = QVSAppManager::cachedImageFile(url);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

}  // namespace

// ---- cell

DXSocialViewCell::DXSocialViewCell() : thumbnaiView_(std::make_shared<ui::ImageView>()) {
    thumbnaiView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    thumbnaiView_->setUserInteractionEnabled(false);
}

void DXSocialViewCell::setPhoto(std::shared_ptr<QVSPhoto> photo, const std::string& thumbnailUrl,
                                bool download) {
    photo_ = std::move(photo);
    if (!thumbnaiView_->superview()) addSubview(thumbnaiView_);
    thumbnaiView_->setImage(nullptr);
    setAccessibilityLabel(photo_ ? "Photo " + std::to_string(photo_->photoId()) : std::string());
    if (photo_ && !thumbnailUrl.empty()) {
        if (auto file = thumbnailFile(thumbnailUrl)) {
            thumbnaiView_->setImage(file);
        } else if (download) {
            // Asked of the server once the first screen is up.
            std::weak_ptr<QVSPhoto> asked = photo_;
            ui::Application::shared().afterFirstScreen(
                base::bindWeak(this, [asked, thumbnailUrl](DXSocialViewCell& me) {
                    if (me.photo_ != asked.lock()) return;
                    QVSAppManager::manager()->loadImageWithUrl(
                        thumbnailUrl,
                        base::bindWeak(
                            &me, [asked, thumbnailUrl](DXSocialViewCell& self,
                                                       const std::optional<base::Error>& error) {
                                // A cell reused for another photo meanwhile keeps that photo's
                                // picture.
                                if (error || self.photo_ != asked.lock()) return;
                                self.thumbnaiView_->setImage(thumbnailFile(thumbnailUrl));
                                self.setNeedsLayout();
                            }));
                }));
        }
    }
    setNeedsLayout();
}

void DXSocialViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (!thumbnaiView_->superview()) addSubview(thumbnaiView_);
    const double side = bounds().width();
    thumbnaiView_->setFrame({0, 0, side, side});
    thumbnaiView_->setBackgroundColor(thumbnailBackground());
}

// ---- strip

DXSocialView::DXSocialView() = default;

DXSocialView::~DXSocialView() = default;

void DXSocialView::registerClass() {
    static base::Once once;
    once([] {
        ui::ViewRegistry::registerClass(
            "DXSocialView", [] { return std::shared_ptr<DXSocialView>(new DXSocialView()); });
    });
}

std::shared_ptr<DXSocialView> DXSocialView::create(gfx::Rect /*frame*/) {
    registerClass();
    std::shared_ptr<DXSocialView> view;
    const char* name = ui::Device::current().isPad() ? kTabletLayoutName : kLayoutName;
    auto loaded = ui::LayoutLoader::load(name, nullptr);
    if (loaded.ok()) {
        view = std::dynamic_pointer_cast<DXSocialView>(loaded.value());
        if (!view) LOG_ERROR("{}: the root view is not a DXSocialView", name);
    } else {
        LOG_ERROR("{}", loaded.error().localizedDescription());
    }
    if (!view) {
        // Still a working strip: an empty one without a button.
        view = std::shared_ptr<DXSocialView>(new DXSocialView());
        view->setFrame({{0, 0}, {320, 100}});
    }
    view->didLoad();
    return view;
}

void DXSocialView::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("photoCollection", photoCollection_);
    binder.outlet("takePhotoButton", takePhotoButton_);
    binder.action("onTakePhotoButton",
                  [this](const std::shared_ptr<ui::View>&) { onTakePhotoButton(); });
}

void DXSocialView::didLoad() {
    if (photoCollection_) {
        photoCollection_->setBackgroundColor(gfx::Color::clear());
        auto self = std::static_pointer_cast<DXSocialView>(shared_from_this());
        photoCollection_->setDataSource(self);
        photoCollection_->setDelegate(self);
        photoCollection_->registerClass(DXSocialViewCell::kCellIdentifier,
                                        [] { return std::make_shared<DXSocialViewCell>(); });
        photoCollection_->setShowsHorizontalScrollIndicator(false);
    }
    if (takePhotoButton_) {
        takePhotoButton_->setCornerRadius(ui::Device::current().isPad() ? kButtonRadiusPad
                                                                        : kButtonRadiusPhone);
    }
    auto& center = base::NotificationCenter::defaultCenter();
    auto changed = [](DXSocialView& self, const base::Notification& n) {
        self.authorizationStateChanged(n);
    };
    authorized_ = center.addObserver(kQVSUserDidAuthorize, base::bindWeak(this, changed));
    failedToAuthorize_ =
        center.addObserver(kQVSUserDidFailToAuthorize, base::bindWeak(this, changed));
    updateContent(true);
}

void DXSocialView::authorizationStateChanged(const base::Notification&) {
    updateContent(true);
}

void DXSocialView::updateContent(bool reload) {
    if (!reload) {
        // A kept page stays until the store's replaces it.
        if (!keptShown_)
            updateCells();
        else if (photoCollection_)
            photoCollection_->reloadData();
        return;
    }
    ++reloadCount_;
    // Later, once the home screen has set the delegate and added the strip.
    base::postToMain(base::bindWeak(this, &DXSocialView::loadFeed));
}

void DXSocialView::loadFeed() {
    // Without social servers there is nothing to show, and the social store stays closed.
    if (!QVSocialConfiguration::isConfigured()) return;
    auto manager = QVSAppManager::manager();
    // A sign-in under way ends with a notification that loads again.
    if (manager->isUserAuthorizing()) return;
    int type =
        manager->isUserAuthorized() && QVSUser::currentUser().followingCount().value_or(0) > 0
            ? kOwnFeedType
            : kWeekTopFeedType;
    const int load = ++feedLoad_;
    feedType_ = type;
    // Until the social store is open, the week's top comes from its kept page: the first screen
    // then draws the strip without opening the store.
    const bool kept = type == kWeekTopFeedType && !QVSCoreData::isStoreOpen() && showKeptPage();
    if (!kept) {
        currentFeed_ = QVSFeed::feedWithType(type, 0, std::nullopt, kPhotosCount);
        updateCells();
    }
    // The kept photos show at once; the server is asked once the first screen is up. A feed
    // with no kept page yet is no page at all, so a load is told from a later one by its number.
    ui::Application::shared().afterFirstScreen(base::bindWeak(this, [type, load](DXSocialView& me) {
        if (me.feedLoad_ != load) return;  // a later load owns the strip
        if (me.keptShown_) {
            // The store's page replaces the kept one (they differ when the store changed since).
            me.currentFeed_ = QVSFeed::feedWithType(type, 0, std::nullopt, kPhotosCount);
            me.updateCells();
        }
        // A sign-in begun since ends with a notification that loads again: a page fetched now
        // would be mapped into the store while the sign-in waits, and then left for that load.
        if (QVSAppManager::manager()->isUserAuthorizing()) return;
        QVSFeed::loadFeedWithType(
            type, 0, std::nullopt, kPhotosCount,
            base::bindWeak(
                &me, [type, load](DXSocialView& self, const std::optional<base::Error>&) {
                    if (self.feedLoad_ != load) return;  // a later load owns the strip
                    self.currentFeed_ = QVSFeed::feedWithType(type, 0, std::nullopt, kPhotosCount);
                    self.updateCells();
                }));
    }));
}

bool DXSocialView::showKeptPage() {
    if (!kept_) kept_ = KeptStripPage::read();
    if (!kept_) return false;
    photos_.clear();
    thumbnails_.clear();
    for (const auto& photo : *kept_) {
        photos_.push_back(std::make_shared<QVSPhoto>(photo.photoId));
        thumbnails_.push_back(photo.thumbnailUrl);
    }
    keptShown_ = true;
    if (photoCollection_) photoCollection_->reloadData();
    return true;
}

void DXSocialView::updateCells() {
    photos_.clear();
    thumbnails_.clear();
    keptShown_ = false;
    if (currentFeed_) {
        for (const auto& object : currentFeed_.sortedPhotos()) {
            auto photo = std::make_shared<QVSPhoto>(object);
            thumbnails_.push_back(photo->thumbImage().url());
            photos_.push_back(std::move(photo));
        }
    }
    keepPage(feedType_);
    if (photoCollection_) photoCollection_->reloadData();
}

void DXSocialView::keepPage(int type) {
    if (type != kWeekTopFeedType) return;
    std::vector<KeptStripPhoto> page;
    for (std::size_t i = 0; i < photos_.size() && page.size() < KeptStripPage::kMaxPhotos; ++i)
        page.push_back({photos_[i]->photoId(), thumbnails_[i]});
    if (!kept_) kept_ = KeptStripPage::read();
    if (kept_ && *kept_ == page) return;
    // A page that cannot be kept only costs the next launch a read of the store.
    if (auto written = KeptStripPage::write(page); !written)
        LOG_WARNING("home strip: the page is not kept: {}", written.error().description());
    kept_ = std::move(page);
}

int DXSocialView::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(photos_.size());
}

std::shared_ptr<ui::CollectionViewCell> DXSocialView::cellForItemAtIndexPath(
    ui::CollectionView& collection, const ui::IndexPath& ip) {
    auto cell =
        collection.dequeueReusableCellWithReuseIdentifier(DXSocialViewCell::kCellIdentifier, ip);
    auto photoCell = std::dynamic_pointer_cast<DXSocialViewCell>(cell);
    if (photoCell && ip.row >= 0 && std::size_t(ip.row) < photos_.size())
        // A kept page's cell asks nothing of the server: the store's page replaces it first.
        photoCell->setPhoto(photos_[std::size_t(ip.row)], thumbnails_[std::size_t(ip.row)],
                            !keptShown_);
    return cell;
}

void DXSocialView::didSelectItemAtIndexPath(ui::CollectionView& collection,
                                            const ui::IndexPath& ip) {
    DXEventTracker::trackAction(kSocialSourceEvent);
    auto cell = std::dynamic_pointer_cast<DXSocialViewCell>(collection.cellForItemAtIndexPath(ip));
    collection.deselectItemAtIndexPath(ip, false);
    tellDelegate(cell ? cell->photo() : nullptr);
}

void DXSocialView::selectPhoto(const std::shared_ptr<QVSPhoto>& photo) {
    if (!photo) return;
    DXEventTracker::trackAction(kSocialSourceEvent);
    tellDelegate(photo);
}

void DXSocialView::tellDelegate(const std::shared_ptr<QVSPhoto>& photo) {
    // A cell without its photo (the page changed under the tap) gives the delegate none to open.
    if (!photo) return;
    if (auto delegate = delegate_.lock()) delegate->didSelectPhoto(photo);
}

void DXSocialView::onTakePhotoButton() {
    DXEventTracker::trackAction(kSocialSourceEvent);
    if (auto delegate = delegate_.lock()) delegate->didSelectTakePhotoButton();
}
