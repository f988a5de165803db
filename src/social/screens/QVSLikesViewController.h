#pragma once

#include <string>

#include "social/core/QVSPhoto.h"
#include "social/screens/QVSActionsViewController.h"

// Who liked a photo, newest first. Asks the server only when fewer likes are stored than the
// photo counts; a change of a liker or of the photo's likes rebuilds the list when it next
// appears.
class QVSLikesViewController : public QVSActionsViewController {
  public:
    static constexpr const char* kTitleKey = "_loc:PhotoLikes";
    static constexpr const char* kPageTitle = "Likes page";
    static constexpr const char* kLikeButtonClass = "likesView-likeButton";

    QVSLikesViewController();
    std::string className() const override { return "QVSLikesViewController"; }

    void viewDidLoad() override;
    std::string trackPageTitle() const override { return kPageTitle; }
    void reload() override;

    const QVSPhoto& photo() const { return photo_; }
    // Reloads the list.
    void setPhoto(QVSPhoto photo);

  protected:
    void updatedObject(const base::Notification& note) override;

  private:
    QVSPhoto photo_;
};
