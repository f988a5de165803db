/*
 * Builds a password reminder and posts it to the relay, turning an asynchronous HTTP reply into a
 * plain bool. sendPassword composes body and subject from the strings table and hands them to
 * sendMessage, which packs the form fields, has the request sent from the main thread and waits
 * for the answer. Both sides meet in a shared Outcome: the reply handler fills it under its mutex,
 * and the waiter reads it there.
 */
#include "qv/QVPasswordMailer.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "qv/QVBase64.h"
#include "qv/QVLocalization.h"
#include "qv/QVMailRelay.h"

namespace {

constexpr double kTimeoutSeconds = 60;

std::string englishText(const std::string& key) {
    auto main = base::Bundle::main();
    // Opening the folder of the English table as a bundle of its own makes the lookup independent
    // of the current language.
    auto path = main->pathForResource(QVPasswordMailer::kTable, "strings", "", "en");
    if (!path) return {};
    auto folder = base::Bundle::atPath(base::files::deletingLastPathComponent(*path));
    std::string text = folder->localizedStringForKey(key, " ", QVPasswordMailer::kTable);
    return text == " " ? std::string() : text;
}

std::string currentText(const std::string& key) {
    // A single space as the fallback tells a missing text from one that equals its key.
    std::string text = QVLocalization::localizedStringForKey(*base::Bundle::main(), key, " ",
                                                             QVPasswordMailer::kTable);
    return text == " " ? std::string() : text;
}

// What a waiting caller and the main loop share.
struct Outcome {
    // Guards both flags; changed is notified once done is set.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool accepted = false;
};

void postMail(const net::HttpRequest& request, const std::shared_ptr<Outcome>& outcome) {
    // The handler owns a share of the outcome, so a reply that comes after the waiter gave up
    // still writes to live memory.
    net::HttpClient::shared()->send(request, [outcome](const net::HttpResponse& response,
                                                       const std::optional<base::Error>& error) {
        std::lock_guard lock(outcome->mutex);
        outcome->accepted = !error && response.body == "ok";
        outcome->done = true;
        outcome->changed.notify_all();
    });
}

}  // namespace

std::string QVPasswordMailer::subjectForProduct(const std::string& product) {
    return base::text::format(currentText("ProfilePasswordMailSubject"), product);
}

std::string QVPasswordMailer::messageForUserWithName(const std::string& name,
                                                     const std::string& password,
                                                     const std::string& /*email*/,
                                                     const std::string& product) {
    auto fill = [&](const std::string& format) {
        return base::text::format(format, product, product, name, product, password);
    };
    std::string english = englishText("PasswordMailer_Body");
    std::string local = currentText("PasswordMailer_Body");
    std::string body = fill(english);
    // A missing or identical translation would only add blank lines or repeat the English text.
    if (local.empty() || local == english) return body;
    return body + "\n\n" + fill(local);
}

bool QVPasswordMailer::sendPassword(const std::string& password, const std::string& username,
                                    const std::string& toEmail, const std::string& product) {
    return sendMessage(messageForUserWithName(username, password, toEmail, product),
                       subjectForProduct(product), toEmail);
}

bool QVPasswordMailer::sendMessage(const std::string& message, const std::string& subject,
                                   const std::string& toEmail) {
    auto password = qvmailrelay::password();
    if (!password) return false;
    qvmailrelay::Fields fields{{"version", "2"},
                               {"password", *password},
                               {"email", toEmail},
                               {"subject", subject},
                               {"message", QVBase64::base64EncodingWithLineLength(message, 0)}};
    auto request = qvmailrelay::request(kScriptPath, fields, kTimeoutSeconds);
    if (!request) return false;
    auto outcome = std::make_shared<Outcome>();
    if (base::isMainThread()) {
        postMail(*request, outcome);
        // A condition wait here would stop the main loop, so the loop keeps running and the flag
        // is polled under the mutex.
        base::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(outcome->mutex);
                return outcome->done;
            },
            kTimeoutSeconds + 5);
    } else {
        // The request is copied into the task, which may run after this call has timed out and
        // returned.
        base::postToMain([request = *request, outcome] { postMail(request, outcome); });
        std::unique_lock lock(outcome->mutex);
        // Waiting 65 seconds against the request's 60 leaves room for the client's own time-out to
        // be reported first. The predicate covers spurious wake-ups and a reply that came before
        // the wait began.
        outcome->changed.wait_for(lock, std::chrono::duration<double>(kTimeoutSeconds + 5),
                                  [&] { return outcome->done; });
    }
    // The worker branch released its lock at the end of its scope, so this mutex, which is not
    // recursive, can be taken again.
    std::lock_guard lock(outcome->mutex);
    // With done still false the wait ran out: the result is then false although the relay may yet
    // handle the mail.
    return outcome->done && outcome->accepted;
}
