#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCBaseSetting.h"
#include "platform/base/Error.h"
#include "platform/base/Value.h"

// A content container: what an offer shows. Its content is a fixed text, or scripts run with
// variables and the offer's parameters (QVCScriptContext). Files are fetched once into
// Caches/QVCRM/<setting id>[/<version>]: scripts only over HTTPS or from the package folder
// "QVCRM", each under a name made from its URL's hash. Main thread.
class QVCContainer : public QVCBaseSetting, public std::enable_shared_from_this<QVCContainer> {
  public:
    static constexpr std::int64_t kNoFolderError = 700;
    static constexpr std::int64_t kNoContentError = 701;

    using Factory = std::function<std::shared_ptr<QVCContainer>(const QVCSetting&)>;
    using ContentCompletion = std::function<void(const std::optional<std::string>& content)>;
    using StatusCompletion = std::function<void(const base::Status&)>;

    // The registry of container kinds by type.
    static Factory classWithType(const std::string& type);
    template <class T>
    static void registerContainerType(const std::string& type) {
        registerFactory(type, [](const QVCSetting& record) -> std::shared_ptr<QVCContainer> {
            return QVCBaseSetting::setting<T>(record);
        });
    }
    static void unregisterContainerType(const std::string& type);
    // A container of the kind registered for the record's type; none for an unknown type or a
    // record without id or type.
    static std::shared_ptr<QVCContainer> setting(const QVCSetting& record);

    void updateFromDictionary(const base::Value& value) override;

    // Where a page file of that URL is kept: the folder and the URL's last path component (the
    // name the page refers to it by); a name from the hash when that is not a plain name.
    std::optional<std::string> cachedPathWithFileURL(const std::string& url) const;
    // Where a script reference is kept: the folder and a name made from the reference's hash.
    std::optional<std::string> cachedPathForScript(const std::string& reference) const;

    // Folder, files, then evaluation; none on any failure.
    void getContentWithParams(const base::Dictionary& params, ContentCompletion completion);

    // The steps of the pipeline.
    base::Status createBaseDirectory() const;
    void downloadResources(StatusCompletion completion) const;
    base::Result<std::string> contentWithParams(const base::Dictionary& params) const;

    // Scripts or a main text to make content from.
    bool hasContent() const { return !contentScripts_.empty() || contentMain_.has_value(); }
    virtual bool shouldCreateBaseDirectory() const;
    // The script references, then (page kinds) the page files.
    virtual std::vector<std::string> resources() const;

    const std::optional<std::string>& baseDirectory() const { return baseDirectory_; }
    const std::optional<std::string>& title() const { return title_; }
    const base::Dictionary& contentVars() const { return contentVars_; }
    const std::vector<std::string>& contentScripts() const { return contentScripts_; }
    const std::optional<std::string>& contentMain() const { return contentMain_; }
    const base::Value& version() const { return version_; }

  protected:
    // The source of a reference: an HTTPS URL, or the package file's path; none otherwise.
    static std::optional<std::string> sourceOfReference(const std::string& reference);
    // The sources and cached paths still to fetch, one per path.
    virtual std::vector<std::pair<std::string, std::string>> missingFiles() const;

  private:
    static void registerFactory(const std::string& type, Factory factory);

    std::optional<std::string> baseDirectory_;
    std::optional<std::string> title_;
    base::Dictionary contentVars_;
    std::vector<std::string> contentScripts_;
    std::optional<std::string> contentMain_;
    base::Value version_;
};

// "alert": an alert's title, message (the content) and button titles.
class QVCAlertContainer : public QVCContainer {
  public:
    void updateFromDictionary(const base::Value& value) override;
    const std::optional<std::string>& cancelTitle() const { return cancelTitle_; }
    const std::optional<std::string>& okTitle() const { return okTitle_; }

  private:
    std::optional<std::string> cancelTitle_;
    std::optional<std::string> okTitle_;
};

// "qvrate": the texts of a rate prompt.
class QVCRateContainer : public QVCContainer {
  public:
    void updateFromDictionary(const base::Value& value) override;
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& appStoreRateRequestTitle() const { return requestTitle_; }
    const std::optional<std::string>& appStoreRateRequestText() const { return requestText_; }
    const std::optional<std::string>& appStoreRateRequestYesTitle() const { return requestYes_; }
    const std::optional<std::string>& appStoreRateRequestNoTitle() const { return requestNo_; }
    const std::optional<bool>& forceToAppStore() const { return forceToAppStore_; }

  private:
    std::optional<std::string> text_;
    std::optional<std::string> requestTitle_;
    std::optional<std::string> requestText_;
    std::optional<std::string> requestYes_;
    std::optional<std::string> requestNo_;
    std::optional<bool> forceToAppStore_;
};
