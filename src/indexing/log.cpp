/*
 * Defines the log category for indexing, with debug and info output off by default.
 */
#include "indexing/log.h"

Q_LOGGING_CATEGORY(lcIndexing, "papyrion.indexing", QtWarningMsg)
