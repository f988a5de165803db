#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

class AchivementDO;

// Posts a reached achievement to the user's Facebook timeline as an Open Graph action, and makes
// the link the activity sheet shares. Both are URLs of the Open Graph object page
// "/facebook/dorvex/og.php" on the web content server, whose query carries the object.
class DXOpengraphPoster : public std::enable_shared_from_this<DXOpengraphPoster> {
  public:
    static constexpr unsigned kDXCRMShareAchievementEventId = 305;
    static constexpr const char* kOpenGraphPagePath = "/facebook/dorvex/og.php";
    static constexpr const char* kPublishPermission = "publish_actions";
    static constexpr const char* kAchievementProperty = "achievement";
    static constexpr const char* kDXIOSSharingPostTitle = "txt_IOSSharingPostTitle";
    static constexpr const char* kDXIOSSharingPostDescription = "txt_IOSSharingPostDescription";

    // Query pairs in order; a pair without a value ends the query.
    using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

    static std::shared_ptr<DXOpengraphPoster> shared();

    // Posts the item to "me/<namespace>:share". A failed authorization posts nothing; a failed
    // post tells the user; the CRM event 305 follows a successful post only.
    void postAchievement(const AchivementDO& item);
    // The link for the activity sheet ("share_act", title, desc, lang and, once the CRM setting
    // gave one, redirect); none when that is no valid URL (a bad web content host).
    std::optional<std::string> urlForIosActivitySharing() const;

    // The query pairs of an achievement post.
    static Pairs achievementPairs(const AchivementDO& item);
    // "http://<web content host>/facebook/dorvex/og.php".
    static std::string ogPageURL();
    // The page URL with "?action=<v>" first and "&<key>=<v>" for the others; values encoded.
    static std::string ogURLFromDictionary(const Pairs& pairs);
    // Percent-escapes everything but letters, digits and "-._~".
    static std::string encodeString(const std::string& text);

    // Builds the action whose `objectProperty` is the object at the query's URL, then posts it
    // to `path` once the publish permission is there.
    void performOGPostWithDict(const Pairs& pairs, const std::string& path,
                               const std::string& objectProperty);
    void postAction(const base::Value& action, const std::string& path);

  private:
    static void showFailure();
};
