/*
 * Shows the program's message boxes and file, folder and colour dialogs, and offers two further
 * services on the same interface: one that logs the boxes and one that answers from queues for
 * tests. A real dialog is built on the stack, given the stored palette and style sheet, filled,
 * fitted to its screen and then run, and what the user chose is turned into a plain result. The
 * fitting reads size hints, so it has to follow the filling. A question can be withdrawn while it
 * is open through a closer, which is set just before the event loop runs and cleared just after.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// "All Supported Video Files  *.AVI;*.AVM" -> "All Supported Video Files".
QString CaptionWithoutPatterns(const QString& caption) {
    // A caption made of nothing but patterns, such as "*.avi", would lose every word, so it is
    // then kept whole to leave the filter a visible name.
    QStringList words = caption.split(' ', Qt::SkipEmptyParts);
    words.removeIf([](const QString& w) { return w.startsWith('*'); });
    return words.isEmpty() ? caption.trimmed() : words.join(' ');
}

// The result can still be null when there is neither a parent screen nor a primary one; RoomOn
// takes that case.
QScreen* ScreenOf(QWidget* parent) {
    if (parent && parent->screen()) return parent->screen();
    return QGuiApplication::primaryScreen();
}

// The part of a screen a dialog may take: its free area, less a margin for the frame the
// window manager adds.
QSize RoomOn(QScreen* screen) {
    // Without a screen the sum starts from 1024x600 and gives 976x552. The 320x240 floor comes
    // last, so a tiny or empty free area never yields a zero or negative size.
    constexpr int kFrame = 48;
    const QSize free = screen ? screen->availableGeometry().size() : QSize(1024, 600);
    return (free - QSize(kFrame, kFrame)).expandedTo(QSize(320, 240));
}

// An empty `filter` sets no name filters here, which suits the folder dialog and lets
// PrepareOpenDialog set its own list.
void SetUpFileDialog(QFileDialog& dialog, const QString& filter) {
    // Qt's own dialog on every desktop: it takes the program's palette, and its name box
    // can be read back.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!filter.isEmpty()) dialog.setNameFilters(QtNameFilters(filter));
}

// A message too long for the screen scrolls inside the box, its buttons staying in view.
void ScrollLongText(QMessageBox& box, QWidget* parent) {
    // The label is found by the name Qt itself gives it inside the box. If that name or the grid
    // layout is not there, the box is left as Qt laid it out.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QSize room = RoomOn(ScreenOf(parent));
    if (!label || !grid || box.sizeHint().height() <= room.height()) return;
    const int at = grid->indexOf(label);
    if (at < 0) return;
    int row = 0, column = 0, rows = 1, columns = 1;
    // The cell has to be read while the label is still in the grid, since the scroll area later
    // takes exactly that place and span.
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("messageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label->setWordWrap(true);
    // The scroll area becomes the label's parent here, and the box owns the scroll area, so
    // neither needs deleting.
    scroll->setWidget(label);
    // The text stays on the box's own background, as it is without the scrolling.
    scroll->viewport()->setAutoFillBackground(false);
    // This must come after setWidget, which turns the label's background filling on.
    label->setAutoFillBackground(false);
    // With the horizontal bar off, text wider than the area would be cut; the label's own width
    // plus that of the vertical bar keeps the lines whole.
    scroll->setMinimumWidth(label->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    // Half the room goes to the text and the rest is left for the buttons and margins: with a room
    // 552 high, the text gets 276.
    scroll->setFixedHeight(room.height() / 2);
    grid->addWidget(scroll, row, column, rows, columns);
}

}  // namespace

// The parts are read in pairs of caption and patterns. "AVI *.avi|*.avi;*.avm|All Files *.*|*.*"
// splits into four parts and gives "AVI (*.avi *.avm)" and "All Files (*.*)". A last caption
// without patterns is dropped, and an empty filter gives an empty list.
QStringList QtNameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // The dialog simplifies the blanks of every filter it is given; one given otherwise
        // could not be selected by its own text afterwards.
        out << (CaptionWithoutPatterns(parts[i]) + " (" + patterns + ")").simplified();
    }
    return out;
}

// Call it once the contents are set, because it works from the size hints. A dialog asking for
// 1200x500 in a room of 976x552 becomes 976x500. The minimum hint is cut to the room too, so it
// cannot push the dialog past the screen.
void FitToScreen(QWidget& dialog, QWidget* parent) {
    const QSize room = RoomOn(ScreenOf(parent));
    dialog.setMaximumSize(dialog.maximumSize().boundedTo(room));
    dialog.resize(
        dialog.sizeHint().boundedTo(room).expandedTo(dialog.minimumSizeHint().boundedTo(room)));
}

// The filters are converted here and not in SetUpFileDialog because the same list is needed to
// turn the 1-based index into a filter text. An index outside the list leaves the dialog's own
// first choice.
void PrepareOpenDialog(QFileDialog& dialog, const QString& filter, int filterIndex, bool multiple) {
    SetUpFileDialog(dialog, {});
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(filter);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
}

// With the folder /v, the text "a b.avi" c.avi "d.avi" gives /v/a b.avi, /v/c.avi and /v/d.avi.
// Without a quote the text counts as one name, so a bare a b.avi keeps its blank.
QStringList TypedFileNames(const QString& text, const QString& folder) {
    QStringList names;
    if (!text.contains('"')) {
        if (!text.trimmed().isEmpty()) names << text.trimmed();
    } else {
        QString word;
        bool quoted = false;
        const auto take = [&] {
            // Blanks inside quotes belong to the name and stay; a word of blanks alone gives no
            // name, quoted or not.
            if (!word.trimmed().isEmpty()) names << (quoted ? word : word.trimmed());
            word.clear();
        };
        for (const QChar c : text) {
            if (c == '"') {
                // The word is taken before the flag flips, because `take` reads `quoted` to know
                // how the finished word was written.
                take();
                quoted = !quoted;
            } else if (!quoted && c.isSpace()) {
                take();
            } else {
                word += c;
            }
        }
        // Takes the last word, which no blank or quote ended; after an unclosed quote it still
        // counts as quoted.
        take();
    }
    const QDir dir(folder);
    for (QString& name : names) {
        // QDir does not expand a tilde, so it is done first; the home path is absolute and then
        // passes through unchanged. A form like "~name/x" is not expanded and is taken as relative
        // to the folder.
        if (name == "~" || name.startsWith("~/")) name.replace(0, 1, QDir::homePath());
        name = QDir::cleanPath(dir.absoluteFilePath(name));
    }
    return names;
}

// Takes effect on dialogs opened afterwards, as each one reads the stored look when it is built.
void QtDialogs::setLook(const QPalette& palette, const QString& styleSheet) {
    palette_ = palette;
    styleSheet_ = styleSheet;
}

void QtDialogs::applyLook(QWidget& dialog) const {
    if (palette_) dialog.setPalette(*palette_);
    // On the dialog itself: it then wins over the style sheet of the window it opens from.
    if (!styleSheet_.isEmpty()) dialog.setStyleSheet(styleSheet_);
}

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "stampora.platform", QtInfoMsg)

const char* AnswerName(MsgResult r) {
    switch (r) {
        case MsgResult::Ok:
            return "OK";
        case MsgResult::Cancel:
            return "Cancel";
        case MsgResult::Yes:
            return "Yes";
        case MsgResult::No:
            return "No";
        case MsgResult::Withdrawn:
            return "withdrawn";
    }
    return "?";
}

// Written before the box shows, so that what a box said is there even if the program never
// comes back from it; a question's answer follows when it comes.
void LogBox(const QString& caption, const QString& text, MsgIcon icon) {
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // a caption is not replaced.
    const QString line = QStringLiteral("Message box \"%1\": %2").arg(caption, text);
    if (icon == MsgIcon::Warning || icon == MsgIcon::Error) {
        qCWarning(lcPlatform).noquote() << line;
    } else {
        qCInfo(lcPlatform).noquote() << line;
    }
}

void LogAnswer(const QString& caption, MsgButtons buttons, MsgResult answer) {
    // An OK box answered with OK tells nothing new, so it leaves just its first line; a withdrawn
    // one is still logged.
    if (buttons == MsgButtons::Ok && answer == MsgResult::Ok) return;
    qCInfo(lcPlatform).noquote() << QStringLiteral("Message box \"%1\" answered %2")
                                        .arg(caption, QLatin1String(AnswerName(answer)));
}

}  // namespace

MsgResult LoggedDialogs::message(QWidget* parent, const QString& text, const QString& caption,
                                 MsgButtons buttons, MsgIcon icon) {
    LogBox(caption, text, icon);
    const MsgResult answer = inner_.message(parent, text, caption, buttons, icon);
    LogAnswer(caption, buttons, answer);
    return answer;
}

// The question goes on to `inner_` unchanged, so withdrawing it works through this layer. One
// withdrawn beforehand is logged as well, with the answer "withdrawn".
MsgResult LoggedDialogs::ask(Question& question, QWidget* parent, const QString& text,
                             const QString& caption, MsgButtons buttons, MsgIcon icon) {
    LogBox(caption, text, icon);
    const MsgResult answer = inner_.ask(question, parent, text, caption, buttons, icon);
    LogAnswer(caption, buttons, answer);
    return answer;
}

MsgResult QtDialogs::message(QWidget* parent, const QString& text, const QString& caption,
                             MsgButtons buttons, MsgIcon icon) {
    Question unwithdrawable;  // nobody else holds it
    return ask(unwithdrawable, parent, text, caption, buttons, icon);
}

// Blocks in the box's own event loop until the user answers or code run from that loop withdraws
// the question. A question withdrawn earlier returns at once and no box is built.
MsgResult QtDialogs::ask(Question& question, QWidget* parent, const QString& text,
                         const QString& caption, MsgButtons buttons, MsgIcon icon) {
    if (question.withdrawn()) return MsgResult::Withdrawn;
    QMessageBox box(parent);
    applyLook(box);
    box.setWindowTitle(caption);
    box.setText(QString(text).replace('\r', '\n'));
    switch (icon) {
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // Text, icon and buttons are in place by now, so the height measured is the real one.
    // Scrolling comes before fitting, because it changes the size hint that FitToScreen reads.
    ScrollLongText(box, parent);
    FitToScreen(box, parent);
    // exec() returns the value of the pressed standard button, and those are positive, so -2
    // cannot be mistaken for an answer.
    constexpr int kWithdrawn = -2;
    question.setCloser([&box] { box.done(kWithdrawn); });
    const int answer = box.exec();
    // The closer refers to the local `box`, so it must be gone before this method returns; a later
    // withdraw() would otherwise reach a destroyed box.
    question.setCloser({});
    if (answer == kWithdrawn) return MsgResult::Withdrawn;
    // Whatever is not OK, Yes or No counts as Cancel, including a box closed without a button.
    switch (answer) {
        case QMessageBox::Ok:
            return MsgResult::Ok;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        default:
            return MsgResult::Cancel;
    }
}

namespace {

// Keeps what the user last typed into the name box: the dialog rewrites the box as it picks
// the typed names out of the folder's view, and drops the names the view does not show.
class OpenDialog : public QFileDialog {
  public:
    OpenDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {}

    // The name box is found by Qt's internal name and belongs to Qt's own dialog, so call this
    // after PrepareOpenDialog has ruled out the native one. If it is not found, `typed` stays
    // empty and openFiles falls back on the dialog's choice.
    void watchTyping() {
        if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // textEdited fires for the user's edits and not for setText, so the dialog's rewriting
            // of the box does not overwrite what was typed.
            connect(box, &QLineEdit::textEdited, this, [this](const QString& text) {
                typed = text;
                // The folder is kept with each edit, because the user may move to another one
                // afterwards and relative names belong to the one shown while typing.
                typedIn = directory().absolutePath();
            });
        }
    }
    QString typed;
    QString typedIn;  // the folder the names were typed in
};

}  // namespace

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter,
                                 int filterIndex, bool multiple) {
    OpenDialog dlg(parent, title);
    applyLook(dlg);
    PrepareOpenDialog(dlg, filter, filterIndex, multiple);
    FitToScreen(dlg, parent);
    dlg.watchTyping();
    if (dlg.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dlg.selectedFiles();
    if (!multiple) return chosen;
    // When the dialog's choice came from a typed list, the whole list comes back, so that a
    // name the dialog dropped is still probed and reported. A choice with a name that was
    // not typed was made in the view after the typing.
    QStringList typed = TypedFileNames(dlg.typed, dlg.typedIn);
    // Compares the file names without their folders, so a typed name still matches when the dialog
    // gives its path in another form.
    const auto wasTyped = [&typed](const QString& name) {
        const QString file = QFileInfo(name).fileName();
        return std::any_of(typed.begin(), typed.end(),
                           [&](const QString& t) { return QFileInfo(t).fileName() == file; });
    };
    // Typing "a.avi" b.avi "c.avi" may leave the dialog with a and c; both were typed, so a, b and
    // c come back. If the user then clicks d.avi instead, d was not typed and the dialog's choice
    // stands alone.
    if (typed.isEmpty() || !std::all_of(chosen.begin(), chosen.end(), wasTyped)) return chosen;
    // Adds chosen paths that differ from the typed ones in their folder part, so no file the
    // dialog accepted is lost.
    for (const QString& name : chosen)
        if (!typed.contains(name)) typed << name;
    return typed;
}

// Returns an empty string when cancelled; value(0) gives the same for an empty selection, where
// indexing would not be allowed.
QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& start) {
    QFileDialog dlg(parent, title, start);
    applyLook(dlg);
    SetUpFileDialog(dlg, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    FitToScreen(dlg, parent);
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles().value(0);
}

QString QtDialogs::folder(QWidget* parent, const QString& title, const QString& start) {
    QFileDialog dlg(parent, title, start);
    applyLook(dlg);
    SetUpFileDialog(dlg, {});
    // Qt heeds this option just in the Directory mode set on the next line, so the two belong
    // together.
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    FitToScreen(dlg, parent);
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles().value(0);
}

// No value means cancelled or an invalid colour, so a caller that gets a colour can use it without
// checking isValid().
std::optional<QColor> QtDialogs::color(QWidget* parent, const QColor& initial) {
    QColorDialog dlg(initial, parent);
    applyLook(dlg);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    FitToScreen(dlg, parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QColor c = dlg.selectedColor();
    if (!c.isValid()) return std::nullopt;
    return c;
}

void QtDialogs::beep() { QApplication::beep(); }

MsgResult ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption,
                                   MsgButtons buttons, MsgIcon icon) {
    shown.push_back({"message", text, caption, buttons, icon});
    return answer(buttons);
}

// Follows the real service's rules without a window: a question withdrawn beforehand is neither
// recorded nor answered, and one withdrawn while open leaves the answer queue untouched for the
// next box.
MsgResult ScriptedDialogs::ask(Question& question, QWidget*, const QString& text,
                               const QString& caption, MsgButtons buttons, MsgIcon icon) {
    if (question.withdrawn()) return MsgResult::Withdrawn;
    // An index and not a reference, because `whileOpen` may show more messages and the growing
    // vector would move its entries.
    const size_t at = shown.size();
    shown.push_back({"message", text, caption, buttons, icon});
    // The hook is emptied before it runs, so a question asked from inside it does not start it
    // again.
    if (auto meanwhile = std::exchange(whileOpen, {})) {
        // Open: withdrawing only marks it; the answer below then does not count.
        question.setCloser([] {});
        meanwhile();
        question.setCloser({});
    }
    if (question.withdrawn()) {
        shown[at].withdrawn = true;
        return MsgResult::Withdrawn;
    }
    return answer(buttons);
}

// A queued answer is returned as it stands, without a check that `buttons` offers it. With an
// empty queue, both Yes/No sets give Yes and the other sets give Ok.
MsgResult ScriptedDialogs::answer(MsgButtons buttons) {
    if (messageAnswers.empty()) {
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes
                                                                                    : MsgResult::Ok;
    }
    MsgResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
}

// The record holds the filter as the text and the title as the caption. `multiple` is ignored, so
// a queued list comes back whole even when one file was asked for.
QStringList ScriptedDialogs::openFiles(QWidget*, const QString& title, const QString& filter,
                                       int filterIndex, bool) {
    shown.push_back({"openFiles", filter, title, MsgButtons::Ok, MsgIcon::None, filterIndex});
    if (fileAnswers.empty()) return {};
    QStringList r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
}

// Shares `fileAnswers` with openFiles, so a test must queue its answers in the order the two are
// called. The first name of the entry is used, and an empty entry acts as a cancel.
QString ScriptedDialogs::saveFile(QWidget*, const QString& title, const QString& filter,
                                  const QString&) {
    shown.push_back({"saveFile", filter, title});
    if (fileAnswers.empty()) return {};
    QStringList r = fileAnswers.front();
    fileAnswers.pop_front();
    return r.value(0);
}

QString ScriptedDialogs::folder(QWidget*, const QString& title, const QString&) {
    shown.push_back({"folder", QString(), title});
    if (folderAnswers.empty()) return {};
    QString r = folderAnswers.front();
    folderAnswers.pop_front();
    return r;
}

// A queued nullopt plays a cancel and uses up its place, so colours queued behind it go to later
// calls.
std::optional<QColor> ScriptedDialogs::color(QWidget*, const QColor&) {
    shown.push_back({"color", QString(), QString()});
    if (colorAnswers.empty()) return std::nullopt;
    auto r = colorAnswers.front();
    colorAnswers.pop_front();
    return r;
}

void ScriptedDialogs::beep() { shown.push_back({"beep", QString(), QString()}); }

// Returns copies, so the result stays as it is while more is shown. Boxes from message() and ask()
// share one kind and both appear, including questions withdrawn while open.
std::vector<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    std::vector<Shown> out;
    for (const auto& s : shown)
        if (s.kind == "message") out.push_back(s);
    return out;
}

}  // namespace platform
