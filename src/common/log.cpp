/*
 * Defines the logging category of the common code, which passes warnings and worse by default.
 */
#include "common/log.h"

Q_LOGGING_CATEGORY(lcCommon, "papyrion.common", QtWarningMsg)
