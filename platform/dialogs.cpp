#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace platform {

QStringList QtNameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i].trimmed() + " (" + patterns + ")";
    }
    return out;
}

MsgResult QtDialogs::message(QWidget* parent, const QString& text, const QString& caption,
                             MsgButtons buttons, MsgIcon icon) {
    QMessageBox box(parent);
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
    switch (box.exec()) {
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

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter,
                                 int filterIndex, bool multiple) {
    QFileDialog dlg(parent, title);
    dlg.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(filter);
    dlg.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dlg.selectNameFilter(filters[filterIndex - 1]);
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles();
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& start) {
    return QFileDialog::getSaveFileName(parent, title, start, QtNameFilters(filter).join(";;"));
}

QString QtDialogs::folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

std::optional<QColor> QtDialogs::color(QWidget* parent, const QColor& initial) {
    QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid()) return std::nullopt;
    return c;
}

void QtDialogs::beep() { QApplication::beep(); }

MsgResult ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption,
                                   MsgButtons buttons, MsgIcon icon) {
    shown.push_back({"message", text, caption, buttons, icon});
    if (messageAnswers.empty()) {
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes
                                                                                    : MsgResult::Ok;
    }
    MsgResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString& title, const QString& filter, int,
                                       bool) {
    shown.push_back({"openFiles", filter, title});
    if (fileAnswers.empty()) return {};
    QStringList r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
}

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

std::optional<QColor> ScriptedDialogs::color(QWidget*, const QColor&) {
    shown.push_back({"color", QString(), QString()});
    if (colorAnswers.empty()) return std::nullopt;
    auto r = colorAnswers.front();
    colorAnswers.pop_front();
    return r;
}

void ScriptedDialogs::beep() { shown.push_back({"beep", QString(), QString()}); }

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    std::vector<Shown> out;
    for (const auto& s : shown)
        if (s.kind == "message") out.push_back(s);
    return out;
}

}  // namespace platform
