// The update check and download against a real HTTP server on 127.0.0.1, with updates signed
// at test time, and Upgrade putting the downloads in place: a good two-file update lands and
// restarts; unsigned, tampered, short, escaping or cancelled ones leave nothing behind.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>

#include "core/app_state.h"
#include "local_http.h"
#include "main/program_windows.h"
#include "output/option_window.h"
#include "output/update_check.h"
#include "output/update_window.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "support/fixtures.h"
#include "upgrade/apply.h"

using testing_support::BuildDir;
using testing_support::MakeFolder;
using testing_support::WriteFile;

namespace {

// The failure tests compare this whole string with the second message shown, since the first is
// the release's own text.
const QString kDownloadError = QStringLiteral("Downloading error! Please try again later.");

// A fresh Ed25519 pair for each object, so a signature made with one Key does not verify with
// another. The buffers get their full size in the member initialisers because
// crypto_sign_keypair() writes straight into them.
struct Key {
    QByteArray pub{crypto_sign_PUBLICKEYBYTES, 0};
    QByteArray sec{crypto_sign_SECRETKEYBYTES, 0};
    Key() {
        // sodium_init() returns 0 the first time, 1 when it has already run and -1 on failure, so
        // a second Key in the same program passes too.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                            reinterpret_cast<unsigned char*>(sec.data()));
    }
};

// A release as the server offers it. The descriptor and signature are computed on request rather
// than stored, because they contain the server's URLs and must follow changes a test makes to the
// files.
struct Publication {
    QString version = "5.3";
    QString message = "Version 5.3 is out.\n";
    struct File {
        QString path;  // on the server, ends with the published name
        QString folderLine;
        QByteArray body;
    };
    QList<File> files;

    // Builds the version line, the message, then two lines per file (URL and folder line) between
    // the download and end marks. The message has to bring its own final newline; without it the
    // download mark would run on at the end of the message's last line.
    QByteArray descriptor(const LocalHttp& http) const {
        QByteArray d = version.toUtf8() + "\n" + message.toUtf8() + "<download>\n";
        for (const File& f : files)
            d += http.url(f.path).toUtf8() + "\n" + f.folderLine.toUtf8() + "\n";
        return d + "<end>\n";
    }
    // Returns one "sha256 <hex> <size> <url>" line per file, followed by the signature line. For
    // the library of TwoFiles() the size field is 3011. With no files the result is the signature
    // line alone.
    QByteArray signature(const LocalHttp& http, const Key& key) const {
        QByteArray manifest;
        for (const File& f : files)
            manifest += "sha256 " +
                        QCryptographicHash::hash(f.body, QCryptographicHash::Sha256).toHex() + " " +
                        QByteArray::number(f.body.size()) + " " + http.url(f.path).toUtf8() + "\n";
        // The signature covers the descriptor followed by the manifest, so a change to the
        // version, a folder line, a hash or a size breaks it. A verifier has to join the two in
        // this same order.
        const QByteArray message = descriptor(http) + manifest;
        // Ed25519 signatures have the fixed length crypto_sign_BYTES, which is why the length
        // output of crypto_sign_detached() can be null.
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             size_t(message.size()),
                             reinterpret_cast<const unsigned char*>(key.sec.constData()));
        return manifest + "ed25519 " + sig.toHex() + "\n";
    }
    // Publishes descriptor, signature and files.
    void publish(LocalHttp& http, const Key& key) const {
        // Signing happens here, from the bodies held in this object. A later put() under the same
        // path replaces what is served but not what was signed, which is how tests damage a
        // release.
        http.put("/up.txt", descriptor(http));
        http.put("/up.txt.sig", signature(http, key));
        for (const File& f : files) http.put(f.path, f.body);
    }
};

Publication TwoFiles() {
    Publication r;
    // The new main program marks that it was started.
    const QByteArray program = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n# " +
                               QByteArray(5000, 'S') + "\n";
    // An empty folder line means the program folder itself; subfolders are written with a leading
    // backslash. The library is 3000 + 11 = 3011 bytes, a size the damaged variants in later tests
    // rely on.
    r.files = {{"/files/Stampora_", "Folder: ", program},
               {"/files/libffpack.so1", "Folder: \\Data", QByteArray(3000, 'L') + "new library"}};
    return r;
}

// A program folder with the files an update replaces.
QString ProgramFolder(const QString& name) {
    // The result ends in a slash, and callers append file names to it directly.
    const QString folder = MakeFolder(name) + '/';
    QDir().mkpath(folder + "Data");
    WriteFile(folder + "Stampora", "#!/bin/sh\nexit 0\n");
    // Upgrade refuses to hand over to a program that is not executable, so the owner's execute bit
    // is added here.
    QFile::setPermissions(folder + "Stampora",
                          QFile::permissions(folder + "Stampora") | QFileDevice::ExeOwner);
    WriteFile(folder + "Data/libffpack.so", "old library");
    return folder;
}

// One check with its window, the test's server and key, recording what it would start.
struct Check {
    // Members are built in the order they are declared and destroyed in reverse. The dialogs, the
    // window and both folders must stay above `check`, whose constructor receives them.
    platform::ScriptedDialogs dialogs;
    QWidget window;
    QString folder;
    QString data;
    UpdateCheck check;
    int upgradesStarted = 0;
    int ended = 0;
    QStringList opened;

    Check(const LocalHttp& http, const Key& key, const QString& name)
        : folder(ProgramFolder(name)),
          data(MakeFolder(name + "-data") + '/'),
          check(dialogs, folder, data, &window) {
        check.setDescriptorUrl(http.url("/up.txt"));
        check.setPublicKey(key.pub);
        // A server on this machine that sends nothing for two seconds has stalled.
        check.setStallTimeout(2000);
        // Counts the call and reports success, since the incremented counter is above zero. No
        // process is started, so the downloads stay under their saved names for the test to
        // inspect.
        check.window().startUpgrade = [this] { return ++upgradesStarted > 0; };
        // Counting instead of quitting keeps the test process alive after a finished download.
        check.window().endApplication = [this] { ++ended; };
        check.openPage = [this](const QString& url) {
            opened << url;
            return true;
        };
    }
    // Runs the check and, when the window opens, the download to its end.
    void run(bool interactive = true) {
        // Both spies are connected before the click so that no signal is lost. wait() reacts to a
        // signal emitted while it runs, so this relies on the check and the download ending from
        // the event loop, not inside Button_nowClick().
        QSignalSpy checked(&check, &UpdateCheck::checkEnded);
        QSignalSpy downloaded(&check.window(), &TUpdata_form::downloadEnded);
        check.Button_nowClick(interactive);
        ASSERT_TRUE(checked.wait(30000));
        // A hidden window after checkEnded means no download was started, and waiting for
        // downloadEnded would then run into the timeout.
        if (check.window().isVisible()) {
            ASSERT_TRUE(downloaded.wait(60000));
        }
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : dialogs.messages()) out << m.text;
        return out;
    }
    // Lists the program folder first, then Data with its prefix. Hidden files are included so that
    // a leftover temporary file shows up. QDir sorts by name ignoring case, which puts "started"
    // between "Stampora" and "Upgrade" in the expected lists. Other subfolders are not looked
    // into.
    QStringList files() const {
        QStringList out;
        const auto all = QDir::Files | QDir::Hidden;
        for (const QString& f : QDir(folder).entryList(all)) out << f;
        for (const QString& f : QDir(folder + "Data").entryList(all)) out << "Data/" + f;
        return out;
    }
};

}  // namespace

// Runs descriptors that must end without a download window. Version 5.2 counts as the current one
// and 6.0 as newer. "nan" and "inf" matter because number parsers commonly accept them, and an
// infinite version would compare as newer than any other.
TEST(UpdateCheck, NothingNewLinksAndNoNetwork) {
    LocalHttp http;
    Key key;
    const struct {
        const char* what;
        QByteArray descriptor;
        bool sendLength;
        bool interactive;
        QStringList texts;
        QStringList opened;
        // -1 means no stall and 0 sends no body at all. With 8 the client gets "6.0\nHell", so it
        // already has a complete, newer version number but must still report a network failure.
        qint64 holdAfter = -1;  // the server stalls after this much of the descriptor
    } cases[] = {
        {"same version",
         "5.2\nHello\n<download>\n<end>\n",
         true,
         true,
         {"No updates available now!"},
         {}},
        {"not a number",
         "abc\nHello\n<download>\n<end>\n",
         true,
         true,
         {"No updates available now!"},
         {}},
        {"same version, quietly", "5.2\nHello\n<download>\n<end>\n", true, false, {}, {}},
        {"no download part", "6.0\nHello\n", true, true, {}, {}},
        {"a page",
         "6.0\nSee the news.\n<link>https://example.invalid/new\n<download>\n<end>\n",
         true,
         true,
         {"See the news.\n\n"},
         {"https://example.invalid/new"}},
        {"no length",
         "6.0\nHello\n<download>\n<end>\n",
         false,
         true,
         {"Can not updating, please check your network connection!"},
         {}},
        {"no length, quietly", "6.0\nHello\n<download>\n<end>\n", false, false, {}, {}},
        {"not a finite number",
         "nan\nHello\n<download>\n<end>\n",
         true,
         true,
         {"No updates available now!"},
         {}},
        {"infinite",
         "inf\nHello\n<download>\n<end>\n",
         true,
         true,
         {"No updates available now!"},
         {}},
        {"stalls after its headers",
         "6.0\nHello\n<download>\n<end>\n",
         true,
         true,
         {"Can not updating, please check your network connection!"},
         {},
         0},
        {"stalls half-way",
         "6.0\nHello\n<download>\n<end>\n",
         true,
         true,
         {"Can not updating, please check your network connection!"},
         {},
         8},
        {"too large",
         "6.0\n" + QByteArray(70000, 'x') + "\n<download>\n<end>\n",
         true,
         true,
         {"Can not updating, please check your network connection!"},
         {}},
    };
    for (const auto& c : cases) {
        // Sets the body alone; the other fields keep their defaults, so a case differs from a
        // healthy answer just by what the next two lines change.
        LocalHttp::File f{c.descriptor};
        f.sendLength = c.sendLength;
        f.holdAfter = c.holdAfter;
        http.put("/up.txt", f);
        // The case's name goes into the folder name, for example "check-same-version", which keeps
        // the cases from sharing files or settings.
        Check check(http, key, QString("check-") + QString(c.what).replace(' ', '-'));
        check.run(c.interactive);
        EXPECT_EQ(check.texts(), c.texts) << c.what;
        EXPECT_EQ(check.opened, c.opened) << c.what;
        EXPECT_FALSE(check.check.window().isVisible()) << c.what;
        // None of these descriptors offers a file to download, or they fail to arrive, so the
        // signature must not even be requested.
        EXPECT_FALSE(http.requested.contains("/up.txt.sig")) << c.what;
    }
}

TEST(UpdateCheck, ASignedTwoFileUpdateLandsAndUpgradeRestartsIntoIt) {
    LocalHttp http;
    Key key;
    const Publication release = TwoFiles();
    release.publish(http, key);
    Check check(http, key, "good");
    // Starting from 5 makes the later check for 0 meaningful: the value must have been reset by
    // the update, not merely have been absent.
    platform::SetupIni(check.data).writeInteger(platform::kSetupSection, "Date_count", 5);
    QSignalSpy gauge(check.check.window().Gauge1, &QProgressBar::valueChanged);
    check.run();

    EXPECT_EQ(check.texts(), QStringList({"Version 5.3 is out.\n",
                                          "Downloading finished, the software will restart to "
                                          "complete update."}));
    EXPECT_GT(gauge.count(), 2) << "the gauge moves with the chunks";
    EXPECT_EQ(check.check.window().Gauge1->format(), "100 %");
    EXPECT_EQ(check.upgradesStarted, 1);
    EXPECT_EQ(check.ended, 1);
    QFile dat(check.folder + "Update.dat");
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    // The hand-off names the program without a folder, then the full paths of the downloads under
    // their saved names, in release order and with CRLF line ends.
    EXPECT_EQ(dat.readAll(), "Stampora\r\n" + (check.folder + "Stampora_").toUtf8() + "\r\n" +
                                 (check.folder + "Data/libffpack.so1").toUtf8() + "\r\n");
    dat.close();
    const platform::IniFile ini = platform::SetupIni(check.data);
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(ini.readInteger(platform::kSetupSection, "Date_count", -1), 0);
    EXPECT_EQ(ini.readString(platform::kSetupSection, "Date", ""),
              QDate::currentDate().toString("yyyy-MM-dd"));

    // The real Upgrade, from the program folder, puts them in place and starts the program.
    QFile::copy(BuildDir() + "Upgrade", check.folder + "Upgrade");
    // Watching starts before Upgrade does, so the creation of the marker file cannot be missed.
    // The signal also fires for Upgrade's own changes in the folder, so the loop below looks for
    // the marker again after each one.
    QFileSystemWatcher watcher({check.folder});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    QProcess upgrade;
    upgrade.setWorkingDirectory(check.folder);
    upgrade.start(check.folder + "Upgrade", {});
    // Upgrade's exit does not mean the program it started has already run; that is a separate
    // process, and its marker may appear later.
    ASSERT_TRUE(upgrade.waitForFinished(60000));
    EXPECT_EQ(upgrade.exitCode(), 0) << upgrade.readAllStandardError().toStdString();
    // The stand-in program marks that it was started.
    while (!QFile::exists(check.folder + "started")) ASSERT_TRUE(changed.wait(30000));
    QFile lib(check.folder + "Data/libffpack.so");
    ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
    EXPECT_EQ(lib.readAll(), release.files[1].body);
    // Both downloads and Update.dat are gone and no temporary file is left; Upgrade itself stays.
    EXPECT_EQ(check.files(), QStringList({"Stampora", "started", "Upgrade", "Data/libffpack.so"}));
    EXPECT_TRUE(QFileInfo(check.folder + "Stampora").isExecutable());
}

TEST(UpdateCheck, AReleaseMadeByTheReleaseToolIsAccepted) {
    const QString work = MakeFolder("release-tool") + '/';
    const QString tool = testing_support::SourceDir() + "scripts/make-update";
    QProcess make;
    make.start(tool, {"--new-key", work + "release.pem"});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    Key key;
    // The tool prints the new public key as hex. Just `pub` is replaced, because the tool signs
    // with its own key file and `sec` is not used in this test.
    key.pub = QByteArray::fromHex(make.readAllStandardOutput().trimmed());
    ASSERT_EQ(key.pub.size(), crypto_sign_PUBLICKEYBYTES);

    // The server has to exist before the tool's second run, which writes the server's URL into the
    // descriptor it signs.
    LocalHttp http;
    WriteFile(work + "libffpack.so", "library of the new release");
    // The last argument pairs a local file with its folder in the program, here Data. The tool
    // publishes the file under its name plus an underscore.
    make.start(tool, {"--key", work + "release.pem", "--version", "5.3", "--message", "Better.",
                      "--base-url", http.url("/files"), "--out", work + "out",
                      work + "libffpack.so=Data"});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    for (const QString& f : {QString("up.txt"), QString("up.txt.sig"), QString("libffpack.so_")}) {
        QFile file(work + "out/" + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        // The descriptor and its signature go to the root, where Check looks for them, and the
        // library goes below /files to match the base URL given to the tool.
        http.put(f.startsWith("up") ? "/" + f : "/files/" + f, file.readAll());
    }
    Check check(http, key, "release-tool-check");
    check.run();
    EXPECT_EQ(check.upgradesStarted, 1) << check.texts().join(" | ").toStdString();
    // Upgrade is not run here, so the library still has its saved name.
    QFile got(check.folder + "Data/libffpack.so_");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "library of the new release");
}

// `change` edits the release before it is signed, so those cases carry a valid signature and must
// be refused for their paths alone. `damage` alters what the server sends afterwards, so the
// signed size or hash no longer matches, or the answer never completes.
TEST(UpdateCheck, UntrustworthyOrBrokenDownloadsLeaveNothing) {
    Key key;
    // Signs the first case, while Check is given `key`; the signature is well formed but belongs
    // to the wrong pair.
    Key stranger;
    const struct {
        const char* what;
        std::function<void(Publication&)> change;  // before publishing
        std::function<void(LocalHttp&)> damage;    // after
        const Key* signer;
        bool asked;  // whether the download window opened
    } cases[] = {
        {"wrong signature", {}, {}, &stranger, false},
        {"no signature",
         {},
         [](LocalHttp& h) { h.put("/up.txt.sig", LocalHttp::File{}); },
         &key,
         false},
        {"tampered file",
         {},
         [](LocalHttp& h) { h.put("/files/libffpack.so1", QByteArray(3011, 'X')); },
         &key,
         true},
        {"second file short",
         {},
         [](LocalHttp& h) {
             // Sends the correct 3011 bytes but announces 3511, so the transfer ends 500 bytes
             // early although the content is what was signed.
             LocalHttp::File f{QByteArray(3000, 'L') + "new library"};
             f.announced = f.body.size() + 500;
             h.put("/files/libffpack.so1", f);
         },
         &key,
         true},
        {"server gone mid-file",
         {},
         [](LocalHttp& h) {
             // The connection drops after 1500 of the 3011 bytes.
             LocalHttp::File f{QByteArray(3000, 'L') + "new library"};
             f.stopAfter = 1500;
             h.put("/files/libffpack.so1", f);
         },
         &key,
         true},
        {"larger than signed",
         {},
         [](LocalHttp& h) { h.put("/files/libffpack.so1", QByteArray(9000, 'L')); },
         &key,
         true},
        {"parent folder",
         [](Publication& r) { r.files[1].folderLine = "Folder: ..\\..\\"; },
         {},
         &key,
         false},
        {"absolute folder",
         [](Publication& r) { r.files[1].folderLine = "Folder: \\/tmp"; },
         {},
         &key,
         false},
        {"name up", [](Publication& r) { r.files[1].path = "/files/.."; }, {}, &key, false},
        {"saved as an installed file",
         [](Publication& r) { r.files[1].path = "/files/libffpack.so"; },
         {},
         &key,
         false},
        {"saved as the program",
         [](Publication& r) { r.files[0].path = "/files/Stampora"; },
         {},
         &key,
         false},
        {"tampered, into folders of its own",
         [](Publication& r) { r.files[1].folderLine = "Folder: \\Plugins\\Extra"; },
         [](LocalHttp& h) { h.put("/files/libffpack.so1", QByteArray(3011, 'X')); }, &key, true},
        {"server stalls mid-file",
         {},
         [](LocalHttp& h) {
             // Nothing calls release() in this test, so the remaining 1511 bytes never come and
             // the two-second stall limit has to end the download.
             LocalHttp::File f{QByteArray(3000, 'L') + "new library"};
             f.holdAfter = 1500;
             h.put("/files/libffpack.so1", f);
         },
         &key,
         true},
    };
    for (const auto& c : cases) {
        // A new server per case starts with an empty request list, which the check of `asked`
        // below depends on.
        LocalHttp http;
        Publication release = TwoFiles();
        // An empty std::function throws when called, so cases without a change or damage are
        // skipped here.
        if (c.change) c.change(release);
        release.publish(http, *c.signer);
        if (c.damage) c.damage(http);
        Check check(http, key, QString("bad-") + QString(c.what).replace(' ', '-'));
        check.run();
        // value(1) yields an empty string when fewer than two messages were shown, so a lacking
        // error fails the comparison instead of reading past the list.
        EXPECT_EQ(check.texts().value(1), kDownloadError) << c.what;
        // In the cases that fail at the second file, the first one has already been requested, so
        // its download has to be removed as well.
        EXPECT_EQ(check.files(), QStringList({"Stampora", "Data/libffpack.so"})) << c.what;
        // files() does not look into other subfolders. This catches the Plugins and Extra folders
        // of the case that installs into folders of its own, which must disappear with the failed
        // download.
        EXPECT_EQ(QDir(check.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{"Data"})
            << c.what;
        QFile installed(check.folder + "Data/libffpack.so");
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(installed.readAll(), "old library") << c.what;
        EXPECT_EQ(check.upgradesStarted, 0) << c.what;
        EXPECT_EQ(http.requested.contains("/files/Stampora_"), c.asked) << c.what;
        // Belongs to the case whose folder line names /tmp as an absolute path.
        EXPECT_FALSE(QFile::exists("/tmp/libffpack.so1")) << c.what;
    }
}

// A signed release that lists no file still finishes: Update.dat names only the program, and
// Upgrade is started to restart it.
TEST(UpdateCheck, AReleaseOfNoFilesHandsOverOnlyTheProgram) {
    LocalHttp http;
    Key key;
    // The file list stays empty, so the end mark follows the download mark directly and the
    // signature covers the descriptor alone.
    Publication release;
    release.publish(http, key);
    Check check(http, key, "no-files");
    check.run();
    EXPECT_EQ(check.texts(), QStringList({"Version 5.3 is out.\n",
                                          "Downloading finished, the software will restart to "
                                          "complete update."}));
    EXPECT_EQ(check.upgradesStarted, 1);
    QFile dat(check.folder + "Update.dat");
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    EXPECT_EQ(dat.readAll(), "Stampora\r\n");
}

// A file put under the saved name while the download runs is neither replaced nor removed.
TEST(UpdateCheck, AFileThatAppearsUnderTheSavedNameStays) {
    LocalHttp http;
    Key key;
    const Publication release = TwoFiles();
    release.publish(http, key);
    LocalHttp::File held{release.files[0].body};
    // Stops the first file after 100 bytes, which gives the test a fixed point in mid-download at
    // which to create the other file.
    held.holdAfter = 100;
    http.put("/files/Stampora_", held);
    Check check(http, key, "appears");
    QSignalSpy checked(&check.check, &UpdateCheck::checkEnded);
    QSignalSpy downloaded(&check.check.window(), &TUpdata_form::downloadEnded);
    QSignalSpy holding(&http, &LocalHttp::holding);
    check.check.Button_nowClick(true);
    ASSERT_TRUE(checked.wait(30000));
    // The hold may already have been reached while the line above was waiting, and wait() would
    // not see that earlier signal, so the count is tested first.
    ASSERT_TRUE(holding.count() > 0 || holding.wait(30000));
    // The name was free when the download began, so a check made just at the start could not
    // notice this file.
    WriteFile(check.folder + "Stampora_", "someone else's");
    http.release();
    ASSERT_TRUE(downloaded.wait(30000));
    EXPECT_EQ(check.texts().value(1), kDownloadError);
    EXPECT_EQ(check.upgradesStarted, 0);
    QFile other(check.folder + "Stampora_");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's");
    // The other file is still listed, and no partial download or Update.dat lies beside it.
    EXPECT_EQ(check.files(), QStringList({"Stampora", "Stampora_", "Data/libffpack.so"}));
}

// Cancelling asks for confirmation once data has arrived and the gauge has moved; before that it
// ends the download without the question.
TEST(UpdateCheck, CancelBeforeAndAfterTheFirstChunk) {
    Key key;
    for (const bool afterFirst : {false, true}) {
        LocalHttp http;
        Publication release = TwoFiles();
        release.publish(http, key);
        LocalHttp::File held{release.files[0].body};
        // 0 holds back the whole body, so the gauge cannot move. 2048 lets through part of the
        // body, which is more than 5000 bytes long, so the download is under way but cannot
        // finish.
        held.holdAfter = afterFirst ? 2048 : 0;
        http.put("/files/Stampora_", held);
        Check check(http, key, afterFirst ? "cancel-after" : "cancel-before");
        // Provides an Ok for the release message and one for the exit question, which is asked in
        // just one of the two rounds.
        check.dialogs.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::Ok};
        TUpdata_form& w = check.check.window();
        QSignalSpy checked(&check.check, &UpdateCheck::checkEnded);
        QSignalSpy downloaded(&w, &TUpdata_form::downloadEnded);
        check.check.Button_nowClick(true);
        ASSERT_TRUE(checked.wait(30000));
        if (afterFirst) {
            // The gauge may have moved before this spy was connected, so the loop looks at the
            // value before it waits.
            QSignalSpy moved(w.Gauge1, &QProgressBar::valueChanged);
            while (w.Gauge1->value() <= 0) ASSERT_TRUE(moved.wait(30000));
        } else {
            // With no body sent there is no gauge movement to wait for; the server's signal shows
            // that the request has arrived.
            QSignalSpy holding(&http, &LocalHttp::holding);
            ASSERT_TRUE(holding.wait(30000));
        }
        w.CANCEL_BUTTONClick();
        // Cancelling may end the download inside the click itself, so an already recorded signal
        // counts too.
        ASSERT_TRUE(downloaded.count() > 0 || downloaded.wait(30000));
        const QStringList texts = check.texts();
        EXPECT_EQ(texts.contains("In updating process, are you sure to exit?"), afterFirst);
        EXPECT_EQ(check.files(), QStringList({"Stampora", "Data/libffpack.so"}));
        EXPECT_EQ(check.upgradesStarted, 0);
        // Released after the checks, so the cancel must have taken effect without the rest of the
        // answer arriving.
        http.release();
    }
}

namespace {

// Update.dat in `folder` with `program` and downloads written beside their targets.
QStringList HandOff(const QString& folder, const QString& program, const QStringList& targets) {
    // The saved name is the target plus an underscore and the content names the target:
    // "Data/tool" gives "Data/tool_" holding "new Data/tool". Tests can thus tell which download
    // landed where.
    QStringList downloads;
    for (const QString& t : targets) downloads << WriteFile(folder + t + "_", "new " + t.toUtf8());
    WriteFile(folder + "Update.dat", update::HandOffText(program, downloads));
    return downloads;
}

// Runs the applier inside the test process. Its `start` hook records the program and reports
// success instead of launching it, and `ok` keeps the result carried by finished().
struct Apply {
    platform::ScriptedDialogs dialogs;
    upgrade::Applier applier;
    QStringList started;
    bool ok = false;
    explicit Apply(const QString& folder) : applier(dialogs, folder) {
        applier.start = [this](const QString& p, const QString&) {
            started << p;
            return true;
        };
    }
    void run(int timeoutMs = 60000) {
        QSignalSpy done(&applier, &upgrade::Applier::finished);
        applier.run();
        // finished() can be emitted during run() itself, for instance when nothing needs waiting
        // for, so the recorded count is tested before waiting.
        ASSERT_TRUE(done.count() > 0 || done.wait(timeoutMs));
        ok = done.first().at(0).toBool();
    }
};

}  // namespace

TEST(Upgrade, OnlyTheProgramLineRestartsAndCleansUp) {
    const QString folder = ProgramFolder("upgrade-empty");
    HandOff(folder, "Stampora", {});
    Apply a(folder);
    a.run();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.started, QStringList{"Stampora"});
    EXPECT_FALSE(QFile::exists(folder + "Update.dat"));
}

// Refused hand-offs must start nothing, show one failure message, leave the outside file unchanged
// and keep Update.dat in place.
TEST(Upgrade, RefusesHandOffsReachingOutsideItsFolder) {
    const QString outside = MakeFolder("upgrade-outside") + '/';
    // Its neighbour victim_ is the matching download name: dropping the last character would make
    // this file the target, and its content would change if a hand-off were followed out of the
    // folder.
    const QString victim = WriteFile(outside + "victim", "keep me");
    WriteFile(outside + "victim_", "evil");
    // A pipe for Update.dat must not hold the applier in open() for ever.
    ::alarm(60);
    // Covers paths that leave the folder as written (absolute, or climbing with ".."), and paths
    // that look local but lead out through a link to a file or a folder. The rest concern the
    // program's own file and Update.dat not being a regular file.
    const struct {
        const char* what;
        QString program;
        QStringList downloads;  // relative to the folder unless absolute
        std::function<void(const QString& folder)> setUp = {};  // after Update.dat is written
    } cases[] = {
        {"program with a folder", "../Stampora", {}},
        {"program elsewhere", "/bin/sh", {}},
        {"program missing", "Missing", {}},
        {"download outside", "Stampora", {outside + "victim_"}},
        {"climbing download", "Stampora", {"Data/../../upgrade-outside/victim_"}},
        {"program a link",
         "Shell",
         {},
         [](const QString& f) { QFile::link("/bin/sh", f + "Shell"); }},
        {"program not executable",
         "Stampora",
         {},
         [](const QString& f) { QFile::setPermissions(f + "Stampora", QFileDevice::ReadOwner); }},
        {"Update.dat a pipe",
         "Stampora",
         {},
         [](const QString& f) {
             // mkfifo() fails on an existing path, so the regular file has to go first.
             QFile::remove(f + "Update.dat");
             ::mkfifo(QFile::encodeName(f + "Update.dat").constData(), 0600);
         }},
        {"download through a folder link",
         "Stampora",
         {"Linked/victim_"},
         [outside](const QString& f) { QFile::link(outside, f + "Linked"); }},
        {"download a link",
         "Stampora",
         {"Data/libffpack.so_"},
         [outside](const QString& f) {
             // The download's path lies inside Data, but reading it would follow the link to the
             // outside file.
             QFile::link(outside + "victim_", f + "Data/libffpack.so_");
         }},
    };
    for (const auto& c : cases) {
        const QString folder =
            ProgramFolder(QString("upgrade-refuse-") + QString(c.what).replace(' ', '-'));
        QStringList lines;
        // Relative entries get the case's folder in front; absolute ones are passed on unchanged,
        // since leaving the folder is their point.
        for (const QString& d : c.downloads) lines << (d.startsWith('/') ? d : folder + d);
        WriteFile(folder + "Update.dat", update::HandOffText(c.program, lines));
        // Runs after Update.dat is written, because the pipe case replaces that file.
        if (c.setUp) c.setUp(folder);
        Apply a(folder);
        a.run();
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_TRUE(a.started.isEmpty()) << c.what;
        // An assertion rather than an expectation, since the next line reads element 0.
        ASSERT_EQ(a.dialogs.messages().size(), 1u) << c.what;
        EXPECT_TRUE(a.dialogs.messages()[0].text.startsWith("Updating failed!")) << c.what;
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), "keep me") << c.what;
        EXPECT_TRUE(QFile::exists(folder + "Update.dat")) << c.what;
    }
    ::alarm(0);
}

// A delivered file takes the permissions of the one it replaces: a program stays a program,
// whatever mode the download was saved with; a new file keeps the download's.
TEST(Upgrade, ReplacedFilesKeepTheirPermissions) {
    const QString folder = ProgramFolder("upgrade-modes");
    WriteFile(folder + "Data/tool", "old tool");
    ::chmod(QFile::encodeName(folder + "Data/tool").constData(), 0750);
    ::chmod(QFile::encodeName(folder + "Data/libffpack.so").constData(), 0640);
    const QStringList downloads =
        HandOff(folder, "Stampora", {"Data/tool", "Data/libffpack.so", "Data/new.txt"});
    // Gives the downloads a mode that differs from both replaced files, so a result of 0750 or
    // 0640 can have come just from the old file.
    for (const QString& d : downloads) ::chmod(QFile::encodeName(d).constData(), 0644);
    Apply a(folder);
    a.run();
    ASSERT_TRUE(a.ok);
    // The mask drops the file type bits from st_mode. If stat() fails, the zeroed struct yields 0,
    // which matches none of the expected modes.
    const auto mode = [&](const QString& name) {
        struct stat st {};
        ::stat(QFile::encodeName(folder + name).constData(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode("Data/tool"), 0750u);
    EXPECT_EQ(mode("Data/libffpack.so"), 0640u);
    EXPECT_EQ(mode("Data/new.txt"), 0644u);
    QFile tool(folder + "Data/tool");
    ASSERT_TRUE(tool.open(QIODevice::ReadOnly));
    EXPECT_EQ(tool.readAll(), "new Data/tool");
}

// While the applier waits for a program to let go of its file, the folder is swapped for a
// link to elsewhere: nothing is copied there, and the applier gives up.
TEST(Upgrade, AFolderSwappedForALinkDuringTheWaitLeadsNowhere) {
    const QString folder = ProgramFolder("upgrade-swap");
    const QString outside = MakeFolder("upgrade-swap-outside") + '/';
    QDir().mkpath(folder + "Tools");
    // Linux refuses to open a running executable for writing, so a copy of sleep serves as a file
    // that stays in use for as long as its process lives.
    QFile::copy("/bin/sleep", folder + "Tools/tool");
    WriteFile(outside + "tool", "keep me");
    QProcess running;
    running.start(folder + "Tools/tool", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    HandOff(folder, "Stampora", {"Tools/tool"});
    // With a download and a target of the same names in the outside folder, the path still
    // resolves after the swap; the applier has to notice the link itself.
    QFile::copy(folder + "Tools/tool_", outside + "tool_");
    Apply a(folder);
    // Shortens the retry period to two seconds so that the test need not sit through the normal
    // one.
    a.applier.setRetryWindow(2000);
    QSignalSpy done(&a.applier, &upgrade::Applier::finished);
    a.applier.run();
    // run() has returned without a result, which shows that the applier is waiting to retry and
    // that the swap below falls into that wait.
    ASSERT_TRUE(done.isEmpty()) << "the tool is in use";
    ASSERT_TRUE(QDir(folder).rename("Tools", "Tools.real"));
    ASSERT_TRUE(QFile::link(outside, folder + "Tools"));
    // Ends the process only after the swap, so that the file being in use is no longer what holds
    // the applier back.
    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_FALSE(done.first().at(0).toBool());
    EXPECT_TRUE(a.started.isEmpty());
    QFile victim(outside + "tool");
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "keep me");
}

TEST(Upgrade, WaitsForARunningProgramToLetGoThenGivesUpAfterTwentySeconds) {
    // One duration lies below the applier's twenty-second limit and one above it, so the first
    // round must succeed and the second must give up.
    for (const int holdSeconds : {5, 30}) {
        const QString folder = ProgramFolder(QString("upgrade-held-%1").arg(holdSeconds));
        // The program file stays in use while it runs.
        QFile::remove(folder + "Stampora");
        // QFile::copy() does not overwrite an existing file, hence the removal before it.
        QFile::copy("/bin/sleep", folder + "Stampora");
        QProcess running;
        running.start(folder + "Stampora", {QString::number(holdSeconds)});
        ASSERT_TRUE(running.waitForStarted());
        // The library is listed before the program that is in use, so the round that gives up also
        // shows what becomes of a file that was not held.
        const QStringList downloads =
            HandOff(folder, "Stampora", {"Data/libffpack.so", "Stampora"});
        Apply a(folder);
        a.run(60000);
        if (holdSeconds < 20) {
            EXPECT_TRUE(a.ok);
            EXPECT_EQ(a.started, QStringList{"Stampora"});
            QFile f(folder + "Stampora");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "new Stampora");
            for (const QString& d : downloads) EXPECT_FALSE(QFile::exists(d));
        } else {
            EXPECT_FALSE(a.ok);
            EXPECT_TRUE(a.started.isEmpty());
            ASSERT_EQ(a.dialogs.messages().size(), 1u);
            EXPECT_TRUE(a.dialogs.messages()[0].text.startsWith("Updating failed!"));
            // After giving up, both downloads and the hand-off are still there, including the
            // library's, so nothing needed for another attempt is lost.
            for (const QString& d : downloads) EXPECT_TRUE(QFile::exists(d));
            EXPECT_TRUE(QFile::exists(folder + "Update.dat"));
        }
        // The 30-second process is still running when the applier gives up at about twenty. In the
        // other round it has already ended and the call has no effect.
        running.kill();
        running.waitForFinished();
    }
}

TEST(UpdateCheck, TheHiddenMenuCommandStaysHiddenAndStillChecks) {
    LocalHttp http;
    http.put("/up.txt", QByteArray("5.2\nNothing new.\n<download>\n<end>\n"));
    platform::ScriptedDialogs dialogs;
    AppState state;
    state.ProgramFolder = MakeFolder("menu-program") + '/';
    state.DataFolder = MakeFolder("menu-data") + '/';
    state.Media = testing_support::LinkedMedia();
    state.FFDecoder = state.Media.decoder();
    state.FFPlayer = state.Media.player();
    state.FFEncoder = state.Media.encoder();
    ProgramWindows windows(state, dialogs);
    TForm1& form = windows.Main;
    UpdateCheck& check = windows.Updates;
    EXPECT_FALSE(form.CheckUpdateItem->isVisible());
    // isHidden() reports that the button itself was hidden. isVisible() would prove nothing here,
    // as it is false for any child of a window that is not shown.
    EXPECT_TRUE(
        testing_support::Control<QAbstractButton>(windows.Options, "Button_now")->isHidden());
    // Must come before the trigger, so that the check asks the local server.
    check.setDescriptorUrl(http.url("/up.txt"));
    QSignalSpy ended(&check, &UpdateCheck::checkEnded);
    // Triggers the action directly, without opening the menu, to show that the command still
    // reaches the update check while it is invisible.
    form.CheckUpdateItem->trigger();
    ASSERT_TRUE(ended.wait(30000));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "No updates available now!");
    EXPECT_EQ(dialogs.messages()[0].caption, "Tips");
}
