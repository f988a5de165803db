/*
 * Builds the headers and bodies of outgoing requests and reads header fields for requests and
 * replies alike. Headers stay an ordered list in which a name may repeat, and lookup, removal and
 * credential checks share one case-blind comparison. The body setters replace the bytes and then
 * the Content-Type through `setValue`, so the two stay in step.
 */
#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/MultipartFormData.h"

namespace net {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The size check above keeps `b[i]` in range; the casts matter because `tolower` is undefined
    // for negative `char` values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// With repeated names the first one added wins. An absent header and one with an empty value both
// give "".
std::string headerValue(const HeaderList& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return v;
    return {};
}

HttpRequest::HttpRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}

// Header text may not carry line breaks: they would smuggle extra headers into the request.
static std::string headerSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

void HttpRequest::setValue(const std::string& value, const std::string& field) {
    removeValue(field);
    addValue(value, field);
}

void HttpRequest::addValue(const std::string& value, const std::string& field) {
    std::string name = headerSafe(field);
    // Tested after cleaning, so a name made only of line breaks counts as empty; the header is
    // then dropped without an error.
    if (name.empty() || name.find(':') != std::string::npos) return;
    headers_.emplace_back(std::move(name), headerSafe(value));
}

void HttpRequest::removeValue(const std::string& field) {
    std::erase_if(headers_, [&](const auto& h) { return equalsIgnoringCase(h.first, field); });
}

void HttpRequest::setCredentialValue(const std::string& value, const std::string& field) {
    setValue(value, field);
    // The mark belongs to the name, so it outlives `removeValue` and covers later plain `setValue`
    // calls.
    if (!isCredentialHeader(field)) credentialHeaders_.push_back(field);
}

bool HttpRequest::isCredentialHeader(std::string_view field) const {
    for (const char* always : {"Cookie", "Authorization", "Proxy-Authorization"})
        if (equalsIgnoringCase(field, always)) return true;
    return std::any_of(credentialHeaders_.begin(), credentialHeaders_.end(),
                       [&](const std::string& name) { return equalsIgnoringCase(name, field); });
}

// Content-Type goes too, since it would describe a body that is gone. Address, method and the
// credential marks stay.
void HttpRequest::removeCredentialsAndBody() {
    std::erase_if(headers_, [&](const auto& h) {
        return isCredentialHeader(h.first) || equalsIgnoringCase(h.first, "Content-Type");
    });
    body_.clear();
}

std::string HttpRequest::valueForHTTPHeaderField(const std::string& field) const {
    return headerValue(headers_, field);
}

void HttpRequest::setJSONBody(const base::Value& value) {
    body_ = base::toJson(value);
    setValue("application/json", "Content-Type");
}

void HttpRequest::setFormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    body_ = formEncode(fields);
    setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
}

void HttpRequest::setMultipartBody(const MultipartFormData& form) {
    // Bytes and type must come from the same form, because the type names the boundary that
    // separates the parts.
    body_ = form.body();
    setValue(form.contentType(), "Content-Type");
}

std::string HttpRequest::percentEncode(std::string_view text) {
    return base::text::percentEncode(text);
}

std::string HttpRequest::formEncode(
    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        // Every pair writes at least "=", so `out` is empty only before the first: {a, 1}, {b, x
        // y} gives "a=1&b=x%20y".
        if (!out.empty()) out += '&';
        out += percentEncode(k) + "=" + percentEncode(v);
    }
    return out;
}

std::string HttpResponse::MIMEType() const {
    std::string type = valueForHTTPHeaderField("Content-Type");
    // Without a ';' `find` gives npos and the whole value is kept. "Text/HTML ; charset=utf-8"
    // becomes "Text/HTML ", then "text/html" once trimmed and lowercased.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    return base::text::asciiLowercase(type);
}

}  // namespace net
