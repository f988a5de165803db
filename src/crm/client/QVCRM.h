#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCCredentials.h"
#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCRMQueueFile.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCUser.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Task.h"
#include "platform/base/Value.h"

class QVCRequest;
class QVCTrackEventRequest;
class RXMessageDispatcher;
class RXRequest;
class RXResponse;

// The CRM client: the session and credentials, the user and platform records, the settings and
// the two queues of tracked events and attribute operations. Every exchange with the server is
// one link of a serial chain: a link starts when the one before it has finished, and ends by
// flushing the attribute operations, sending the queued events (in groups of at most 4) and
// re-arming the 60-second ping. Without a session new links wait on one waiting point until a
// (re)authorization gives one; a failed authorization fails the waiting links and is retried
// with a growing delay. The state is saved under Library/"qvcrm" whenever it changes (on the
// next loop turn, atomically) and when the application goes to the background. Main thread only.
class QVCRM : public std::enable_shared_from_this<QVCRM> {
  public:
    using Link = base::Task<void>;
    using Continuation = std::function<std::optional<Link>(const Link& previous)>;
    using Settings = std::map<std::string, QVCSettingPtr>;
    using SettingsCompletion = std::function<void(const std::optional<base::Error>& error)>;

    static constexpr double kPingInterval = 60.0;
    static constexpr std::size_t kEventsPerRequest = 4;
    // The most each saved queue keeps while the server cannot be reached: the oldest go first.
    static constexpr std::size_t kMaxQueuedEvents = 500;
    static constexpr std::size_t kMaxQueuedOperations = 500;
    static constexpr double kFirstRetryDelay = 5.0;
    static constexpr double kLongestRetryDelay = 300.0;
    // The error code of a sign-up or login reply that brings no session id.
    static constexpr std::int64_t kNoSessionErrorCode = -1;

    // The shared client, made (and its saved state read) on first use.
    static std::shared_ptr<QVCRM> sharedInstance();
    // A client of its own with its saved state read; for tests and the shared instance.
    static std::shared_ptr<QVCRM> create();
    QVCRM();
    ~QVCRM();

    // ---- identity
    const std::optional<std::string>& sessionId() const { return sessionId_; }
    void setSessionId(std::optional<std::string> sessionId) { sessionId_ = std::move(sessionId); }
    const QVCCredentials& credentials() const { return credentials_; }
    const std::optional<std::string>& appId() const { return appId_; }
    void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }
    const std::optional<double>& installTime() const { return installTime_; }
    void setInstallTime(std::optional<double> seconds) { installTime_ = seconds; }
    QVCUser& user() { return user_; }
    QVCPlatform& platform() { return platform_; }
    void userOrPlatformChanged() { scheduleArchive(kUserPiece | kPlatformPiece); }

    // Device authorization (mode "device"): a sign-up when nothing or another login is stored,
    // else a login; nothing when a user login is stored. `isSignUp` tells which. Neither
    // operation starts anything when this login is running or already has the session.
    void authorizeWithDeviceId(const std::optional<std::string>& deviceId, bool* isSignUp);
    // User authorization (mode "user"): a sign-up when upgrading a device account or for
    // another user, else a login.
    void authorizeWithUserId(const std::optional<std::string>& userId, bool* isSignUp,
                             bool* isUpgrade);
    void reauthorize();

    // ---- the chain
    void chainWithContinuationBlock(Continuation continuation);
    void updateProfileTask();
    // Requests the settings; the completion (when given) hears success or the error.
    void getUserSettingsWithParams(const base::Dictionary& params,
                                   SettingsCompletion completion = {});
    void getUserAttributesWithNames(std::vector<std::string> names);

    // ---- queues
    void trackEvent(std::uint64_t eventId, const std::optional<std::string>& settingId,
                    const base::Dictionary& params,
                    const std::optional<std::string>& token = std::nullopt);
    void trackEvent(std::uint64_t eventId, const std::optional<std::string>& settingId,
                    const std::string& name, base::Value value);
    void performUserAttributeOperations(std::vector<QVCUserAttributeOperation> operations,
                                        std::function<void()> completion = {});
    // The queues, their saved items read first.
    std::vector<std::shared_ptr<QVCTrackEventRequest>> events();
    std::vector<QVCUserAttributeOperation> operations();
    // Reads the saved items that the queues have not read yet (they are read when first needed:
    // to send, to show, to write a queue whole); they go before the items added since.
    void readSavedQueues();
    const std::optional<Settings>& settings() const { return settings_; }
    void setSettings(std::optional<Settings> settings);

    // ---- requests (nothing without a session, except sign-up and login)
    Link signUpTaskWithMode(const std::string& mode, const std::string& login, bool upgrade);
    Link loginTaskWithMode(const std::string& mode, const std::string& login);
    std::optional<Link> getUserSettingsTaskWithParams(const base::Dictionary& params);
    std::optional<Link> getUserAttributesTaskWithNames(const std::vector<std::string>& names);
    std::optional<Link> updateUserAttributesTask();
    std::optional<Link> sendEventsTask();
    std::optional<Link> pingTask();
    void resetPingTimer();
    void sendPing();

    // Stamps the session id when there is one, queues the request and gives its task.
    base::Task<std::shared_ptr<RXResponse>> requestTask(const std::shared_ptr<QVCRequest>& request);
    // On the main thread: the callback becomes processResponse, and the request goes to the
    // dispatcher.
    void queueRequest(const std::shared_ptr<RXRequest>& request);
    // Status 200 stores what the reply brings and completes the request's task; any other
    // status fails it with a CRM error whose code is the status (401 also forgets the session).
    // Completion is posted to the main loop after the state is updated.
    void processResponse(const std::shared_ptr<RXResponse>& response);

    // The shared dispatcher unless one was set (tests point it at a loopback peer).
    std::shared_ptr<RXMessageDispatcher> dispatcher() const;
    void setDispatcher(std::shared_ptr<RXMessageDispatcher> dispatcher) {
        dispatcher_ = std::move(dispatcher);
    }

    // ---- saved state: Library/qvcrm/qvcrm-<piece>.bin
    static std::optional<std::string> rootDirectory();
    static std::optional<std::string> filePathForData(const std::string& piece);
    // Writes every piece (a piece the file already holds is left as it is).
    void archive();
    void unarchive();
    bool isReauthorizing() const { return reauthorizing_; }
    bool isSendingEvents() const { return sending_; }
    bool hasPingTimer() const { return static_cast<bool>(pingTimer_); }

  private:
    // The pieces of the saved state. A save scheduled by a change writes the pieces changed
    // since the last save, and those that were missing or unreadable when loaded.
    enum SavedPiece : unsigned {
        kCredentialsPiece = 1u << 0,
        kOperationsPiece = 1u << 1,
        kEventsPiece = 1u << 2,
        kUserPiece = 1u << 3,
        kPlatformPiece = 1u << 4,
        kSettingsPiece = 1u << 5,
        kAllPieces = (1u << 6) - 1,
    };
    // Queued items carry the id their saved queue knows them by.
    struct QueuedOperation {
        std::uint64_t seq = 0;
        QVCUserAttributeOperation operation;
    };
    struct QueuedEvent {
        std::uint64_t seq = 0;
        std::shared_ptr<QVCTrackEventRequest> event;
    };
    // What one sign-up or login asks of the server.
    struct Authorization {
        std::string mode;
        std::string login;
        bool signUp = false;
        bool upgrade = false;
        bool operator==(const Authorization&) const = default;
    };

    std::optional<Link> sessionRequest(const std::shared_ptr<QVCRequest>& request);
    // Drops the oldest items beyond the queues' limits, with a log line.
    void boundQueues();
    Link authorizeLink(const std::string& mode, const std::string& login, bool signUp,
                       bool upgrade);
    void setAuthorizeBlock(std::string mode, std::string login, bool signUp, bool upgrade);
    // True when the authorization running now is this very one, or the session is already
    // this one's.
    bool isServed(const Authorization& asked) const;
    std::optional<Link> reauthorizeTask();
    std::optional<Link> reauthorizeRun();
    void authorizationFinished(const Link& outcome);
    void scheduleRetry();
    bool storeSession(const std::shared_ptr<RXResponse>& response);
    void performUserAttributeOperationWithCompletion(std::function<void()> completion);
    void scheduleArchive(unsigned pieces);
    void archivePieces(unsigned pieces);
    void readSavedOperations(const std::optional<std::string>& root);
    void readSavedEvents(const std::optional<std::string>& root);
    // Pieces whose write failed (a full disk) are written again this long after, while the
    // client lives, unless a save writes them first.
    static constexpr double kArchiveRetrySeconds = 5;
    void onDidEnterBackground();

    std::optional<std::string> sessionId_;
    std::optional<std::string> appId_;
    std::optional<double> installTime_;
    QVCCredentials credentials_;
    QVCUser user_;
    QVCPlatform platform_;
    std::optional<Settings> settings_;
    std::vector<QueuedEvent> events_;
    std::uint64_t nextEventSeq_ = 1;
    std::vector<QueuedOperation> operations_;
    std::uint64_t nextOperationSeq_ = 1;
    // The saved items not read yet, by id in order: they come before events_ and operations_.
    std::vector<std::uint64_t> unreadEventSeqs_;
    std::vector<std::uint64_t> unreadOperationSeqs_;
    QVCRMQueueFile eventsFile_{"events", "events"};
    QVCRMQueueFile operationsFile_{"actions", "operations"};
    std::vector<std::function<void()>> operationsCallbacks_;

    std::optional<Link> chainTail_;
    std::optional<base::TaskCompletionSource<void>> waitingSource_;
    std::function<Link()> authorizeBlock_;
    bool reauthorizing_ = false;
    std::optional<Authorization> running_;
    // An explicit authorization asked for while another ran; each one's number, so that the
    // end of an older one leaves a newer one pending.
    bool authorizationQueued_ = false;
    // An explicit authorization is set and has not succeeded yet.
    bool authorizationPending_ = false;
    std::uint64_t authorizeGeneration_ = 0;
    bool sending_ = false;
    double retryDelay_ = kFirstRetryDelay;
    bool archiveScheduled_ = false;
    bool archiveRetryScheduled_ = false;
    unsigned unsavedPieces_ = 0;
    std::shared_ptr<RXMessageDispatcher> dispatcher_;

    base::Subscription pingTimer_;
    base::Subscription retryTimer_;
    base::Subscription backgroundObserver_;
};
