// The update check and the "Update" window: the descriptor fetched and read, its message
// shown, a page opened or the signed files downloaded beside the program with the gauge
// moving, Update.dat written and Upgrade started. Everything runs on the event loop; nothing
// waits in place.
#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "output/update_check.h"
#include "platform/dialogs.h"
#include "ui/skin/skin.h"

class QNetworkReply;

// The window that downloads the listed files.
class TUpdata_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    TUpdata_form(platform::Dialogs& dialogs, QString programFolder, QString dataFolder,
                 QWidget* parent = nullptr);
    ~TUpdata_form() override;

    // The working lists and the signed facts of the files, set by the check.
    void setFiles(const QStringList& urls, const QStringList& folders,
                  const QHash<QString, update::SignedFile>& signedFiles);
    // How long a server may send nothing (update::kStallMs); tests wait less.
    void setStallTimeout(int ms) { net_.setTransferTimeout(ms); }

    void Timer1Timer();
    void Button_OKClick();
    void CANCEL_BUTTONClick();

    // How Upgrade is started and the program ended; tests put their own in.
    std::function<bool()> startUpgrade;
    std::function<void()> endApplication;

    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    skin::ImageButton* CANCEL_BUTTON = nullptr;
    skin::ImageButton* Button_OK = nullptr;
    QTimer* Timer1 = nullptr;

  signals:
    // The download has ended: handed off to Upgrade, failed, or cancelled.
    void downloadEnded(bool handedOff);

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void StartFile();
    void ReadChunks();
    void FileFinished();
    // Stops a reply that sent more than it may, or that cannot be written.
    void Refuse(QNetworkReply* r);
    void Fail(const QString& text);
    void Finish();
    void RemoveDownloads();
    void End(bool handedOff);

    platform::Dialogs& dialogs_;
    QString programFolder_;
    QString dataFolder_;
    QNetworkAccessManager net_;
    QStringList urls_;
    QStringList folders_;
    QHash<QString, update::SignedFile> signed_;
    QStringList saved_;        // what this download has written, for removal on failure
    QStringList madeFolders_;  // the folders it made, innermost last
    QString savedName_;        // where the file being fetched goes once it is whole
    QStringList handOff_;
    QPointer<QNetworkReply> reply_;
    QFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 length_ = -1;
    qint64 received_ = 0;
    int index_ = 0;
    bool cancel_ = false;
    bool active_ = false;
    bool refused_ = false;
};

// The check behind the options window's check-now button and the "Check Update" command.
class UpdateCheck : public QObject {
    Q_OBJECT
  public:
    UpdateCheck(platform::Dialogs& dialogs, QString programFolder, QString dataFolder,
                QWidget* window);

    void setDescriptorUrl(const QString& url) { url_ = url; }
    void setPublicKey(const QByteArray& key) { key_ = key; }
    void setStallTimeout(int ms) {
        net_.setTransferTimeout(ms);
        form_->setStallTimeout(ms);
    }
    TUpdata_form& window() { return *form_; }

    // Opens a "<link>" page; tests put their own in.
    std::function<bool(const QString&)> openPage;

    // Starts the check; `interactive` checks also say when there is nothing new.
    void Button_nowClick(bool interactive);

  signals:
    // The check has ended (the update window may be showing).
    void checkEnded();
    // The check has started and the button should wait, or has ended.
    void busyChanged(bool busy);

  private:
    void DescriptorArrived();
    void End();

    platform::Dialogs& dialogs_;
    QString programFolder_;
    QWidget* window_;
    QString url_;
    QByteArray key_;
    QNetworkAccessManager net_;
    QPointer<QNetworkReply> reply_;
    QByteArray descriptorBytes_;
    update::Descriptor descriptor_;
    bool interactive_ = false;
    TUpdata_form* form_ = nullptr;
};

// Fetches `url` whole into memory, up to `limit` bytes, following redirects only to https or
// the same host. Calls `done` with the bytes, or with nothing (and the reason) when the server
// sent no length, more than the limit, or failed.
QNetworkReply* FetchSmall(QNetworkAccessManager& net, const QString& url, qint64 limit,
                          QObject* context,
                          std::function<void(std::optional<QByteArray>, QString)> done);
// A GET as the update makes it: the program's name as agent, redirects checked.
QNetworkReply* UpdateGet(QNetworkAccessManager& net, const QString& url);

class Toption_form;
// Connects the options window's check-now button to `check` (the button waits while a check
// runs). It stays hidden as shipped.
void AttachCheckNow(UpdateCheck& check, Toption_form& options);
