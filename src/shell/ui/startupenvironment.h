#pragma once

#include "shell/startup.h"

// What start-up needs to know about the display: colour depth and size in twips.
StartupEnvironment currentStartupEnvironment();
