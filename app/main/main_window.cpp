#include "main/main_window.h"

#include "main/conversion_run.h"
#include "main/preview.h"

TForm1::TForm1(AppState& state, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), State(state), Dialogs(dialogs) {
    setWindowTitle(QStringLiteral("Tirel Stampora Pro"));
    setFixedSize(837, 520);
    // Controls are created before the parts that attach behaviour to them.
    preview_ = new Preview(*this);
    run_ = new ConversionRun(*this);
}

TForm1::~TForm1() = default;
