// The "About" window.
#include "output/about_window.h"

#include "core/app_state.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "ui/skin/form_style.h"

// Lays out the window at fixed positions and fills it from the kProgramVersion constant and two
// link targets found through SetupIni. The targets are kept in members because the click handlers,
// which run after the constructor is done, pass them to ShellOpen.
TABOUT_Form::TABOUT_Form(AppState& state, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("About"), 360, 230, parent) {
    setStyleSheet(form_look::FormStyleSheet());
    auto* title = form_look::Caption(QStringLiteral("Tirel Stampora Pro"), this, 30, 26, 300, 30);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    Label1 = form_look::Caption(QStringLiteral("Version: "), this, 30, 66, 60);
    ver = form_look::Caption(QString::fromLatin1(kProgramVersion), this, 90, 66, 80);

    const platform::IniFile ini = platform::SetupIni(state.DataFolder);
    mailUrl_ = platform::SupportMailUrl(ini);
    homeUrl_ = platform::ProductPageUrl(ini);
    const QString& mail = mailUrl_;
    const QString& home = homeUrl_;
    const QString link = QStringLiteral("<a style=\"color:%1\" href=\"%2\">%3</a>");
    // One arg call fills all three places in a single pass, so a percent sequence inside a URL is
    // not taken for a marker. The target keeps its mailto: prefix; only the shown text drops it.
    mailLabel = form_look::Caption(
        link.arg(skin::kAccent.name(), mail, QString(mail).remove(QStringLiteral("mailto:"))), this,
        30, 100, 300);
    homeLabel = form_look::Caption(link.arg(skin::kAccent.name(), home, home), this, 30, 126, 300);
    for (QLabel* l : {mailLabel, homeLabel}) {
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        l->setCursor(Qt::PointingHandCursor);
    }
    // QLabel emits linkActivated only while it does not open links itself, which is its default.
    connect(mailLabel, &QLabel::linkActivated, this, [this] { MailClick(); });
    connect(homeLabel, &QLabel::linkActivated, this, [this] { HomeClick(); });

    ok_BUTTON = new skin::ImageButton(skin::Glyph::Ok, QStringLiteral("OK"), this, true);
    ok_BUTTON->setGeometry(122, 176, 116, 34);
    connect(ok_BUTTON, &QAbstractButton::clicked, this, &QDialog::accept);
}

void TABOUT_Form::MailClick() { platform::ShellOpen(mailUrl_); }

void TABOUT_Form::HomeClick() { platform::ShellOpen(homeUrl_); }
