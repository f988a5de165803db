#include "platform/svc/MailComposer.h"

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

base::SharedValue<bool> gCanSendMail{false};

std::vector<ComposedMail>& presented() {
    static base::SharedSlot<std::vector<ComposedMail>> slot;
    return *slot.get();
}

}  // namespace

bool MailComposer::canSendMail() {
    return gCanSendMail.load();
}

void MailComposer::setCanSendMail(bool can) {
    gCanSendMail.store(can);
}

void MailComposer::present(const ComposedMail& mail) {
    presented().push_back(mail);
}

std::vector<ComposedMail> MailComposer::presentedMails() {
    return presented();
}

}  // namespace svc
