// Windows of a fixed size on a 1024x600 netbook screen (the offscreen platform given that
// screen): each fits the screen, and every button can be brought into view and clicked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "core/app_state.h"
#include "output/about_window.h"
#include "output/option_window.h"
#include "output/output_window.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

namespace {

// The buttons of `window` that stay out of sight: outside the window and no scroll area of
// the window brings them in.
QStringList ButtonsOutOfReach(QWidget* window) {
    QStringList out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        for (QWidget* up = b->parentWidget(); up && up != window; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(b, 0, 0);
        const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!window->rect().contains(at))
            out << QStringLiteral("%1 at %2,%3").arg(b->text()).arg(at.x()).arg(at.y());
    }
    return out;
}

}  // namespace

TEST(SmallScreen, FixedWindowsFitANetbookAndKeepEveryButtonInReach) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(free.size(), QSize(1024, 600)) << "the netbook screen is not in use";
    AppState state;
    state.DataFolder = testing_support::MakeFolder("small-screen") + '/';
    platform::ScriptedDialogs dialogs;
    TOutPut_form output(state, dialogs);
    Toption_form options(state, dialogs);
    TABOUT_Form about(state);
    const struct {
        const char* name;
        QWidget* window;
        QSize designed;
    } all[] = {{"output", &output, {444, 650}},
               {"options", &options, {444, 352}},
               {"about", &about, {360, 230}}};
    for (const auto& w : all) {
        w.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window)) << w.name;
        // A window that fits keeps its size; a taller one takes what the screen has.
        if (w.designed.height() <= free.height() - 48) {
            EXPECT_EQ(w.window->size(), w.designed) << w.name;
        }
        EXPECT_TRUE(free.contains(w.window->geometry())) << w.name;
        EXPECT_LE(w.window->height(), free.height() - 48) << w.name;
        EXPECT_EQ(ButtonsOutOfReach(w.window).join(", ").toStdString(), "") << w.name;
        w.window->hide();
    }
}
