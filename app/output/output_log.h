// The output and update windows' category of the diagnostic log (core/diagnostic_log.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOutput)
