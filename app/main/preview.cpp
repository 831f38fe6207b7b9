#include "main/preview.h"

#include "main/main_window.h"

Preview::Preview(TForm1& form) : QObject(&form), Form(form) {}
