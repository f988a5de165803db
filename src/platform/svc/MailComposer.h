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

// The device's mail composer. No mail account exists here: the stand-in says it cannot send mail
// until told otherwise (a test), and records every mail it was asked to show. Main thread.
class MailComposer {
  public:
    static bool canSendMail();
    static void setCanSendMail(bool can);

    // Shows the composer with the mail filled in (recorded).
    static void present(const ComposedMail& mail);
    static std::vector<ComposedMail> presentedMails();
};

}  // namespace svc
