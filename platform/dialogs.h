// Message boxes and the open, folder and colour dialogs, behind one service so that tests
// can script the answers and read back every text and caption shown.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Question, Error };
// `Withdrawn`: the program closed the question itself before the user answered it.
enum class MsgResult { Ok, Cancel, Yes, No, Withdrawn };

// A question the program may take back while it is open, because what it asks about has
// ended meanwhile (a run that finished behind "Are you sure to stop converting?"). The
// service that shows it learns here how to close it.
class Question {
  public:
    // Closes the question if it is open (it then answers MsgResult::Withdrawn); a question
    // not yet shown will not be.
    void withdraw() {
        withdrawn_ = true;
        if (close_) close_();
    }
    bool withdrawn() const { return withdrawn_; }
    bool isOpen() const { return bool(close_); }

    // For the services: how to close the question while it is open; empty when it is not.
    void setCloser(std::function<void()> close) { close_ = std::move(close); }

  private:
    bool withdrawn_ = false;
    std::function<void()> close_;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    virtual MsgResult message(QWidget* parent, const QString& text, const QString& caption,
                              MsgButtons buttons = MsgButtons::Ok,
                              MsgIcon icon = MsgIcon::Information) = 0;
    // A message box that the program may withdraw through `question` while it is open.
    virtual MsgResult ask(Question& question, QWidget* parent, const QString& text,
                          const QString& caption, MsgButtons buttons, MsgIcon icon) = 0;
    // `filter` uses the "Description|*.a;*.b|..." form; `filterIndex` is 1-based.
    // Empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                                  int filterIndex, bool multiple) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                             const QString& start) = 0;
    // Empty when cancelled.
    virtual QString folder(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial) = 0;
    virtual void beep() = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
  public:
    // The palette and style sheet every box and dialog gets (the program's skin); without
    // them the toolkit's own look.
    void setLook(const QPalette& palette, const QString& styleSheet);

    MsgResult message(QWidget* parent, const QString& text, const QString& caption,
                      MsgButtons buttons, MsgIcon icon) override;
    MsgResult ask(Question& question, QWidget* parent, const QString& text, const QString& caption,
                  MsgButtons buttons, MsgIcon icon) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                          int filterIndex, bool multiple) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& start) override;
    QString folder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    void beep() override;

  private:
    void applyLook(QWidget& dialog) const;

    std::optional<QPalette> palette_;
    QString styleSheet_;
};

// Every message box of `inner`, logged under "stampora.platform" with its caption, text and
// answer (a warning for a warning or an error box); the other dialogs only pass through.
class LoggedDialogs : public Dialogs {
  public:
    explicit LoggedDialogs(Dialogs& inner) : inner_(inner) {}

    MsgResult message(QWidget* parent, const QString& text, const QString& caption,
                      MsgButtons buttons, MsgIcon icon) override;
    MsgResult ask(Question& question, QWidget* parent, const QString& text, const QString& caption,
                  MsgButtons buttons, MsgIcon icon) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                          int filterIndex, bool multiple) override {
        return inner_.openFiles(parent, title, filter, filterIndex, multiple);
    }
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& start) override {
        return inner_.saveFile(parent, title, filter, start);
    }
    QString folder(QWidget* parent, const QString& title, const QString& start) override {
        return inner_.folder(parent, title, start);
    }
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override {
        return inner_.color(parent, initial);
    }
    void beep() override { inner_.beep(); }

  private:
    Dialogs& inner_;
};

// Converts "AVI *.avi|*.avi;*.avm|All Files *.*|*.*" into Qt's name filters, in the form the
// file dialog keeps them (blanks simplified), so that each can be selected by its text. The
// patterns a caption repeats are left out of it ("AVI (*.avi *.avm)"): the dialogs show only
// the captions, and the longest caption would otherwise set the dialog's width.
QStringList QtNameFilters(const QString& filter);

// Keeps a dialog or message box inside the screen it opens on (that of `parent`, else the
// primary one): at most the screen's free area, and no larger than it asks for.
void FitToScreen(QWidget& dialog, QWidget* parent);

// Sets up an open dialog on `filter`, showing entry `filterIndex` (1-based) first.
void PrepareOpenDialog(QFileDialog& dialog, const QString& filter, int filterIndex, bool multiple);

// The names typed into a file dialog's name box, in their order, made absolute against
// `folder`: each quoted name, and the words outside quotes; the whole text when it holds no
// quote. The dialog itself drops a bare word between quoted names and keeps only the last of
// names with a folder part; the user's list must reach the caller whole, so that every name
// that cannot be used is reported.
QStringList TypedFileNames(const QString& text, const QString& folder);

// For tests: answers from queues and a record of everything shown. An empty queue answers
// Ok (or Yes), an empty file list, an empty folder and no colour.
class ScriptedDialogs : public Dialogs {
  public:
    struct Shown {
        QString kind;  // "message", "openFiles", "saveFile", "folder", "color", "beep"
        QString text;
        QString caption;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        int filterIndex = 0;     // openFiles: the filter entry the dialog starts on
        bool withdrawn = false;  // the program closed the question before it was answered
    };

    std::deque<MsgResult> messageAnswers;
    std::deque<QStringList> fileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::vector<Shown> shown;
    // Runs while the next question asked through ask() is open, before it is answered: what
    // happens meanwhile (a run going on, or ending and withdrawing the question). Used once.
    std::function<void()> whileOpen;

    MsgResult message(QWidget* parent, const QString& text, const QString& caption,
                      MsgButtons buttons, MsgIcon icon) override;
    MsgResult ask(Question& question, QWidget* parent, const QString& text, const QString& caption,
                  MsgButtons buttons, MsgIcon icon) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                          int filterIndex, bool multiple) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& start) override;
    QString folder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    void beep() override;

    // The messages shown so far, in order.
    std::vector<Shown> messages() const;

  private:
    MsgResult answer(MsgButtons buttons);
};

}  // namespace platform
