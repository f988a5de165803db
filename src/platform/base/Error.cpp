/*
 * Makes errors that carry their description in the user info, and turns errors into text for
 * people or logs. A description that is absent or not a string is replaced by a sentence made from
 * the domain and code.
 */
#include "platform/base/Error.h"

namespace base {

Error Error::withDescription(std::string domain, std::int64_t code, std::string description) {
    Value info = Value::dictionary({{kLocalizedDescriptionKey, Value(std::move(description))}});
    return Error(std::move(domain), code, std::move(info));
}

std::string Error::localizedDescription() const {
    if (const std::string* text = userInfo_[kLocalizedDescriptionKey].getString()) return *text;
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) +
           ".)";
}

// Domain "D", code 4 and no user info give: Error Domain=D Code=4 "The operation couldn't be
// completed. (D error 4.)"
std::string Error::description() const {
    std::string out = "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" +
                      localizedDescription() + "\"";
    if (userInfo_.size() > 0) out += " UserInfo=" + userInfo_.description();
    return out;
}

}  // namespace base
