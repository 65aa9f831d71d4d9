/*
 * Defines the printing log category, silent below warnings by default.
 */
#include "printing/log.h"

Q_LOGGING_CATEGORY(lcPrinting, "papyrion.printing", QtWarningMsg)
