#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "social/core/QVSPhoto.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace base {
struct Notification;
}
class QVSAddCommentView;
class QVSCommentCell;

// The comments of one photo, oldest first, with the entry bar at the bottom; a comment goes
// with a left swipe when its author or the photo's owner is the signed-in user, once the server
// agrees. The photo detail screens derive from it (and may keep the comments in another
// section).
class QVSCommentsViewController : public QVSViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::TextViewDelegate,
                                  public QVSUserChangedProtocol {
  public:
    static constexpr const char* kTitleKey = "_loc:PhotoCommentsTitle";
    static constexpr const char* kCellIdentifier = "CommemtCellIdentifier";
    static constexpr double kRowHeight = 65;
    static constexpr double kBarHeight = 50;
    // Comments are at most 255 UTF-16 units.
    static constexpr std::size_t kMaxCommentLength = 255;
    static constexpr double kMeasuringHeight = 400;
    static constexpr const char* kPhotoCommentType = "photo-comment";

    QVSCommentsViewController();
    std::string className() const override { return "QVSCommentsViewController"; }

    const QVSPhoto& photo() const { return photo_; }
    // Stores the photo and reloads at once (also before the view exists).
    void setPhoto(const QVSPhoto& photo);
    const std::shared_ptr<ui::TableView>& commentsView() const { return commentsView_; }
    const std::shared_ptr<QVSAddCommentView>& addCommentView() const { return addCommentView_; }
    int commentsSection() const { return commentsSection_; }
    void setCommentsSection(int section) { commentsSection_ = section; }
    const std::vector<QVSComment>& comments() const { return comments_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The table reaches down to the entry bar.
    virtual void updateTableFrame();
    // The stored comments; fetched first when the store holds fewer than the photo's count.
    virtual void reload();
    virtual void sendComment();

    // Table.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& ip) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView& table, int section) override;
    ui::TableViewEditingStyle editingStyleForRowAtIndexPath(ui::TableView& table,
                                                            const ui::IndexPath& ip) override;
    bool answersCommitEditingStyle(ui::TableView&) override { return true; }
    void commitEditingStyle(ui::TableView& table, ui::TableViewEditingStyle style,
                            const ui::IndexPath& ip) override;

    // Keyboard.
    virtual void keyboardWillShow(const base::Notification& note);
    virtual void keyboardWillHide(const base::Notification& note);

    // Entry bar.
    void textViewDidChange(ui::TextView& textView) override;
    bool shouldChangeTextInRange(ui::TextView& textView, gfx::TextRange range,
                                 const std::string& text) override;
    void scrollToCaretInTextView(ui::TextView& textView, bool animated);

    void didSelectUser(const QVSUser& user) override;

    // The row height of a comment at a width: the measuring row's, at least kRowHeight.
    static double heightForComment(const QVSComment& comment, double width);

  protected:
    // The comment at a row of the comments section, or none.
    const QVSComment* commentAt(const ui::IndexPath& ip) const;
    bool canDelete(const QVSComment& comment) const;

  private:
    void moveBar(double y, double duration);
    void postCommentNotification(std::int64_t photoId);
    void showRefetchedComments();

    QVSPhoto photo_;
    std::shared_ptr<ui::TableView> commentsView_;
    std::shared_ptr<QVSAddCommentView> addCommentView_;
    int commentsSection_ = 0;
    std::vector<QVSComment> comments_;
    base::Subscription keyboardShowObserver_;
    base::Subscription keyboardHideObserver_;
};
