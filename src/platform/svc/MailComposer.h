#pragma once

#include <string>
#include <vector>

namespace svc {

// One mail the user was offered to write: recipients, subject and body as the application filled
// them in.
struct ComposedMail {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    bool operator==(const ComposedMail&) const = default;
};

// The device's mail composer. A mail account exists when the environment says so
// (CORVANA_MAIL_ACCOUNT=1) or a test does; the stand-in records every mail it was asked to show.
// The composer screen itself is MailComposeViewController. Main thread.
class MailComposer {
  public:
    static constexpr const char* kMailAccountVariable = "CORVANA_MAIL_ACCOUNT";
    static bool canSendMail();
    static void setCanSendMail(bool can);

    // Shows the composer with the mail filled in (recorded).
    static void present(const ComposedMail& mail);
    static std::vector<ComposedMail> presentedMails();
};

}  // namespace svc
