// The likers and comments summary: text, name links, action links and height.
#include <gtest/gtest.h>

#include "platform/store/Context.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSCoreData.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSShortUsersList.h"

namespace {

// Both calls write to one list, so their order is kept too. The "user " prefix keeps a tap on a
// person apart from the name of an action.
struct Recorder : QVSShortUsersListDelegate {
    void shortUserListDidSelectUser(QVSShortUsersList&, const QVSUser& user) override {
        heard.push_back("user " + user.name());
    }
    void actionWithSelector(const std::string& name) override { heard.push_back(name); }
    std::vector<std::string> heard;
};

class PhotoSummary : public ::testing::Test {
  protected:
    // The store comes first, because the context is taken from it. The styles must be loaded
    // before the list is made, since it is created from two style names.
    void SetUp() override {
        ASSERT_TRUE(QVSCoreData::setup().ok());
        QVSocialCustomization::customization();  // loads the social styles
        ctx = QVSCoreData::socialDefaultContext();
        list = QVSShortUsersList::create("photosCell-likersLabel", "photosCell-likersLabelLink");
        list->setDelegate(recorder);
        list->view()->setFrame({0, 0, 290, 400});
    }
    store::ObjectPtr person(const std::string& name) {
        auto user = ctx->insert("QVSUser");
        (void)user->set("name", base::Value(name));
        return user;
    }
    // The list finds a name by going from the like to its related user, so a like needs a person
    // behind it; a comment works the same way and adds its own text.
    store::ObjectPtr like(const std::string& name) {
        auto item = ctx->insert("QVSLike");
        (void)item->setRelated("user", person(name));
        return item;
    }
    store::ObjectPtr comment(const std::string& name, const std::string& text) {
        auto item = ctx->insert("QVSComment");
        (void)item->setRelated("user", person(name));
        (void)item->set("text", base::Value(text));
        return item;
    }
    // Each link as "<text> <address>".
    std::vector<std::string> links() const {
        // Follows the label's own order of links, so the tests also fix the order in which links
        // are made.
        std::vector<std::string> out;
        for (const auto& link : list->label()->links())
            out.push_back(list->label()->linkText(link) + " " + link.url);
        return out;
    }
    // Goes through the label's hit test at the middle of the link, not straight to the delegate. A
    // missing link ends only this helper; the test itself goes on.
    void tap(const std::string& text) {
        auto frame = list->label()->linkFrame(text);
        ASSERT_TRUE(frame) << text;
        EXPECT_TRUE(list->label()->handleTap(frame->center()));
    }

    std::shared_ptr<store::Context> ctx;
    std::shared_ptr<QVSShortUsersList> list;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The number in the address is the place in the list passed in. A tap on Bob opens like/1, and
// item 1 leads back to his user.
TEST_F(PhotoSummary, LikesJoinNamesWithALinkEach) {
    list->reloadWithUserActions({like("Ann"), like("Bob"), like("Cy")});
    EXPECT_EQ(list->label()->text(), "Ann, Bob, Cy");
    EXPECT_EQ(links(), (std::vector<std::string>{"Ann action://like/0", "Bob action://like/1",
                                                 "Cy action://like/2"}));
    tap("Bob");
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"user Bob"});
    list->reloadWithUserActions({});
    EXPECT_EQ(list->label()->text(), "");
    EXPECT_TRUE(links().empty());
}

// Names are looked for in the whole text, so Ann is found in her own line and again in Bob's. Both
// links carry index 0, her own comment, and not the index of the line they stand in.
TEST_F(PhotoSummary, CommentsMakeLinesAndANameInsideAnotherCommentIsLinkedToo) {
    list->reloadWithUserActions({comment("Ann", "nice"), comment("Bob", "thanks Ann")});
    EXPECT_EQ(list->label()->text(), "Ann nice\nBob thanks Ann");
    EXPECT_EQ(links(), (std::vector<std::string>{"Ann action://comment/0", "Ann action://comment/0",
                                                 "Bob action://comment/1"}));
}

// Once a line is appended, the names of likes get comment addresses too. The index still counts
// the same items, so comment/0 leads to Ann although she only liked the photo.
TEST_F(PhotoSummary, AppendedLinesLinkEveryNameAsACommentAndActionsGoToTheOwner) {
    list->reloadWithUserActions({like("Ann"), like("Bob")});
    list->appendString("View all 7 comments");
    list->injectActionUrl(QVSShortUsersList::kShowComments, "View all 7 comments");
    EXPECT_EQ(list->label()->text(), "Ann, Bob\nView all 7 comments");
    EXPECT_EQ(links(), (std::vector<std::string>{"Ann action://comment/0", "Bob action://comment/1",
                                                 "View all 7 comments action://showComments"}));
    tap("Ann");
    tap("View all 7 comments");
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"user Ann", "showComments"}));
}

// Of the six addresses two get through. The others fail on an unknown action, an index beyond the
// items, an index that is no number and a scheme other than action.
TEST_F(PhotoSummary, OnlyTheTwoActionsAndKnownIndexesAct) {
    list->reloadWithString("12 likes and more");
    EXPECT_TRUE(links().empty());
    const char* addresses[] = {"action://showLikers", "action://dealloc",
                               "action://like/9",     "action://like/x",
                               "https://showLikers",  "action://showComments"};
    // Called directly, because this text has no links that could be tapped.
    for (const char* address : addresses)
        list->attributedLabelDidSelectLinkWithURL(*list->label(), address);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"showLikers", "showComments"}));
}

// A plain string replaces the text but not the items, so Ann is still kept while no link is made
// for her name.
TEST_F(PhotoSummary, ACountLineHasOnlyTheInjectedLinkEvenWithItemsKept) {
    list->reloadWithUserActions({like("Ann")});
    list->reloadWithString("12 likes");
    list->injectActionUrl(QVSShortUsersList::kShowLikers, "12 likes");
    EXPECT_EQ(links(), std::vector<std::string>{"12 likes action://showLikers"});
    EXPECT_EQ(list->userActions().size(), 1u);
}

TEST_F(PhotoSummary, TheHeightGrowsWithEveryLineAndTheSameLinkStyleDoesNotRestyle) {
    list->reloadWithUserActions({comment("Ann", "one")});
    list->adjustFrame();
    // The height of a single line, used as the measure: six one-line comments must take at least
    // six times as much, less one point of tolerance.
    double one = list->view()->frame().height();
    std::vector<store::ObjectPtr> six;
    for (int i = 0; i < 6; ++i) six.push_back(comment("Person" + std::to_string(i), "said so"));
    list->reloadWithUserActions(six);
    list->adjustFrame();
    EXPECT_GT(one, 0);
    EXPECT_GE(list->view()->frame().height(), 6 * one - 1);  // never cut at 30 points
    EXPECT_EQ(list->view()->frame().width(), 290);

    // A size of 30 marks the label. If setting the same link style applied the style again, the
    // mark would be lost; a different style does replace it, with a size of 13.
    list->view()->setFont(gfx::Font::systemFont(30));
    list->setLinkStyle("photosCell-likersLabelLink");  // unchanged: no restyle
    EXPECT_EQ(list->view()->font().pointSize(), 30);
    list->setLinkStyle("photosCell-likersShortInfo");
    EXPECT_EQ(list->view()->font().pointSize(), 13);
}

}  // namespace
