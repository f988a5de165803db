#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/store/Object.h"
#include "platform/ui/AttributedLabel.h"
#include "social/core/QVSUser.h"

class QVSShortUsersList;

// What a summary asks of its owner; both optional.
class QVSShortUsersListDelegate {
  public:
    virtual ~QVSShortUsersListDelegate() = default;
    virtual void shortUserListDidSelectUser(QVSShortUsersList& /*list*/, const QVSUser& /*user*/) {}
    // A link added with injectActionUrl: "showLikers" or "showComments".
    virtual void actionWithSelector(const std::string& /*name*/) {}
};

// A few likes or comments as one block of text in an attributed label: likers' names joined by
// ", ", or a line per comment ("name text"). Every occurrence of a person's name links to that
// person; injectActionUrl adds links that ask the owner to act. The text is never cut: its
// height grows with it. Main thread.
class QVSShortUsersList : public ui::AttributedLabelDelegate,
                          public std::enable_shared_from_this<QVSShortUsersList> {
  public:
    static constexpr const char* kShortInfoStyle = "photosCell-shortInfo";
    static constexpr const char* kShowLikers = "showLikers";
    static constexpr const char* kShowComments = "showComments";

    static std::shared_ptr<QVSShortUsersList> create(const std::string& style = {},
                                                     const std::string& linkStyle = {});
    QVSShortUsersList();

    const std::shared_ptr<ui::AttributedLabel>& label() const { return label_; }
    const std::shared_ptr<ui::AttributedLabel>& view() const { return label_; }

    const std::string& normalStyle() const { return normalStyle_; }
    void setNormalStyle(const std::string& style);
    const std::string& linkStyle() const { return linkStyle_; }
    void setLinkStyle(const std::string& style);
    std::shared_ptr<QVSShortUsersListDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSShortUsersListDelegate>& d) { delegate_ = d; }

    // Likes ("QVSLike") or comments ("QVSComment"); anything else shows nothing.
    const std::vector<store::ObjectPtr>& userActions() const { return userActions_; }
    void reloadWithUserActions(std::vector<store::ObjectPtr> actions);
    // A count line in the short-info style, without links.
    void reloadWithString(const std::string& text);
    // Adds a line under the text and links every item's name again.
    void appendString(const std::string& text);
    // Links every occurrence of `substring` to "action://<path>".
    void injectActionUrl(const std::string& path, const std::string& substring);

    // The height the text needs at the label's width, every line shown.
    double optimalHeight() const;
    // The label's height becomes optimalHeight.
    void adjustFrame();

    void attributedLabelDidSelectLinkWithURL(ui::AttributedLabel& label,
                                             const std::string& url) override;

  private:
    void setStyle();
    void reload();
    void setLabelText(gfx::AttributedString text);
    void linkNames(bool allAsComments);
    gfx::TextAttributes labelAttributes() const;

    std::shared_ptr<ui::AttributedLabel> label_;
    std::string normalStyle_;
    std::string linkStyle_;
    std::weak_ptr<QVSShortUsersListDelegate> delegate_;
    std::vector<store::ObjectPtr> userActions_;
};
