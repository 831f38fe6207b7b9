#include "main/conversion_run.h"

#include "main/main_window.h"

ConversionRun::ConversionRun(TForm1& form) : QObject(&form), Form(form) {}
