/*
 * Keeps a login session with the CRM server and sends requests, tracked events and attribute
 * changes through one chain of tasks. chainWithContinuationBlock appends a caller's step, then
 * flushes attribute operations, then events, and re-arms the ping timer. Without a session, new
 * links wait on waitingSource_ while reauthorize signs up or logs in; authorizationFinished
 * releases them, or fails them and schedules a retry. processResponse updates the session and
 * settings before it ends a request's task, so the link that follows sees the new state.
 */
#include "crm/client/QVCRM.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "crm/client/QVCGetUserAttributesRequest.h"
#include "crm/client/QVCGetUserOffersRequest.h"
#include "crm/client/QVCLoginRequest.h"
#include "crm/client/QVCRequest.h"
#include "crm/client/QVCSignUpRequest.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCUpdateProfileRequest.h"
#include "crm/wire/CRMError.h"
#include "crm/wire/RXLog.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXResponse.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/ui/Application.h"
#include "qv/QVRunsCounter.h"

namespace {

using Link = QVCRM::Link;

Link done() {
    return Link::fromResult();
}

// A request's task as a link step: the response is kept by the client's own state.
Link asLink(const base::Task<std::shared_ptr<RXResponse>>& task) {
    return task.then([](const std::shared_ptr<RXResponse>&) {});
}

// What a step of a client that has gone does: passes the previous outcome on.
Link passOn(const Link& previous) {
    return previous;
}

// A chain step that holds the client weakly.
template <class F>
QVCRM::Continuation weakStep(QVCRM* client, F fn) {
    return base::bindWeakOr(client, passOn, std::move(fn));
}

// A faulted link, unlike passOn: an authorization that could not run must not look like a
// successful one.
Link noClient() {
    return Link::fromError(CRMError::errorWithCode(0));
}

double nowSeconds() {
    return base::Clock::current()->now().seconds();
}

}  // namespace

// ---- creation

std::shared_ptr<QVCRM> QVCRM::sharedInstance() {
    static base::SharedSlot<QVCRM> slot([] { return create(); });
    return slot.get();
}

std::shared_ptr<QVCRM> QVCRM::create() {
    auto client = std::make_shared<QVCRM>();
    // The saved state is read first, so that the install date from the runs counter, when there is
    // one, is the value that stands afterwards.
    client->unarchive();
    // The first launch, as the runs counter keeps it across reinstalls; SignUp carries it.
    if (const auto& first = QVRunsCounter::counter()->object().firstLaunchDate())
        client->installTime_ = first->seconds();
    client->backgroundObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kDidEnterBackgroundNotification,
        base::bindWeak(
            client, [](QVCRM& self, const base::Notification&) { self.onDidEnterBackground(); }));
    return client;
}

QVCRM::QVCRM() = default;
QVCRM::~QVCRM() = default;

std::shared_ptr<RXMessageDispatcher> QVCRM::dispatcher() const {
    return dispatcher_ ? dispatcher_ : RXMessageDispatcher::defaultDispatcher();
}

void QVCRM::onDidEnterBackground() {
    // The system may end a suspended application without further notice, so the state is saved on
    // the way to the background.
    archive();
}

// ---- the chain

void QVCRM::chainWithContinuationBlock(Continuation continuation) {
    // The chain, the queues and the authorization flags have no lock here; they rely on being used
    // from the main thread.
    BASE_DCHECK_MAIN_THREAD();
    if (sessionId_) {
        // A finished tail is replaced by a fresh successful link, so an old failure is not handed
        // to a caller that comes later. A tail still running is kept, and its outcome reaches the
        // new step.
        if (!chainTail_ || chainTail_->isCompleted()) chainTail_ = done();
    } else {
        // The first call without a session starts a new chain on a source that
        // authorizationFinished completes; later calls append behind it. The source must exist
        // before reauthorize() runs, because its presence makes reauthorize() start at once
        // instead of queuing a link that would wait for itself.
        if (!waitingSource_) {
            waitingSource_.emplace();
            chainTail_ = waitingSource_->task();
        }
        reauthorize();
    }
    // The step gets the previous outcome, failed or not, and decides what to do with it. Returning
    // nothing, or passing no step at all, gives a successful link: a failure is forgotten and the
    // flushes below still run. Returning the failed link makes them skip.
    Link tail = chainTail_->continueWith([continuation](const Link& previous) -> Link {
        auto next = continuation ? continuation(previous) : std::nullopt;
        return next ? *next : done();
    });
    // Attribute operations go out before events, and both steps read their queues when they run,
    // so items added while the chain was waiting are included.
    tail = tail.continueWith(base::bindWeakOr(this, passOn, [](QVCRM& self, const Link& previous) {
        if (previous.isFaulted()) return previous;
        auto next = self.updateUserAttributesTask();
        return next ? *next : done();
    }));
    tail = tail.continueWith(base::bindWeakOr(this, passOn, [](QVCRM& self, const Link& previous) {
        if (previous.isFaulted()) return previous;
        auto next = self.sendEventsTask();
        return next ? *next : done();
    }));
    // Runs after failures too, so the ping timer is armed again whenever a link ends, and the
    // outcome stays as it was for the next link.
    tail = tail.continueWith(base::bindWeakOr(this, passOn, [](QVCRM& self, const Link& previous) {
        self.resetPingTimer();
        return previous;
    }));
    chainTail_ = tail;
}

void QVCRM::updateProfileTask() {
    chainWithContinuationBlock(weakStep(this, [](QVCRM& self, const Link& previous) {
        // The user and platform are read when the link runs, not when it is appended, so changes
        // made while it waited are sent as well.
        if (previous.isFaulted()) return std::optional<Link>(previous);
        auto request = RXRequest::request<QVCUpdateProfileRequest>();
        request->user = self.user_;
        request->platform = self.platform_;
        return self.sessionRequest(request);
    }));
}

void QVCRM::getUserSettingsWithParams(const base::Dictionary& params,
                                      SettingsCompletion completion) {
    // A skipped or failed pass still tells its caller, which would otherwise wait for ever.
    auto skipped = [completion](const Link& previous) -> std::optional<Link> {
        // A pass can end without a failure and still send nothing, when the session was lost
        // before the step ran; the caller then gets 401.
        base::Error error =
            previous.isFaulted() ? previous.error() : CRMError::errorWithCode(401, base::Value());
        if (completion) base::RunLoop::main().post([completion, error] { completion(error); });
        // A lost session is reported to the caller but not to the chain: the link ends well and
        // the steps after it still run.
        return previous.isFaulted() ? std::optional<Link>(previous) : std::nullopt;
    };
    // The skipped handler also stands in for passOn here, so the completion is called even if the
    // client is gone when the link runs.
    chainWithContinuationBlock(base::bindWeakOr(
        this, skipped,
        [params, completion, skipped](QVCRM& self, const Link& previous) -> std::optional<Link> {
            std::optional<Link> task;
            if (!previous.isFaulted()) task = self.getUserSettingsTaskWithParams(params);
            if (!task) return skipped(previous);
            return task->continueWith([completion](const Link& outcome) {
                if (completion) {
                    std::optional<base::Error> error;
                    if (outcome.isFaulted()) error = outcome.error();
                    base::RunLoop::main().post([completion, error] { completion(error); });
                }
                // The outcome is passed on unchanged, so a failed settings request also holds back
                // the flushes of this link.
                return outcome;
            });
        }));
}

void QVCRM::getUserAttributesWithNames(std::vector<std::string> names) {
    chainWithContinuationBlock(
        weakStep(this, [names](QVCRM& self, const Link& previous) -> std::optional<Link> {
            if (previous.isFaulted()) return previous;
            return self.getUserAttributesTaskWithNames(names);
        }));
}

// ---- authorization

void QVCRM::authorizeWithDeviceId(const std::optional<std::string>& deviceId, bool* isSignUp) {
    BASE_DCHECK_MAIN_THREAD();
    if (isSignUp) *isSignUp = false;
    if (!deviceId) return;
    // A stored user login wins over the device: the call ends with isSignUp false and the account
    // is left alone.
    if (credentials_.loginMode == kQVCLoginModeUser && credentials_.login) return;
    // With nothing stored, "d1" is a sign-up; once "d1" is stored, the same call is a plain login;
    // a different id "d2" is a sign-up again.
    bool signUp = !credentials_.loginMode || credentials_.login != *deviceId;
    if (isSignUp) *isSignUp = signUp;
    if (isServed({kQVCLoginModeDevice, *deviceId, signUp, false})) return;
    setAuthorizeBlock(kQVCLoginModeDevice, *deviceId, signUp, false);
    reauthorize();
}

void QVCRM::authorizeWithUserId(const std::optional<std::string>& userId, bool* isSignUp,
                                bool* isUpgrade) {
    BASE_DCHECK_MAIN_THREAD();
    if (isSignUp) *isSignUp = false;
    if (isUpgrade) *isUpgrade = false;
    if (!userId) return;
    // Stored device "d1" and asked user "u1": upgrade and sign-up. Stored user "u1" and asked
    // "u1": neither. Stored user "u1" and asked "u2": sign-up without upgrade.
    bool upgrade = credentials_.loginMode == kQVCLoginModeDevice;
    bool signUp = upgrade || credentials_.login != *userId;
    // The flags are filled before the isServed test, so the caller gets its answer even when no
    // new authorization is started.
    if (isSignUp) *isSignUp = signUp;
    if (isUpgrade) *isUpgrade = upgrade;
    if (isServed({kQVCLoginModeUser, *userId, signUp, upgrade})) return;
    setAuthorizeBlock(kQVCLoginModeUser, *userId, signUp, upgrade);
    reauthorize();
}

bool QVCRM::isServed(const Authorization& asked) const {
    // The one running now is this very one: its session serves this one too (a launch's stored
    // login and the social service's authorization of the same account).
    if (reauthorizing_) return running_ == asked;
    // Logged in already with this login in this mode, and nothing else asked for since: the
    // social service may report the account after the stored login has ended.
    return !asked.signUp && sessionId_ && !authorizationPending_ &&
           credentials_.loginMode == asked.mode && credentials_.login == asked.login;
}

void QVCRM::setAuthorizeBlock(std::string mode, std::string login, bool signUp, bool upgrade) {
    // One asked for while another runs is started when that one ends: the running one's end
    // would otherwise drop it, and a user's sign-in during the device's sign-up would never
    // reach the server.
    if (reauthorizing_) authorizationQueued_ = true;
    authorizationPending_ = true;
    // The number tells a finished authorization whether it is still the latest. If number 5 is
    // running and number 6 is asked for, the end of 5 finds 6 in authorizeGeneration_ and leaves
    // the newer block in place. A failed one also keeps its block, which the retry then runs
    // again.
    const std::uint64_t generation = ++authorizeGeneration_;
    authorizeBlock_ =
        base::bindWeakOr(this, noClient, [mode, login, signUp, upgrade, generation](QVCRM& self) {
            // A user sign-in queued behind a device sign-up upgrades the account it made.
            const bool up = upgrade || (mode == kQVCLoginModeUser &&
                                        self.credentials_.loginMode == kQVCLoginModeDevice);
            // Filled in after reauthorizeRun has emptied it, so that isServed can recognise a
            // repeated request for the login now under way.
            self.running_ = Authorization{mode, login, signUp || up, up};
            return self.authorizeLink(mode, login, signUp || up, up)
                .continueWith(
                    base::bindWeakOr(&self, passOn, [generation](QVCRM& me, const Link& outcome) {
                        // Only this authorization is done: a newer one stays pending.
                        if (!outcome.isFaulted() && me.authorizeGeneration_ == generation) {
                            me.authorizeBlock_ = nullptr;
                            me.authorizationPending_ = false;
                        }
                        return outcome;
                    }));
        });
}

Link QVCRM::authorizeLink(const std::string& mode, const std::string& login, bool signUp,
                          bool upgrade) {
    return signUp ? signUpTaskWithMode(mode, login, upgrade) : loginTaskWithMode(mode, login);
}

void QVCRM::reauthorize() {
    // With a live session the authorization takes its place in the chain, so requests already
    // appended finish under the old session before it is dropped. With links waiting or no session
    // it must start directly, since those links wait for its outcome.
    if (!waitingSource_ && sessionId_) {
        chainWithContinuationBlock(
            weakStep(this, [](QVCRM& self, const Link& previous) -> std::optional<Link> {
                // Another authorization may have started between appending this link and running
                // it; two at once would overwrite each other's session.
                if (self.reauthorizing_) return previous;
                return self.reauthorizeRun();
            }));
        return;
    }
    // The returned link can be dropped: the waiting links learn the outcome through
    // waitingSource_.
    if (!reauthorizing_) (void)reauthorizeRun();
}

std::optional<Link> QVCRM::reauthorizeRun() {
    // Raised before the task is created, so that a request made while it is being built is treated
    // as one arriving during a run.
    reauthorizing_ = true;
    running_.reset();
    auto task = reauthorizeTask();
    // With neither a requested authorization nor a stored login there is nothing to run. The flag
    // goes down again so that a later authorize call can start, and waiting links go on waiting
    // for it.
    if (!task) {
        reauthorizing_ = false;
        return std::nullopt;
    }
    return task->continueWith(base::bindWeakOr(this, passOn, [](QVCRM& self, const Link& outcome) {
        self.authorizationFinished(outcome);
        return outcome;
    }));
}

std::optional<Link> QVCRM::reauthorizeTask() {
    if (credentials_.customerId) {
        credentials_.customerId.reset();
        unsavedPieces_ |= kCredentialsPiece;  // written with the next save
    }
    // From here until a reply brings a new id, new chain links wait instead of sending with the
    // old session.
    sessionId_.reset();
    // A block set by setAuthorizeBlock has priority; the stored login is used once that block has
    // succeeded and been cleared, or at a launch that asked for none.
    if (!authorizeBlock_ && credentials_.loginMode && credentials_.login) {
        // Logs in again with whatever the credentials hold when it runs.
        authorizeBlock_ = base::bindWeakOr(this, noClient, [](QVCRM& self) {
            if (!self.credentials_.loginMode || !self.credentials_.login) return noClient();
            self.running_ = Authorization{*self.credentials_.loginMode, *self.credentials_.login};
            return self.loginTaskWithMode(*self.credentials_.loginMode, *self.credentials_.login);
        });
    }
    if (!authorizeBlock_) return std::nullopt;
    // Called through a copy, because the member may be cleared or replaced during the call, which
    // would destroy the function being executed.
    auto block = authorizeBlock_;
    return block();
}

void QVCRM::authorizationFinished(const Link& outcome) {
    reauthorizing_ = false;
    running_.reset();
    // The queued mark is cleared before the next run starts, so an authorization asked for during
    // that run can set it again.
    if (std::exchange(authorizationQueued_, false)) {
        // An authorization asked for while this one ran goes next; the waiting links wait on.
        (void)reauthorizeRun();
        if (reauthorizing_) return;
    }
    if (sessionId_) {
        // A session ends the series of retries: the next failure starts from the shortest delay.
        retryDelay_ = kFirstRetryDelay;
        retryTimer_.reset();
        if (waitingSource_) {
            // Moved out and cleared before it is completed: a link run by the completion may
            // append another one, which must find the session and the chain, not a source that is
            // already used up.
            auto source = std::move(*waitingSource_);
            waitingSource_.reset();
            // Unread saved items count as well as loaded ones; otherwise what an earlier launch
            // left behind would wait for the next call.
            source.trySetResult();
        } else if (!events_.empty() || !operations_.empty() || !unreadEventSeqs_.empty() ||
                   !unreadOperationSeqs_.empty()) {
            chainWithContinuationBlock({});  // what queued up meanwhile goes out
        }
        return;
    }
    // The links that waited for this authorization learn that it failed; their items stay
    // queued, and the authorization is tried again later. Left waiting, they (and a settings
    // completion among them) would wait for ever unless some later call appended a link.
    if (waitingSource_) {
        auto source = std::move(*waitingSource_);
        waitingSource_.reset();
        source.trySetError(outcome.isFaulted() ? outcome.error()
                                               : CRMError::errorWithCode(kNoSessionErrorCode));
    }
    scheduleRetry();
}

void QVCRM::scheduleRetry() {
    double delay = retryDelay_;
    // The wait doubles after each failure up to the limit: a first delay of d gives d, 2d, 4d and
    // so on, capped at kLongestRetryDelay.
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetryDelay);
    retryTimer_ = base::Timer::scheduled(delay, false, base::bindWeak(this, [](QVCRM& self) {
                                             // By the time the timer fires, another call may have
                                             // signed in or begun to; a second authorization would
                                             // then drop a good session.
                                             if (!self.sessionId_ && !self.reauthorizing_)
                                                 self.reauthorize();
                                         }));
}

// ---- requests

std::optional<Link> QVCRM::sessionRequest(const std::shared_ptr<QVCRequest>& request) {
    // No session means nothing is sent and no link is returned. Callers must handle that case, and
    // their queued items stay where they are.
    if (!sessionId_) return std::nullopt;
    return asLink(requestTask(request));
}

Link QVCRM::signUpTaskWithMode(const std::string& mode, const std::string& login, bool upgrade) {
    auto request = RXRequest::request<QVCSignUpRequest>();
    // The fields are read when the authorization runs, so a sign-up that waited or is retried
    // carries the current user and platform.
    request->login = login;
    request->loginMode = mode;
    request->shouldUpgrade = upgrade;
    request->appId = appId_;
    request->user = user_;
    request->platform = platform_;
    request->installTime = installTime_;
    auto task = request->task();
    queueRequest(request);
    return asLink(task);
}

Link QVCRM::loginTaskWithMode(const std::string& mode, const std::string& login) {
    auto request = RXRequest::request<QVCLoginRequest>();
    request->login = login;
    request->loginMode = mode;
    request->appId = appId_;
    request->platform = platform_;
    auto task = request->task();
    queueRequest(request);
    return asLink(task);
}

std::optional<Link> QVCRM::getUserSettingsTaskWithParams(const base::Dictionary& params) {
    auto request = RXRequest::request<QVCGetUserOffersRequest>();
    for (const auto& [key, value] : params) {
        // Parameters that are not text are left out of the request.
        if (const std::string* text = value.getString()) request->params.push_back({key, *text});
    }
    return sessionRequest(request);
}

std::optional<Link> QVCRM::getUserAttributesTaskWithNames(const std::vector<std::string>& names) {
    auto request = RXRequest::request<QVCGetUserAttributesRequest>();
    request->names = names;
    return sessionRequest(request);
}

std::optional<Link> QVCRM::pingTask() {
    return sessionRequest(RXRequest::request<QVCPingRequest>());
}

base::Task<std::shared_ptr<RXResponse>> QVCRM::requestTask(
    const std::shared_ptr<QVCRequest>& request) {
    // The id is put on the request when it is created; a session change before the dispatcher
    // sends it does not alter the request.
    if (sessionId_) request->setSessionId(*sessionId_);
    auto task = request->task();
    queueRequest(request);
    return task;
}

void QVCRM::queueRequest(const std::shared_ptr<RXRequest>& request) {
    if (!request) return;
    // The dispatcher is looked up and the callback set on the main thread, just before queuing.
    // The client is held weakly, so a request whose client is gone by then is not queued.
    auto queue = base::bindWeak(this, [request](QVCRM& self) {
        request->setCallback(&QVCRM::processResponse, base::sharedFrom(&self));
        self.dispatcher()->queueMessage(request);
    });
    base::postToMain(queue);
}

bool QVCRM::storeSession(const std::shared_ptr<RXResponse>& response) {
    auto session = response->sessionId();
    if (!session || session->empty()) return false;
    // The login is taken from the request that was answered, and not before the reply, so a failed
    // sign-up leaves the stored login untouched. The cast of the reply relies on a sign-up request
    // being answered by a QVCSignUpResponse. A login reply sets no customer id.
    if (auto signUp = std::dynamic_pointer_cast<QVCSignUpRequest>(response->request())) {
        credentials_.loginMode = signUp->loginMode;
        credentials_.login = signUp->login;
        credentials_.customerId =
            std::static_pointer_cast<QVCSignUpResponse>(response)->customerId();
    } else if (auto login = std::dynamic_pointer_cast<QVCLoginRequest>(response->request())) {
        credentials_.loginMode = login->loginMode;
        credentials_.login = login->login;
    }
    sessionId_ = *session;
    scheduleArchive(kCredentialsPiece);
    return true;
}

void QVCRM::processResponse(const std::shared_ptr<RXResponse>& response) {
    if (!response) return;
    auto request = std::dynamic_pointer_cast<QVCRequest>(response->request());
    std::optional<base::Error> error;
    bool authorizing = std::dynamic_pointer_cast<QVCSignUpResponse>(response) ||
                       std::dynamic_pointer_cast<QVCLoginResponse>(response);
    if (response->status() == 200 && authorizing && !storeSession(response)) {
        // A reply without a session id authorizes nothing: taking its empty id as a session
        // would send every later request with no session, each failing while this counts
        // as signed in.
        RX_LOG("[{}] [cid: {}] reply without session id", response->actionName().value_or("?"),
               response->correlationId());
        error = CRMError::errorWithCode(kNoSessionErrorCode);
    } else if (response->status() == 200) {
        if (auto offers = std::dynamic_pointer_cast<QVCGetUserOffersResponse>(response)) {
            Settings received;
            for (const auto& setting : offers->settings().value_or(std::vector<QVCSettingPtr>{})) {
                // The received set replaces the old one entirely: a setting missing from the reply
                // is gone, one without an id is skipped, and of two with the same id the later one
                // stays.
                if (!setting->settingId().empty()) received[setting->settingId()] = setting;
            }
            setSettings(std::move(received));
        }
    } else {
        auto sid = request ? request->sessionId() : std::nullopt;
        // The session id itself never reaches a log line.
        RX_LOG("[{}] [cid: {} sid: {}] error: {} ({})", response->actionName().value_or("(null)"),
               response->correlationId(), CRMError::sessionTag(sid.value_or("")),
               response->status(), response->errorString().value_or("(null)"));
        // A refused session is forgotten at once, so the next chained call authorizes again
        // instead of repeating the refused id.
        if (response->status() == 401) sessionId_.reset();
        base::Dictionary info;
        info["class"] = response->className();
        if (auto text = response->statusString()) info[base::kLocalizedDescriptionKey] = *text;
        error = CRMError::errorWithCode(response->status(), base::Value(std::move(info)));
    }
    if (!request) return;
    // The task is ended from the main loop, after the session or settings are stored:
    // authorizationFinished tests sessionId_ to decide whether the sign-in worked.
    base::RunLoop::main().post([request, response, error] {
        if (error) {
            request->failTask(*error);
        } else {
            request->completeTask(response);
        }
    });
}

void QVCRM::setSettings(std::optional<Settings> settings) {
    settings_ = std::move(settings);
    scheduleArchive(kSettingsPiece);
}

// ---- queues

void QVCRM::boundQueues() {
    // While no server answers, the queues (and their saved files) would grow with every event
    // for ever: the oldest go. Items in flight are removed by identity when their request
    // ends, so dropping is safe.
    // The saved items not read yet are the oldest: they go first, by id.
    auto bound = [](auto& unread, auto& queue, std::size_t most) -> std::size_t {
        if (unread.size() + queue.size() <= most) return 0;
        // With a limit of 10, 2 unread and 11 loaded items make 13, so 3 are dropped: both unread
        // ones and the oldest loaded one.
        const std::size_t drop = unread.size() + queue.size() - most;
        const std::size_t fromUnread = std::min(drop, unread.size());
        unread.erase(unread.begin(), unread.begin() + std::ptrdiff_t(fromUnread));
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(drop - fromUnread));
        return drop;
    };
    if (auto drop = bound(unreadEventSeqs_, events_, kMaxQueuedEvents)) {
        unsavedPieces_ |= kEventsPiece;
        BASE_LOG(base::log::Level::Warning, kCRMLogContext,
                 "CRM event queue full: dropped the oldest {} events", drop);
    }
    if (auto drop = bound(unreadOperationSeqs_, operations_, kMaxQueuedOperations)) {
        unsavedPieces_ |= kOperationsPiece;
        BASE_LOG(base::log::Level::Warning, kCRMLogContext,
                 "CRM operation queue full: dropped the oldest {} operations", drop);
    }
}

void QVCRM::trackEvent(std::uint64_t eventId, const std::optional<std::string>& settingId,
                       const base::Dictionary& params, const std::optional<std::string>& token) {
    auto event = RXRequest::request<QVCTrackEventRequest>();
    event->setEventId(eventId);
    event->setSettingId(settingId);
    event->setToken(token);
    // The time of the event in whole seconds, 12.9 becoming 12. It is fixed here, so an event sent
    // much later still tells when it happened.
    event->setTimestamp(std::floor(nowSeconds()));
    std::vector<QVCTrackParam> list;
    for (const auto& [name, value] : params) list.push_back({name, value});
    event->setParams(std::move(list));
    // The event is queued and its save scheduled before the chain is touched, so it survives a
    // failed or delayed link. The link itself does nothing but pass the outcome on; the flush
    // behind it does the sending.
    events_.push_back({nextEventSeq_++, event});
    boundQueues();
    scheduleArchive(kEventsPiece);
    chainWithContinuationBlock([](const Link& previous) { return previous; });
}

void QVCRM::trackEvent(std::uint64_t eventId, const std::optional<std::string>& settingId,
                       const std::string& name, base::Value value) {
    base::Dictionary params;
    params[name] = std::move(value);
    trackEvent(eventId, settingId, params);
}

void QVCRM::performUserAttributeOperations(std::vector<QVCUserAttributeOperation> operations,
                                           std::function<void()> completion) {
    for (auto& operation : operations)
        operations_.push_back({nextOperationSeq_++, std::move(operation)});
    boundQueues();
    // The loop moved the elements' contents out, but the vector keeps its size, so this still
    // tells whether anything was added.
    if (!operations.empty()) scheduleArchive(kOperationsPiece);
    performUserAttributeOperationWithCompletion(std::move(completion));
}

void QVCRM::performUserAttributeOperationWithCompletion(std::function<void()> completion) {
    // Stored before the link is appended, so that the pass started here already counts it. If that
    // pass fails, the completion stays and is called by a later one that succeeds.
    if (completion) operationsCallbacks_.push_back(std::move(completion));
    chainWithContinuationBlock(
        weakStep(this, [](QVCRM& self, const Link& previous) -> std::optional<Link> {
            if (previous.isFaulted()) return previous;
            return self.updateUserAttributesTask();
        }));
}

std::vector<std::shared_ptr<QVCTrackEventRequest>> QVCRM::events() {
    readSavedQueues();
    std::vector<std::shared_ptr<QVCTrackEventRequest>> out;
    out.reserve(events_.size());
    for (const auto& queued : events_) out.push_back(queued.event);
    return out;
}

std::vector<QVCUserAttributeOperation> QVCRM::operations() {
    readSavedQueues();
    std::vector<QVCUserAttributeOperation> out;
    for (const auto& queued : operations_) out.push_back(queued.operation);
    return out;
}

std::optional<Link> QVCRM::updateUserAttributesTask() {
    readSavedQueues();
    std::vector<QueuedOperation> snapshot = operations_;
    // Counts the completions this pass answers for. If 2 are stored now and a third is added while
    // the request is in flight, finish calls the first 2 and leaves the third for the pass that
    // carries its operations.
    std::size_t callbackCount = operationsCallbacks_.size();
    auto finish = base::bindWeak(this, [callbackCount](QVCRM& self) {
        std::size_t n = std::min(callbackCount, self.operationsCallbacks_.size());
        if (n == 0) return;
        std::vector<std::function<void()>> calls(self.operationsCallbacks_.begin(),
                                                 self.operationsCallbacks_.begin() + long(n));
        self.operationsCallbacks_.erase(self.operationsCallbacks_.begin(),
                                        self.operationsCallbacks_.begin() + long(n));
        base::RunLoop::main().post([calls] {
            for (const auto& call : calls) call();
        });
    });
    // With nothing to send, the completions are due already; without this they would wait for some
    // later operation.
    if (snapshot.empty()) {
        finish();
        return std::nullopt;
    }
    auto request = RXRequest::request<QVCUpdateProfileRequest>();
    std::set<std::uint64_t> sent;
    for (const auto& queued : snapshot) {
        request->operations.push_back(queued.operation);
        sent.insert(queued.seq);
    }
    auto task = sessionRequest(request);
    // The session is gone: operations and completions both stay for the pass after the next
    // sign-in.
    if (!task) return std::nullopt;
    return task->then(base::bindWeak(this, [sent, finish](QVCRM& self) {
        // Removal goes by sequence number, not position, since the queue may have grown at the
        // back or been trimmed at the front while the request was in flight.
        std::erase_if(self.operations_,
                      [&](const QueuedOperation& q) { return sent.count(q.seq) > 0; });
        self.scheduleArchive(kOperationsPiece);
        finish();
    }));
}

std::optional<Link> QVCRM::sendEventsTask() {
    // One pass at a time: events stay queued until their reply, so a second pass would send the
    // same ones again.
    if (sending_) return std::nullopt;
    readSavedQueues();
    if (events_.empty()) return std::nullopt;
    sending_ = true;
    auto snapshot = events();
    auto stopped = std::make_shared<bool>(false);
    Link step = done();
    // Groups go one after another in queue order. If kEventsPerRequest were 10, 21 events would go
    // as 10, 10 and 1, the last as a plain event request. A failed group stops the ones behind it,
    // and they remain queued.
    for (std::size_t at = 0; at < snapshot.size(); at += kEventsPerRequest) {
        std::vector<std::shared_ptr<QVCTrackEventRequest>> group(
            snapshot.begin() + long(at),
            snapshot.begin() + long(std::min(snapshot.size(), at + kEventsPerRequest)));
        // Without a session this group and the later ones stay queued for another pass.
        auto stop = [stopped] {
            *stopped = true;
            return done();
        };
        step = step.then(base::bindWeakOr(this, stop, [group, stopped, stop](QVCRM& self) {
            // Once set, the stop mark holds for the rest of the pass, even if a session appears in
            // between, so later events do not overtake the group that was skipped.
            if (!self.sessionId_ || *stopped) return stop();
            std::optional<Link> sent;
            if (group.size() == 1) {
                sent = self.sessionRequest(group.front());
            } else {
                auto bulk = RXRequest::request<QVCTrackEventsBulkRequest>();
                bulk->setEvents(group);
                bulk->setTimestamp(std::floor(nowSeconds()));
                sent = self.sessionRequest(bulk);
            }
            // The session was tested above in the same step, so sent holds a link. Events are
            // matched by pointer and removed group by group, so a failure later in the pass does
            // not send this group again.
            return sent->then(base::bindWeak(&self, [group](QVCRM& me) {
                std::erase_if(me.events_, [&](const QueuedEvent& e) {
                    return std::find(group.begin(), group.end(), e.event) != group.end();
                });
                me.scheduleArchive(kEventsPiece);
            }));
        }));
    }
    // Has to run after a failure too: were sending_ left set, later passes would return at the top
    // and no event would go out again.
    return step.continueWith(base::bindWeakOr(this, passOn, [](QVCRM& self, const Link& outcome) {
        self.sending_ = false;
        return outcome;
    }));
}

// ---- ping

void QVCRM::resetPingTimer() {
    // The new timer replaces the one before, so the interval counts from the end of the latest
    // link and a ping goes out after a quiet period.
    pingTimer_ = base::Timer::scheduled(
        kPingInterval, false,
        base::bindWeak(this, [](QVCRM& self, base::Timer&) { self.sendPing(); }));
}

void QVCRM::sendPing() {
    chainWithContinuationBlock(
        weakStep(this, [](QVCRM& self, const Link& previous) -> std::optional<Link> {
            // A failure before the ping is dropped, so that this link still flushes the queues.
            if (previous.isFaulted()) return std::nullopt;
            // The ping is an ordinary link: it waits its turn, signs in first when there is no
            // session, and its end arms the timer for the next one.
            return self.pingTask();
        }));
}
