// The uninstaller's window: asks when started as "Uninstall", reads the uninstall list, and
// once shown removes the registry entry and each listed file and folder, one line per turn
// of the event loop so the window stays painted and the progress bar moves.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "platform/dialogs.h"

class TPurgeForm : public QWidget {
    Q_OBJECT
  public:
    // `self`: the running uninstaller's full path; its folder is the installation.
    TPurgeForm(platform::Dialogs& dialogs, const QString& self, QWidget* parent = nullptr);

    // Set when the user declined or the list could not be used: nothing is touched.
    bool aborted() const { return abort_; }

    // The pass over the list; `finished` is emitted after the closing message.
    void RunPass();

    // Lines left alone, with the reason, for the closing note.
    const QStringList& refused() const { return refused_; }

  signals:
    void finished();

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void FormCreate();
    void NextLine();
    void Finish();

    platform::Dialogs& dialogs_;
    QString self_;
    QString ownFolder_;
    QStringList lines_;
    QStringList refused_;
    int next_ = 0;
    bool abort_ = false;
    bool started_ = false;

    QLabel* fileLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
