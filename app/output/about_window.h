// The "About" window: the program's version and the support and home-page links.
#pragma once

#include <QLabel>

#include "core/version.h"
#include "ui/skin/skin.h"

struct AppState;

// The "About" window with the program's version and the support and home-page links.
class TABOUT_Form : public skin::SkinDialog {
    Q_OBJECT
  public:
    TABOUT_Form(AppState& state, QWidget* parent = nullptr);

    void MailClick();
    void HomeClick();

    QLabel* Label1 = nullptr;
    QLabel* ver = nullptr;
    QLabel* mailLabel = nullptr;
    QLabel* homeLabel = nullptr;
    skin::ImageButton* ok_BUTTON = nullptr;

  private:
    QString mailUrl_;
    QString homeUrl_;
};
