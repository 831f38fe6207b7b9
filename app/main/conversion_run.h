// The main window's side of a conversion run: start, the encoder's frame hook, progress,
// task ends, the tray and the after-done actions.
#pragma once

#include <QObject>

class TForm1;

class ConversionRun : public QObject {
    Q_OBJECT
public:
    explicit ConversionRun(TForm1& form);

private:
    TForm1& Form;
};
