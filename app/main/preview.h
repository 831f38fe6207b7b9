// The preview: player, position and volume sliders, snapshots, the editor and effect
// buttons of the main window.
#pragma once

#include <QObject>

class TForm1;

class Preview : public QObject {
    Q_OBJECT
public:
    explicit Preview(TForm1& form);

private:
    TForm1& Form;
};
