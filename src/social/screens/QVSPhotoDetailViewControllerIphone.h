#pragma once

#include <memory>
#include <string>

#include "social/screens/QVSPhotoDetailViewController.h"

// The photo detail on a phone: one table with the strip of long photo pages as the header of its
// first section, the comments below, and the entry bar floating over the bottom; the bar shows
// while the end of the comments is in view or the user types, and rides up with the keyboard.
class QVSPhotoDetailViewControllerIphone : public QVSPhotoDetailViewController {
  public:
    static constexpr const char* kTrackPageTitle = "Photo page";
    static constexpr double kStripHeight = 400;
    static constexpr double kFadeDuration = 0.2;
    // Sections of the table: the strip, the comments, room for the bar.
    static constexpr int kStripSection = 0;
    static constexpr int kCommentsSection = 1;
    static constexpr int kBarSection = 2;

    std::string className() const override { return "QVSPhotoDetailViewControllerIphone"; }
    std::string trackPageTitle() const override { return kTrackPageTitle; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void layoutPortrait() override;
    void reload() override;
    // Shows the bar while the end of the comments is at or above its top or the user types,
    // else hides it; fades over 0.2 s when animated.
    void updateCommentFieldAnimated(bool animated);
    void keyboardWillShow(const base::Notification& note) override;
    void keyboardWillHide(const base::Notification& note) override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& table, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& table, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView&, int) override { return 0; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& ip) override;

    // Liking changes the page's likers line: measure it again.
    void didLikedPhoto(const QVSPhoto& photo) override;
    void didUnlikedPhoto(const QVSPhoto& photo) override;

    bool hideCommentsField() const { return hideCommentsField_; }
    bool isLoaded() const { return isLoaded_; }

  private:
    // The height of the current photo's long page at the table's width.
    double stripHeight();
    void moveBar(double y, double duration, std::function<void(bool)> completion);

    bool hideCommentsField_ = false;
    bool isLoaded_ = false;
    std::shared_ptr<ui::View> stripHeader_;
};
