/*
 * Defines the shell's logging category, silent below warnings unless logging rules enable more.
 */
#include "shell/log.h"

Q_LOGGING_CATEGORY(lcShell, "papyrion.shell", QtWarningMsg)
