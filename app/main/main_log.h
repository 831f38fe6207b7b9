// The main window's category of the diagnostic log (core/diagnostic_log.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMain)
