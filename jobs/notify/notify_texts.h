// Log lines of the notifiers (level 5: they reach the log file).
#pragma once

// Holds the printf-style texts the notifier code passes to the logger, whose arguments must match
// the conversions in order and type.
constexpr const char* NOTIFY_COMPOSE_FAILED = "Notifier %s: Message Could Not Be Written, Nothing Sent";
constexpr const char* NOTIFY_NO_PROGRAM = "Notifier %s: No Command Set, Nothing Sent";
constexpr const char* NOTIFY_NOT_STARTED = "Notifier %s: Command For '%s' Could Not Be Started";
constexpr const char* NOTIFY_FAILED = "Notifier %s: Command For '%s' Exited With Status %d";
constexpr const char* NOTIFY_BAD_RECIPIENT = "Recipient '%s' Is Not A Valid Name, Nothing Sent To It";
// Only the first 40 characters are shown; %zu needs a size_t, as RECIPIENT_MAX is.
constexpr const char* NOTIFY_LONG_RECIPIENT = "Recipient '%.40s...' Is Longer Than %zu Characters, Nothing Sent To It";
