/*
 * Defines the data layer's logging category, silent below warnings by default.
 */
#include "data/log.h"

Q_LOGGING_CATEGORY(lcData, "papyrion.data", QtWarningMsg)
