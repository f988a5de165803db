#pragma once

#include <memory>
#include <optional>
#include <string>

class QVEventsLogger;

// The social screens' own analytics logger: a second instance of the application's analytics
// facade, separate from its shared logger. It stays silent until started; the library never
// starts it, the host decides.
namespace QVSocialLogger {

// Created on first use.
std::shared_ptr<QVEventsLogger> socialLogger();
// Starts its analytics back end with the social property id, dispatching every 60 s.
void start();

// Log on the main loop, from any thread; a missing name, action or source logs nothing.
void logSocialScreenOpen(const std::optional<std::string>& screenName);
void logSocialAction(const std::optional<std::string>& action,
                     const std::optional<std::string>& source);

}  // namespace QVSocialLogger
