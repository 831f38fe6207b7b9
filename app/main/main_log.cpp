/*
 * Defines the logging category lcMain, enabled from info level up by default.
 */
#include "main/main_log.h"

Q_LOGGING_CATEGORY(lcMain, "stampora.main", QtInfoMsg)
