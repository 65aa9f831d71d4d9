/*
 * Defines the imaging log category; messages below warning level are off by default.
 */
#include "imaging/log.h"

Q_LOGGING_CATEGORY(lcImaging, "papyrion.imaging", QtWarningMsg)
