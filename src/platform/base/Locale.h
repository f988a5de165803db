#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// A locale by its identifier in the "ll_CC" form ("en_US", "ru_RU"). Identifiers are tidied on
// the way in: "ru-RU" and "ru_RU.UTF-8" become "ru_RU", and the system's own "sp" language code
// becomes Spanish "es" ("sp_SP" -> "es_ES").
class Locale {
  public:
    Locale() : Locale(std::string_view("en_US")) {}
    explicit Locale(std::string_view identifier);
    explicit Locale(const char* identifier)
        : Locale(std::string_view(identifier ? identifier : "")) {}
    explicit Locale(const std::string& identifier) : Locale(std::string_view(identifier)) {}

    const std::string& identifier() const { return identifier_; }
    std::string languageCode() const;  // "ru"
    std::string countryCode() const;   // "RU", empty when none

    // The user's locale: the one set for tests or the application, else the language the
    // application speaks (the main bundle's first preferred localization) in the region of
    // LC_ALL / LC_TIME / LANG (else en_US): month and day names follow the application's texts,
    // the order of a date the region.
    static Locale current();
    static void setCurrent(std::optional<Locale> locale);  // nullopt: back to the environment's

    bool operator==(const Locale& o) const { return identifier_ == o.identifier_; }

  private:
    std::string identifier_;
};

}  // namespace base
