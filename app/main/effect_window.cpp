#include "main/effect_window.h"

#include "main/main_window.h"

void ShowEffectWindow(TForm1&) {}
