/*
 * Builds a small fixed-size window with a message, a check box and an Ok button. A click on the
 * box is written to the settings at once, so the choice stands however the window is then closed,
 * and Ok merely ends the dialog. The widgets are children of the window, which deletes them.
 */
#include "main/tips_window.h"

#include <QLabel>

#include "platform/settings.h"

// The settings object is moved into a member because the check box handler runs long after the
// constructor's parameter is gone.
TForm15::TForm15(platform::IniFile settings, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Tips"), 278, 128, parent), settings_(std::move(settings)) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Sized for the fixed 278 x 128 window.
    const QString style = QStringLiteral("color: #e6e9ee; font-size: 11px;");
    auto* title = new QLabel(QStringLiteral("Successful!"), this);
    title->setGeometry(12, 10, 250, 20);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(skin::kAccentText.name()));
    // One text, wrapped at the window's width: the two lines of the message are wider than the
    // window in most fonts.
    auto* message = new QLabel(QStringLiteral("Please click the inverted triangle icon and choos "
                                              "\"Open output folder\" to find your saved picture."),
                               this);
    message->setGeometry(12, 32, 256, 56);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setStyleSheet(style);

    CheckBox1 = new QCheckBox(QStringLiteral("Show this message everytime."), this);
    CheckBox1->setGeometry(12, 94, 194, 20);
    CheckBox1->setStyleSheet(style);
    // The box starts ticked without reading the stored value. The handler listens to clicked,
    // which only user action emits, so this call writes nothing.
    CheckBox1->setChecked(true);
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
        settings_.writeBool(platform::kSetupSection, QStringLiteral("SnapTips"), checked);
    });

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setGeometry(212, 92, 56, 24);
    // Makes Enter press Ok.
    Button1->setDefault(true);
    Button1->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 3px; }"
            "QPushButton:hover { background: #22bdb6; }")
            .arg(skin::kAccent.name(), skin::kOnAccent.name()));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}
