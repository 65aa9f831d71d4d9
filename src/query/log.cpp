/*
 * Defines the logging category for searches; by default warnings pass and info messages are
 * dropped.
 */
#include "query/log.h"

Q_LOGGING_CATEGORY(lcQuery, "papyrion.query", QtWarningMsg)
