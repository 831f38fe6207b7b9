// The windows that live for the whole run of the program, made once by the composition root
// (main.cpp) and connected here: which window opens which, the after-done choice kept in step
// between the menu, the options window and the run, and the update check behind its command.
#pragma once

#include "main/main_window.h"
#include "output/about_window.h"
#include "output/option_window.h"
#include "output/update_window.h"

struct AppState;

class ProgramWindows {
  public:
    ProgramWindows(AppState& state, platform::Dialogs& dialogs);
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Destroyed in reverse order: the dialogs, children of the main window, go first.
    TForm1 Main;
    Toption_form Options;
    TABOUT_Form About;
    UpdateCheck Updates;
};
