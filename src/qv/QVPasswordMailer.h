#pragma once

#include <string>

// Password reminders mailed through the relay's plain script ("/mailer.php" on the web host,
// over HTTPS): subject and body from the strings table "Localization_QVPasswordMailer", the
// English body first. The body carries a password: it is never logged.
class QVPasswordMailer {
  public:
    static constexpr const char* kTable = "Localization_QVPasswordMailer";
    static constexpr const char* kScriptPath = "/mailer.php";

    // "ProfilePasswordMailSubject" of the current language with the product name.
    static std::string subjectForProduct(const std::string& product);
    // The English "PasswordMailer_Body" with (product, product, user name, product, password),
    // then, when the current language's text differs, "\n\n" and that text with the same
    // arguments. The e-mail does not enter the text.
    static std::string messageForUserWithName(const std::string& name, const std::string& password,
                                              const std::string& email, const std::string& product);
    static bool sendPassword(const std::string& password, const std::string& username,
                             const std::string& toEmail, const std::string& product);
    // True when the relay answered exactly "ok". Blocks until the reply or the time-out (60 s):
    // call it from a worker thread; on the main thread it runs the main loop while it waits.
    static bool sendMessage(const std::string& message, const std::string& subject,
                            const std::string& toEmail);
};
