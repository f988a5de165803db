/*
 * Keeps an optional redirect URL and a type number; an update from a non-null value replaces the
 * URL and puts the type back to 0.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crm/client/QVCBaseSetting.h"

// The URL that shared links lead through.
class DXRedirectURLSetting : public QVCBaseSetting {
  public:
    void updateFromDictionary(const base::Value& value) override;
    const std::optional<std::string>& redirectURL() const { return redirectURL_; }
    std::int32_t type() const { return type_; }

  private:
    std::optional<std::string> redirectURL_;
    std::int32_t type_ = 0;
};
