/*
 * Answers whether mail can be sent and keeps the mails given to present, in call order.
 */
#include "platform/svc/MailComposer.h"

#include "platform/base/Environment.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

// -1: not set by a test; the environment decides.
base::SharedValue<int> gCanSendMail{-1};

std::vector<ComposedMail>& presented() {
    static base::SharedSlot<std::vector<ComposedMail>> slot;
    return *slot.get();
}

}  // namespace

bool MailComposer::canSendMail() {
    const int set = gCanSendMail.load();
    // A set value of 1 or 0 decides alone; at -1 the variable is read, and only exactly "1" counts
    // as an account.
    if (set >= 0) return set == 1;
    return base::environmentValue(kMailAccountVariable, "") == "1";
}

void MailComposer::setCanSendMail(bool can) {
    gCanSendMail.store(can ? 1 : 0);
}

void MailComposer::present(const ComposedMail& mail) {
    presented().push_back(mail);
}

std::vector<ComposedMail> MailComposer::presentedMails() {
    return presented();
}

}  // namespace svc
