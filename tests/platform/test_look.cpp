// Readable message boxes and dialogs: every pair of text and ground the skin gives them reads
// at the WCAG AA contrast of 4.5:1, and so does a box rendered over a skinned window whose style
// sheet would otherwise hand its light label text to the box (light grey on light grey).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <functional>

#include "platform/dialogs.h"
#include "ui/skin/form_style.h"
#include "ui/skin/skin.h"

namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& c) {
    // Undoes the sRGB gamma for one 0-255 channel, giving linear light from 0 to 1; the darkest
    // values use the straight segment. For 119 the value is 119 / 255 = 0.467, which becomes about
    // 0.184.
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1, black gives 0 and a grey gives the linear value
    // of its single channel level.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The other checks here rest on Contrast, so it is first held against fixed pairs. #777777 on
// white is 1.05 / 0.234, about 4.48, just below the 4.5 limit, which shows that the formula
// separates near misses.
TEST(Contrast, TheFormulaMatchesKnownPairs) {
    EXPECT_NEAR(Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(QColor("#777777"), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(Contrast(QColor("#19a7a1"), Qt::white), 2.96, 0.02);
}

TEST(Contrast, EveryTextOnItsGroundInTheSkin) {
    const QPalette pal = skin::DialogPalette();
    struct Pair {
        const char* what;
        QColor text, ground;
    };
    std::vector<Pair> pairs = {
        {"caption on the window's top", skin::kText, skin::kBackgroundTop},
        {"caption on the window's bottom", skin::kText, skin::kBackgroundBottom},
        {"list row text", skin::kDarkText, skin::kListRow},
        {"text on the accent", skin::kOnAccent, skin::kAccent},
        {"primary button, light end", skin::kOnAccent, skin::kAccentTop},
        {"primary button, dark end", skin::kOnAccent, skin::kAccentBottom},
        {"accent text on the window", skin::kAccentText, skin::kBackgroundBottom},
    };
    using R = QPalette::ColorRole;
    const std::pair<R, R> roles[] = {
        {R::WindowText, R::Window},         {R::Text, R::Base},
        {R::Text, R::AlternateBase},        {R::ButtonText, R::Button},
        {R::HighlightedText, R::Highlight}, {R::ToolTipText, R::ToolTipBase},
        {R::PlaceholderText, R::Base},      {R::Link, R::Base},
    };
    // Eight role pairs in two groups add 16 entries to the seven skin pairs above.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto& [text, ground] : roles)
            pairs.push_back({"palette role", pal.color(group, text), pal.color(group, ground)});
    // Disabled texts need not be read, but here they can be.
    for (const auto& [text, ground] :
         {std::pair{R::WindowText, R::Window}, std::pair{R::Text, R::Base},
          std::pair{R::ButtonText, R::Button}})
        pairs.push_back({"disabled role", pal.color(QPalette::Disabled, text),
                         pal.color(QPalette::Disabled, ground)});
    // EXPECT rather than ASSERT lets one run report every failing pair with both of its colours.
    for (const Pair& p : pairs) {
        EXPECT_GE(Contrast(p.text, p.ground), 4.5) << p.what << ": " << p.text.name().toStdString()
                                                   << " on " << p.ground.name().toStdString();
    }
}

// The contrast of what `w` shows inside `dialog`: its most common colour is the ground, the
// pixel farthest from it the text.
double ShownContrast(QWidget* dialog, QWidget* w) {
    // The whole dialog is grabbed and the widget's rectangle cut out, so a label that paints no
    // ground of its own is measured on what really lies behind it.
    const QImage all = dialog->grab().toImage();
    const QImage img = all.copy(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()));
    // The alpha bits are forced to opaque in the key, so pixels are counted by their red, green
    // and blue alone.
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // 1 is the lowest possible contrast, so an area of one flat colour returns 1 and fails the 4.5
    // limit. Taking the maximum passes over the blended pixels at glyph edges, whose contrast is
    // lower than that of the solid strokes.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Contrast(QColor(it.key()), QColor(ground)));
    return best;
}

// Shows a dialog through `show` while `look` runs on it once it is open, then closes it.
void WhileOpen(const std::function<void()>& show, const std::function<void(QWidget*)>& look) {
    bool seen = false;
    // The timer has to run before show is called, because show blocks in the dialog's own event
    // loop and the ticks are delivered there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* open = QApplication::activeModalWidget();
        // A tick that comes before the dialog is visible does nothing, and the next one tries
        // again 20 ms later.
        if (!open || !open->isVisible()) return;
        // Stopped before look runs, so events handled during the checks cannot start them a second
        // time.
        poll.stop();
        seen = true;
        look(open);
        // Rejecting the dialog ends its event loop, which lets the blocked show call return.
        if (auto* d = qobject_cast<QDialog*>(open)) d->reject();
    });
    poll.start();
    show();
    EXPECT_TRUE(seen);
}

// Writes a picture only when STAMPORA_SHOTS names a folder; otherwise the checks run without
// leaving files.
void Save(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("STAMPORA_SHOTS");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name));
}

// A skinned window as the output and options windows are: painted dark, light label text.
struct SkinnedParent {
    SkinnedParent() : window(QStringLiteral("Output Process"), 444, 300) {
        window.setStyleSheet(form_look::FormStyleSheet());
        window.show();
    }
    skin::SkinDialog window;
};

TEST(DialogLook, MessageBoxesReadOnAndOffSkinnedWindows) {
    platform::QtDialogs dialogs;
    dialogs.setLook(skin::DialogPalette(), skin::DialogStyleSheet());
    SkinnedParent skinned;
    for (QWidget* parent :
         {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(&skinned.window)}) {
        SCOPED_TRACE(parent ? "over a skinned window" : "alone");
        WhileOpen(
            [&] {
                dialogs.message(parent,
                                "Are you sure to stop converting?\nUnfinished-conversion file in "
                                "some formats cannot be played properly.",
                                "Warning", platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
            },
            [&](QWidget* box) {
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                // A failed ASSERT leaves only this lambda, so WhileOpen still goes on to close the
                // box.
                ASSERT_TRUE(label);
                EXPECT_GE(ShownContrast(box, label), 4.5);
                const auto buttons = box->findChildren<QPushButton*>();
                ASSERT_EQ(buttons.size(), 2);
                for (QPushButton* b : buttons)
                    EXPECT_GE(ShownContrast(box, b), 4.5) << b->text().toStdString();
                // Both passes would use the same file name, so only the box over the skinned
                // window is saved.
                if (parent) Save(box, "message_box.png");
            });
    }
}

// The open, save, folder and colour dialogs opened from a skinned window: every caption and
// button reads.
TEST(DialogLook, FileFolderAndColourDialogsRead) {
    platform::QtDialogs dialogs;
    dialogs.setLook(skin::DialogPalette(), skin::DialogStyleSheet());
    SkinnedParent skinned;
    QWidget* parent = &skinned.window;
    const auto allRead = [](QWidget* dialog) {
        int checked = 0;
        for (QLabel* l : dialog->findChildren<QLabel*>()) {
            // A blank label shows only its ground, so it would measure 1 and fail without any text
            // being unreadable. Labels under 20 pixels wide are left out too.
            if (!l->isVisible() || l->text().trimmed().isEmpty() || l->width() < 20) continue;
            EXPECT_GE(ShownContrast(dialog, l), 4.5)
                << l->metaObject()->className() << " " << l->text().toStdString();
            ++checked;
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (!b->isVisible() || b->text().isEmpty()) continue;
            EXPECT_GE(ShownContrast(dialog, b), 4.5) << b->text().toStdString();
            ++checked;
        }
        // At least three texts must have been measured, so a dialog in which no labels or buttons
        // are found cannot pass unnoticed.
        EXPECT_GT(checked, 2);
    };
    struct Case {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"wave_file_dialog.png",
         [&] { dialogs.openFiles(parent, "Open", "Wave File *.wav|*.wav", 1, false); }},
        {"save_dialog.png",
         [&] { dialogs.saveFile(parent, "Save Watermark", "Watermark *.json|*.json", QString()); }},
        {"folder_dialog.png", [&] { dialogs.folder(parent, "Output Folder", QDir::tempPath()); }},
        {"colour_dialog.png", [&] { dialogs.color(parent, Qt::red); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each opener blocks until WhileOpen rejects its dialog, so the four dialogs are checked
        // one after another.
        WhileOpen(c.show, [&](QWidget* dialog) {
            allRead(dialog);
            Save(dialog, c.name);
        });
    }
}

}  // namespace
