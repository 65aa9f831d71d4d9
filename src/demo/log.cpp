/*
 * Sets up the papyrion.demo logging category, silent below warnings by default.
 */
#include "demo/log.h"

Q_LOGGING_CATEGORY(lcDemo, "papyrion.demo", QtWarningMsg)
