#pragma once

#include <memory>
#include <optional>
#include <string>

// The screens' short form of the text lookup.
class Localization {
  public:
    static std::shared_ptr<Localization> instance();

    // The text of the key in the default table of the language bundle; the key when missing.
    std::string stringWithKey(const std::string& key) const;
    // Nothing assigns it: formatters that take it use the current locale.
    const std::optional<std::string>& locale() const { return locale_; }

  private:
    std::optional<std::string> locale_;
};
