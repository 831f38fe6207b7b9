// The look of the installer and the uninstaller: white pages as an installer has, with the
// product's graphite and teal in a painted side picture and a header band.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace install {

// Style sheet for the white windows: labels, check and radio boxes, edits, lists, progress
// bars and push buttons ("primary" ones in the teal accent).
QString WizardStyleSheet();

// The white band across the top of an inner page: a bold title, a subtitle below it and the
// product's mark on the right, over a teal rule.
class HeaderBand : public QWidget {
    Q_OBJECT
  public:
    HeaderBand(const QString& title, const QString& subtitle, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
    QString subtitle_;
};

// The tall picture on the left of the first and the last page.
class SidePicture : public QWidget {
    Q_OBJECT
  public:
    explicit SidePicture(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A plain text label at (x, y), `w` wide; `h` 0 sizes it to its text.
QLabel* Text(const QString& text, QWidget* parent, int x, int y, int w, int h = 0);
// A push button at (x, y) with the standard size of the wizard's buttons.
QPushButton* Button(const QString& text, QWidget* parent, int x, int y, bool primary = false);

}  // namespace install
