/*
 * Fetches an update descriptor, asks the user, and either opens a page or downloads signed files
 * and hands them to Upgrade. The check runs first: descriptor, version test, question, then
 * signature file, and only a signature that holds passes the lists and signed facts to the window.
 * The window fetches one file at a time, each finished reply starting the next, and keeps its
 * progress in members that are reset per run or per file. Replies arrive through signals, so an
 * abort can re-enter these methods, and flags are set before aborting for that reason. A failed or
 * cancelled download removes the files and folders it recorded.
 */
#include "output/update_window.h"

#include <fcntl.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <climits>
#include <cstdio>

#include "output/about_window.h"
#include "output/option_window.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "ui/skin/form_style.h"

namespace {

const QString kTips = QStringLiteral("Tips");
const QString kNoNetwork =
    QStringLiteral("Can not updating, please check your network connection!");
const QString kDownloadError = QStringLiteral("Downloading error! Please try again later.");

}  // namespace

QNetworkReply* UpdateGet(QNetworkAccessManager& net, const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Stampora"));
    // With this policy Qt holds a redirect until redirectAllowed is emitted, so without the
    // handler below no redirect would be followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = net.get(request);
    // The host of the URL first asked for. Every hop in a chain of redirects is compared with this
    // one, not with the hop before it.
    const QString host = QUrl(url).host();
    // A redirect may lead to https anywhere, or stay on the same server; never elsewhere in
    // the clear.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, host](const QUrl& to) {
        if (to.scheme() == QStringLiteral("https") || to.host() == host)
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

QNetworkReply* FetchSmall(QNetworkAccessManager& net, const QString& url, qint64 limit,
                          QObject* context,
                          std::function<void(std::optional<QByteArray>, QString)> done) {
    QNetworkReply* reply = UpdateGet(net, url);
    // Shared by both handlers, which outlive this call. Tying them to `context` drops them when
    // that object is destroyed, so `done` is not called into a dead owner.
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, body, limit] {
        // Reads at most one byte past the limit, which is enough to prove the answer too long
        // without holding more of it. With a limit of 65536 the body stops at 65537 and the reply
        // is aborted.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) reply->abort();
    });
    // Runs after an abort too. The abort sets an error on the reply, so an answer that was too
    // long reaches `done` as a failure.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, body, limit, done] {
        reply->deleteLater();
        // Bytes that came after the last readyRead are still in the reply, and the size test below
        // needs them.
        body->append(reply->readAll());
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->error() != QNetworkReply::NoError)
            return done(std::nullopt, reply->errorString());
        if (!length.isValid()) return done(std::nullopt, QStringLiteral("no length was sent"));
        // A connection cut early can leave a shorter body, so the count must match the announced
        // length exactly: 900 bytes of an announced 1000 are refused.
        if (body->size() > limit || length.toLongLong() != body->size())
            return done(std::nullopt, QStringLiteral("the answer is not the announced size"));
        done(*body, QString());
    });
    return reply;
}

// ---------------------------------------------------------------------------------------
// The check.

UpdateCheck::UpdateCheck(platform::Dialogs& dialogs, QString programFolder, QString dataFolder,
                         QWidget* window)
    : QObject(window),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      window_(window),
      url_(update::DescriptorUrl()),
      key_(update::PublicKey()) {
    net_.setTransferTimeout(update::kStallMs);
    // The window is made once, as a child of `window`, and reused by later checks. setFiles
    // replaces its lists before it is opened.
    form_ = new TUpdata_form(dialogs_, programFolder_, std::move(dataFolder), window);
    openPage = [](const QString& url) { return platform::ShellOpen(url); };
}

void UpdateCheck::Button_nowClick(bool interactive) {
    // Lets one check run at a time. The pointer clears itself when the reply is deleted, so
    // nothing has to reset it.
    if (reply_) return;
    interactive_ = interactive;
    // Override cursors stack, so this one needs exactly one restore, which End() makes. Every path
    // out of the check has to pass through End() once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    emit busyChanged(true);
    reply_ = FetchSmall(net_, url_, update::kMaxDescriptorBytes, this,
                        [this](std::optional<QByteArray> bytes, QString) {
                            descriptorBytes_ = bytes.value_or(QByteArray());
                            if (!bytes) {
                                // A check the user did not ask for stays silent when the server
                                // cannot be reached.
                                if (interactive_) dialogs_.message(window_, kNoNetwork, kTips);
                                return End();
                            }
                            DescriptorArrived();
                        });
}

void UpdateCheck::DescriptorArrived() {
    const std::optional<update::Descriptor> d = update::ParseDescriptor(descriptorBytes_);
    if (!d) {
        dialogs_.message(window_, QStringLiteral("Server is unavailable, please try again later!"),
                         kTips);
        return End();
    }
    descriptor_ = *d;
    // Only a strictly higher version goes on: with 2.1 running, a descriptor saying 2.1 or 2.0
    // ends here. The descriptor's version is not covered by a checked signature at this point;
    // that comes before any file is fetched.
    if (descriptor_.version <= update::ReadVersion(QString::fromLatin1(kProgramVersion))) {
        if (interactive_)
            dialogs_.message(window_, QStringLiteral("No updates available now!"), kTips);
        return End();
    }
    if (!descriptor_.hasDownload) return End();
    // The wait cursor is lifted while the question is open and set again afterwards, so that End()
    // still has one to restore.
    QApplication::restoreOverrideCursor();
    const platform::MsgResult answer =
        dialogs_.message(window_, descriptor_.message, kTips, platform::MsgButtons::OkCancel,
                         platform::MsgIcon::Information);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (answer != platform::MsgResult::Ok) return End();
    if (!descriptor_.link.isEmpty()) {
        openPage(descriptor_.link);
        return End();
    }
    // Files replace the program itself: they come only with a valid signature.
    reply_ = FetchSmall(
        net_, url_ + QStringLiteral(".sig"), update::kMaxDescriptorBytes, this,
        [this](std::optional<QByteArray> bytes, QString) {
            if (!bytes) {
                dialogs_.message(window_, kDownloadError, kTips);
                return End();
            }
            // The descriptor's bytes are passed exactly as received, since the signature covers
            // those bytes and not the parsed fields.
            const auto files = update::VerifySignature(descriptorBytes_, descriptor_, *bytes, key_);
            // Starts from the signature result, so `*files` is read below only when there is one.
            // The loop tries every save path before the first download, so one bad path stops the
            // whole update with nothing written.
            bool pathsOk = files.has_value();
            for (int i = 0; pathsOk && i < descriptor_.urls.size(); ++i)
                pathsOk = !update::DownloadPath(programFolder_, descriptor_.folders[i],
                                                descriptor_.urls[i])
                               .isEmpty();
            if (!pathsOk) {
                dialogs_.message(window_, kDownloadError, kTips);
                return End();
            }
            form_->setFiles(descriptor_.urls, descriptor_.folders, *files);
            // The check ends before the window opens, so the wait cursor is gone and the button is
            // free while the download runs.
            End();
            skin::CentreOnScreen(form_);
            form_->open();
        });
}

// The single way out of a check: undoes the cursor and the busy state set in Button_nowClick, then
// tells listeners.
void UpdateCheck::End() {
    QApplication::restoreOverrideCursor();
    emit busyChanged(false);
    emit checkEnded();
}

// ---------------------------------------------------------------------------------------
// The window.

TUpdata_form::TUpdata_form(platform::Dialogs& dialogs, QString programFolder, QString dataFolder,
                           QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Update"), 436, 145, parent),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      dataFolder_(std::move(dataFolder)) {
    net_.setTransferTimeout(update::kStallMs);
    setStyleSheet(form_look::FormStyleSheet());
    setWindowModality(Qt::ApplicationModal);
    Label6 = form_look::Caption(QStringLiteral("Updating ..."), this, 24, 20, 200);
    Label1 = form_look::Caption(QStringLiteral("[1/1]"), this, 332, 20, 80);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Gauge1 = new QProgressBar(this);
    Gauge1->setGeometry(24, 48, 388, 22);
    // A range of 0 to 1 at value 0 shows an empty bar. Qt would draw a range of 0 to 0 as a moving
    // busy bar.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->setFormat(QStringLiteral("0 %"));
    CANCEL_BUTTON = new skin::ImageButton(skin::Glyph::Cancel, QStringLiteral("Cancel"), this);
    CANCEL_BUTTON->setGeometry(296, 92, 116, 34);
    Button_OK = new skin::ImageButton(skin::Glyph::Ok, QStringLiteral("Download Now"), this, true);
    Button_OK->setGeometry(172, 92, 116, 34);
    // The button stays hidden because the download starts by itself: showEvent starts the timer,
    // and the timer calls the button's handler half a second later.
    Button_OK->hide();
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TUpdata_form::Timer1Timer);
    connect(CANCEL_BUTTON, &QAbstractButton::clicked, this, &TUpdata_form::CANCEL_BUTTONClick);
    connect(Button_OK, &QAbstractButton::clicked, this, &TUpdata_form::Button_OKClick);

    startUpgrade = [this] {
        // The name is joined without a separator, so programFolder_ must end with a slash.
        // Update.dat in Finish() relies on the same.
        return QProcess::startDetached(programFolder_ + QStringLiteral("Upgrade"), {},
                                       programFolder_);
    };
    endApplication = [] { QApplication::quit(); };
}

TUpdata_form::~TUpdata_form() {
    if (reply_) reply_->abort();
}

void TUpdata_form::setFiles(const QStringList& urls, const QStringList& folders,
                            const QHash<QString, update::SignedFile>& signedFiles) {
    urls_ = urls;
    folders_ = folders;
    signed_ = signedFiles;
}

void TUpdata_form::showEvent(QShowEvent* e) {
    skin::SkinDialog::showEvent(e);
    Label1->setText(QStringLiteral("[1/%1]").arg(urls_.size()));
    // Being shown again during a download does no harm, as Button_OKClick returns while one is
    // active.
    Timer1->start();
}

void TUpdata_form::closeEvent(QCloseEvent* e) {
    // Button_OKClick disabled the button for the run; closing makes it ready for the next time the
    // window opens.
    Button_OK->setEnabled(true);
    skin::SkinDialog::closeEvent(e);
}

void TUpdata_form::Timer1Timer() {
    Timer1->stop();
    Button_OKClick();
}

void TUpdata_form::Button_OKClick() {
    if (active_) return;
    Button_OK->setEnabled(false);
    cancel_ = false;
    active_ = true;
    // The first entry is the program's name and the saved paths follow it. Finish() splits the
    // list on that order.
    handOff_ = QStringList{QStringLiteral("Stampora")};
    saved_.clear();
    madeFolders_.clear();
    index_ = 0;
    // A release may list no file at all: it hands over just the program to restart.
    if (urls_.isEmpty()) return Finish();
    StartFile();
}

// Prepares one file and sends its request, then returns. FileFinished carries on from there, and
// index_ says which entry of the parallel lists is in work.
void TUpdata_form::StartFile() {
    const QString url = urls_[index_];
    // The path is worked out again although the check already did so, because the disk may have
    // changed since then.
    const QString path = update::DownloadPath(programFolder_, folders_[index_], url);
    if (path.isEmpty()) return Fail(kDownloadError);
    length_ = -1;
    received_ = 0;
    refused_ = false;
    hash_.reset();
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->setFormat(QStringLiteral("0 %"));
    Label1->setText(QStringLiteral("[%1/%2]").arg(index_ + 1).arg(urls_.size()));
    // The folders on the way that are not there yet, made now and removed again on failure.
    QStringList missing;
    // Walks up from the file's folder to the first one that exists, before mkpath makes them all.
    // With only /p present and /p/a/b wanted, the list becomes /p/a, /p/a/b, outermost first.
    for (QString f = QFileInfo(path).absolutePath(); !QFileInfo::exists(f);
         f = QFileInfo(f).absolutePath())
        missing.prepend(f);
    QDir().mkpath(QFileInfo(path).absolutePath());
    madeFolders_ << missing;
    // Fetched under a fresh hidden name beside it; the saved name is taken only when whole.
    savedName_ = path;
    const QFileInfo saved(path);
    bool opened = false;
    for (int attempt = 0; !opened && attempt < 100; ++attempt) {
        // The random part is 24 bits in base 36, at most five characters (0xffffff is "9zldr").
        // NewOnly refuses a name already taken, so a clash leads to another try and never
        // overwrites a file.
        file_.setFileName(saved.absolutePath() + "/." + saved.fileName() + ".download-" +
                          QString::number(QRandomGenerator::global()->generate() & 0xffffff, 36));
        opened = file_.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!opened) {
        dialogs_.message(parentWidget(),
                         QStringLiteral("Can not write ") + path + ": " + file_.errorString(),
                         windowTitle(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        RemoveDownloads();
        return End(false);
    }
    // Recorded only once this run has created the file, so RemoveDownloads cannot delete one that
    // was there before.
    saved_ << file_.fileName();
    reply_ = UpdateGet(net_, url);
    connect(reply_, &QNetworkReply::readyRead, this, &TUpdata_form::ReadChunks);
    connect(reply_, &QNetworkReply::finished, this, &TUpdata_form::FileFinished);
}

// Moves what has arrived to disk, hash and gauge. It is called on readyRead and once more from
// FileFinished for the remainder.
void TUpdata_form::ReadChunks() {
    QNetworkReply* r = reply_;
    if (!r || refused_) return;
    // The length is taken once per file, at the first data. Without the header the file is refused
    // and length_ stays -1, which FileFinished tests.
    if (length_ < 0) {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) return Refuse(r);
        length_ = length.toLongLong();
        Gauge1->setRange(0, int(std::min<qint64>(length_, INT_MAX)));
    }
    // The smaller of the two sizes rules. With 5000 announced and 4000 signed, three chunks of
    // 1024 pass (3072), and a full fourth would make 4096, so it is refused before being written.
    const qint64 allowed = std::min(length_, signed_.value(urls_[index_]).size);
    char chunk[1024];
    while (r->bytesAvailable() > 0) {
        const qint64 n = r->read(chunk, sizeof chunk);
        if (n <= 0) break;
        // More than announced or signed is cut off here, and fails when the reply ends.
        if (received_ + n > allowed || file_.write(chunk, n) != n) return Refuse(r);
        // Only bytes that reached the file are hashed and counted, so both describe what is on
        // disk. At 3072 of 4000 bytes the gauge reads 77 %.
        hash_.addData(QByteArrayView(chunk, n));
        received_ += n;
        Gauge1->setValue(int(std::min<qint64>(received_, INT_MAX)));
        Gauge1->setFormat(QString::number(qRound(double(received_) / double(length_) * 100.0)) +
                          QStringLiteral(" %"));
    }
}

void TUpdata_form::Refuse(QNetworkReply* r) {
    // The flag comes first because abort() emits finished at once: FileFinished then runs inside
    // this call, and its own ReadChunks must do nothing. A reply already finished is not aborted,
    // which is the case when FileFinished itself led here.
    refused_ = true;
    if (!r->isFinished()) r->abort();
}

void TUpdata_form::FileFinished() {
    QNetworkReply* r = reply_;
    if (!r) return;
    ReadChunks();
    // Cleared before any message box or the next StartFile, which puts a new reply here. The old
    // one stays usable through `r`, since deleteLater waits for the event loop.
    reply_ = nullptr;
    r->deleteLater();
    // Buffered data can still fail to reach the disk, so flush is tested before the file is
    // closed.
    const bool written = !refused_ && file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    // Tested before the errors, because cancelling aborts the reply and would otherwise be
    // reported as a failed download.
    if (cancel_) {
        RemoveDownloads();
        return End(false);
    }
    // No usable length means no answer arrived that could be saved, which is reported as a network
    // problem.
    if (length_ < 0) return Fail(kNoNetwork);
    const update::SignedFile expected = signed_.value(urls_[index_]);
    // All must agree: the bytes received, the announced length, the signed size and the signed
    // hash. A URL without signed facts gives an empty hash, which never equals a 32-byte digest.
    if (r->error() != QNetworkReply::NoError || !written || received_ != length_ ||
        received_ != expected.size || hash_.result() != expected.sha256)
        return Fail(kDownloadError);
    // Never over a file that appeared under the saved name meanwhile.
    if (::renameat2(AT_FDCWD, QFile::encodeName(file_.fileName()).constData(), AT_FDCWD,
                    QFile::encodeName(savedName_).constData(), RENAME_NOREPLACE) != 0)
        return Fail(kDownloadError);
    // From here a later failure must remove the file under its final name, so the record follows
    // the rename.
    saved_.last() = savedName_;
    handOff_ << savedName_;
    if (++index_ < urls_.size()) return StartFile();
    Finish();
}

void TUpdata_form::Fail(const QString& text) {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    file_.close();
    RemoveDownloads();
    dialogs_.message(parentWidget(), text, QStringLiteral("Tips"));
    End(false);
}

// Undoes the run: files first, then folders from the innermost out, since rmdir takes only empty
// ones. A folder that holds anything else stays. The lists are cleared, so a second call does
// nothing.
void TUpdata_form::RemoveDownloads() {
    for (const QString& p : saved_) QFile::remove(p);
    saved_.clear();
    for (auto f = madeFolders_.crbegin(); f != madeFolders_.crend(); ++f) QDir().rmdir(*f);
    madeFolders_.clear();
}

void TUpdata_form::Finish() {
    Gauge1->setFormat(QStringLiteral("100 %"));
    dialogs_.message(parentWidget(),
                     QStringLiteral("Downloading finished, the software will restart to complete "
                                    "update."),
                     QStringLiteral("Tips"));
    // QSaveFile writes aside and renames on commit, so a failed write leaves no partial Update.dat
    // for Upgrade to read.
    QSaveFile dat(programFolder_ + QStringLiteral("Update.dat"));
    if (!dat.open(QIODevice::WriteOnly) ||
        dat.write(update::HandOffText(handOff_.first(), handOff_.mid(1))) < 0 || !dat.commit()) {
        RemoveDownloads();
        dialogs_.message(
            this, QStringLiteral("Can not write ") + dat.fileName() + ": " + dat.errorString(),
            QStringLiteral("Tips"));
        return End(false);
    }
    const platform::IniFile ini = platform::SetupIni(dataFolder_);
    ini.writeInteger(platform::kSetupSection, QStringLiteral("Date_count"), 0);
    ini.writeString(platform::kSetupSection, QStringLiteral("Date"),
                    QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (startUpgrade()) {
        // Listeners hear of the hand-off before the program is told to quit.
        End(true);
        endApplication();
        return;
    }
    dialogs_.message(parentWidget(),
                     QStringLiteral("Restart failed, please close other programs and try again."),
                     QStringLiteral("Tips"));
    End(false);
}

void TUpdata_form::End(bool handedOff) {
    // Cleared before close() and the signal, so a listener that starts a new download is not
    // turned away.
    active_ = false;
    close();
    emit downloadEnded(handedOff);
}

void TUpdata_form::CANCEL_BUTTONClick() {
    if (!active_) {
        close();
        return;
    }
    // Asks only when some data of the current file has arrived; before that, cancelling loses
    // nothing of it.
    if (Gauge1->value() > 0 &&
        dialogs_.message(parentWidget(),
                         QStringLiteral("In updating process, are you sure to exit?"),
                         QStringLiteral("Tips"), platform::MsgButtons::OkCancel,
                         platform::MsgIcon::Question) != platform::MsgResult::Ok)
        return;
    cancel_ = true;
    if (reply_) {
        reply_->abort();  // finishes the file, which sees the flag
    } else {
        RemoveDownloads();
        End(false);
    }
}

void AttachCheckNow(UpdateCheck& check, Toption_form& options) {
    // The signal's argument becomes `interactive`. Qt drops both connections when either object is
    // destroyed.
    QObject::connect(&options, &Toption_form::checkNowClicked, &check,
                     &UpdateCheck::Button_nowClick);
    QObject::connect(&check, &UpdateCheck::busyChanged, &options, &Toption_form::setCheckNowBusy);
}
