/*
 * Builds content containers from setting records and produces the text they show. A registry maps
 * a record's type to a factory, and the new object reads its fields and works out its cache folder
 * from the record's value. getContentWithParams then runs three steps in order: create the folder,
 * download the missing scripts, and evaluate them with the variables and parameters. Without
 * scripts or files added by a subclass, nothing is created or downloaded and the main text is the
 * content.
 */
#include "crm/client/QVCContainer.h"

#include <charconv>
#include <cmath>
#include <set>

#include "crm/client/QVCScriptContext.h"
#include "crm/client/QVCSettingFiles.h"
#include "crm/wire/CRMError.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/ThreadCheck.h"

namespace {

// A local static is created at first use, so registrations made during static initialisation
// elsewhere find a ready map.
std::map<std::string, QVCContainer::Factory>& registry() {
    static std::map<std::string, QVCContainer::Factory> types;
    return types;
}

// Values that are not text count as missing: a title given as a number yields none.
std::optional<std::string> textOf(const base::Value* value) {
    if (!value || !value->getString()) return std::nullopt;
    return *value->getString();
}

std::vector<std::string> textList(const base::Value* value) {
    std::vector<std::string> out;
    if (!value || !value->getArray()) return out;
    // Items that are not text are dropped and the rest keep their order: ["a.js", 3, "b.js"] gives
    // "a.js" and "b.js".
    for (const auto& item : *value->getArray())
        if (const std::string* s = item.getString()) out.push_back(*s);
    return out;
}

// "4" for 4 and 4.0, "1.5" for 1.5 (the shortest text that reads back as the number); the
// plain text of texts.
std::optional<std::string> versionText(const base::Value& version) {
    if (auto i = version.getInteger()) return std::to_string(*i);
    if (auto d = version.getDouble()) {
        if (!std::isfinite(*d)) return std::nullopt;
        // The limit keeps the cast well within long long: 4.0 becomes "4", while 1e15 goes on to
        // to_chars and becomes "1e+15".
        if (*d == std::floor(*d) && std::fabs(*d) < 1e15)
            return std::to_string(static_cast<long long>(*d));
        char text[32];
        auto [end, error] = std::to_chars(text, text + sizeof text, *d);
        if (error != std::errc()) return std::nullopt;
        return std::string(text, end);
    }
    if (const std::string* s = version.getString()) return *s;
    return std::nullopt;
}

bool startsWithHttps(const std::string& reference) {
    static const std::string scheme = "https://";
    if (reference.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(reference[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

QVCContainer::Factory QVCContainer::classWithType(const std::string& type) {
    auto found = registry().find(type);
    return found == registry().end() ? Factory() : found->second;
}

void QVCContainer::registerFactory(const std::string& type, Factory factory) {
    // An empty type or factory is ignored; registering a type again replaces its earlier factory.
    if (type.empty() || !factory) return;
    registry()[type] = std::move(factory);
}

void QVCContainer::unregisterContainerType(const std::string& type) {
    registry().erase(type);
}

std::shared_ptr<QVCContainer> QVCContainer::setting(const QVCSetting& record) {
    Factory factory = classWithType(record.type());
    return factory ? factory(record) : nullptr;
}

void QVCContainer::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    title_ = textOf(value.find("title"));
    const base::Value* version = value.find("version");
    version_ = version ? *version : base::Value();
    if (const base::Value* content = value.find("content")) {
        // Content is either a plain text, which becomes the main text, or a dictionary with
        // scripts, variables and main.
        if (const std::string* main = content->getString()) {
            contentMain_ = *main;
        } else if (content->isDictionary()) {
            contentScripts_ = textList(content->find("scripts"));
            const base::Value* vars = content->find("vars");
            contentVars_ =
                vars && vars->getDictionary() ? *vars->getDictionary() : base::Dictionary();
            contentMain_ = textOf(content->find("main"));
        }
    }
    // The folder is derived from the id, so the id must be set before this method runs;
    // QVCBaseSetting::setting() does it in that order.
    if (settingId().empty()) return;
    auto folder = QVCSettingFiles::baseDirectoryForSettingId(settingId());
    if (!folder) return;
    if (!version_.isNull()) {
        auto versionName = versionText(version_);
        // The version becomes a folder name, so one that fails the name check leaves the container
        // without a folder. createBaseDirectory() then fails, and even a text-only container gives
        // no content through getContentWithParams().
        if (!versionName || !QVCSettingFiles::isSafeName(*versionName)) {
            baseDirectory_.reset();
            return;
        }
        folder = base::files::join(*folder, *versionName);
    }
    baseDirectory_ = folder;
}

std::optional<std::string> QVCContainer::cachedPathWithFileURL(const std::string& url) const {
    if (!baseDirectory_ || url.empty()) return std::nullopt;
    return base::files::join(*baseDirectory_, QVCSettingFiles::fileNameForURL(url));
}

// Hashing the whole reference keeps apart two scripts that share a last path component, such as
// "main.js" from two hosts.
std::optional<std::string> QVCContainer::cachedPathForScript(const std::string& reference) const {
    if (!baseDirectory_ || reference.empty()) return std::nullopt;
    return base::files::join(*baseDirectory_, QVCSettingFiles::hashedFileNameForURL(reference));
}

bool QVCContainer::shouldCreateBaseDirectory() const {
    return !contentScripts_.empty();
}

std::vector<std::string> QVCContainer::resources() const {
    return contentScripts_;
}

std::optional<std::string> QVCContainer::sourceOfReference(const std::string& reference) {
    if (reference.find("://") != std::string::npos) {
        if (!startsWithHttps(reference)) return std::nullopt;
        return reference;
    }
    auto path = QVCSettingFiles::packageResourcePath(reference);
    if (!path || !base::files::exists(*path) || base::files::isDirectory(*path))
        return std::nullopt;
    return path;
}

std::vector<std::pair<std::string, std::string>> QVCContainer::missingFiles() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> seen;
    for (const auto& reference : contentScripts_) {
        auto source = sourceOfReference(reference);
        auto path = cachedPathForScript(reference);
        // A reference without a source is skipped, not reported; if its file is not cached either,
        // contentWithParams() fails on reading it. The insert comes last, so two equal references
        // give one download.
        if (!source || !path || base::files::exists(*path) || !seen.insert(*path).second) continue;
        out.emplace_back(*source, *path);
    }
    return out;
}

base::Status QVCContainer::createBaseDirectory() const {
    // A missing folder path is an error even when no folder would have to be created.
    if (!baseDirectory_) return CRMError::errorWithCode(kNoFolderError);
    if (base::files::isDirectory(*baseDirectory_)) return {};
    if (!shouldCreateBaseDirectory()) return {};
    return base::files::createDirectories(*baseDirectory_);
}

void QVCContainer::downloadResources(StatusCompletion completion) const {
    auto files = missingFiles();
    if (files.empty()) {
        completion({});
        return;
    }
    // Finishes at the first failure or once every file is in place; later answers are ignored.
    struct Pending {
        std::size_t left = 0;
        bool finished = false;
        StatusCompletion completion;
    };
    // Shared by the download callbacks, so the state outlives this method and goes with the last
    // of them.
    auto pending = std::make_shared<Pending>();
    // The full count is set before the first download starts, so an early answer cannot reach zero
    // while files remain. Three files count 3, 2, 1, 0.
    pending->left = files.size();
    pending->completion = std::move(completion);
    for (const auto& [source, path] : files) {
        QVCSettingFiles::downloadFile(
            source, path, QVCSettingFiles::kMaxScriptBytes,
            [pending](const std::optional<std::string>& p) {
                if (pending->finished) return;
                if (!p) {
                    // Set before the completion is called, so it runs once even if another answer
                    // arrives during that call.
                    pending->finished = true;
                    pending->completion(CRMError::errorWithCode(kNoContentError));
                    return;
                }
                if (--pending->left == 0) {
                    pending->finished = true;
                    pending->completion({});
                }
            });
    }
}

base::Result<std::string> QVCContainer::contentWithParams(const base::Dictionary& params) const {
    // Without scripts the main text is returned as it stands and params go unused.
    if (contentScripts_.empty()) {
        if (!contentMain_) return CRMError::errorWithCode(kNoContentError);
        return *contentMain_;
    }
    std::vector<std::string> scripts;
    // Scripts are read from the cache in their listed order, so downloadResources() must have
    // finished first. One unreadable file fails the whole content.
    for (const auto& reference : contentScripts_) {
        auto path = cachedPathForScript(reference);
        if (!path) return CRMError::errorWithCode(kNoFolderError);
        auto source = base::readTextFile(*path, base::FileLock::None, base::FileLinks::Follow,
                                         QVCSettingFiles::kMaxScriptBytes);
        if (!source.ok()) return source.error();
        scripts.push_back(std::move(source.value()));
    }
    auto result = QVCScriptContext::evaluate(contentVars_, params, scripts, contentMain_);
    if (!result) return CRMError::errorWithCode(kNoContentError);
    return *result;
}

void QVCContainer::getContentWithParams(const base::Dictionary& params,
                                        ContentCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto finish = [completion](const std::optional<std::string>& content) {
        if (completion) completion(content);
    };
    if (base::Status folder = createBaseDirectory(); !folder.ok()) {
        finish(std::nullopt);
        return;
    }
    // Keeps the container alive until the downloads answer. It must already be owned by a
    // shared_ptr, as containers made by registered factories are.
    auto self = shared_from_this();
    downloadResources([self, params, finish](const base::Status& status) {
        if (!status.ok()) {
            finish(std::nullopt);
            return;
        }
        auto content = self->contentWithParams(params);
        finish(content.ok() ? std::optional(content.value()) : std::nullopt);
    });
}

void QVCAlertContainer::updateFromDictionary(const base::Value& value) {
    QVCContainer::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    cancelTitle_ = textOf(value.find("cancel_title"));
    okTitle_ = textOf(value.find("ok_title"));
}

void QVCRateContainer::updateFromDictionary(const base::Value& value) {
    QVCContainer::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    text_ = textOf(value.find("text"));
    requestTitle_ = textOf(value.find("appstore_title"));
    requestText_ = textOf(value.find("appstore_text"));
    requestYes_ = textOf(value.find("appstore_yes_title"));
    requestNo_ = textOf(value.find("appstore_no_title"));
    const base::Value* force = value.find("force_appstore");
    // Three states are kept: a missing or null key gives none, which differs from an explicit
    // false.
    forceToAppStore_ = force && !force->isNull() ? std::optional(force->boolValue()) : std::nullopt;
}
