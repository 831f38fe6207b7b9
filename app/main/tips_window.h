// The "Tips" window shown after a saved snapshot, with the switch that turns it off.
#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "platform/ini_file.h"
#include "ui/skin/skin.h"

class TForm15 : public skin::SkinDialog {
    Q_OBJECT
  public:
    // `settings` is the Setup.ini that "SnapTips" lives in.
    explicit TForm15(platform::IniFile settings, QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;

  private:
    platform::IniFile settings_;
};
