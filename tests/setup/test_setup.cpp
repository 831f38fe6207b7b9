// The installer with its real payload: every file lands byte for byte, the uninstall list,
// registry values and desktop entries are as recorded, the installed program starts and
// finds its libraries, and the uninstaller takes it all away again. The wizard's folder
// fall-backs, with a folder that cannot be made and with files that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "setup/install_layout.h"
#include "setup/install_run.h"
#include "setup/setup_wizard.h"
#include "support/fixtures.h"
#include "uninstall/purge_window.h"

using testing_support::BuildDir;
using testing_support::MakeFolder;
using testing_support::WriteFile;

namespace {

// "path in the installation" -> "file of the build", in payload order.
std::vector<std::pair<QString, QString>> BuildFileSet() {
    // If the list cannot be opened, the failure is recorded but the function goes on and returns
    // an empty set. Callers therefore check the size or the position they need before they index
    // into it.
    QFile f(BuildDir() + "setup/payload.list");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::pair<QString, QString>> out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // A newline at the end of the list leaves an empty last piece after the split, which is
        // not an entry.
        if (line.isEmpty()) continue;
        // Only the first bar separates: "Help.html|/b/Help.html" gives "Help.html" and
        // "/b/Help.html". Without a bar the index is -1, and left(-1) and mid(0) both give the
        // whole line.
        const int bar = line.indexOf('|');
        out.emplace_back(line.left(bar), line.mid(bar + 1));
    }
    return out;
}

// A file that cannot be opened reads as empty, so a caller that must tell the two apart has to
// check for existence itself.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Lines(const QString& path) {
    QString text = QString::fromUtf8(Read(path));
    // The last line must end in CRLF too. Taking that pair off before the split avoids an empty
    // last item, so callers can compare whole lists and use last() for the final entry.
    EXPECT_TRUE(text.endsWith("\r\n"));
    text.chop(2);
    return text.split("\r\n");
}

// Waits, on file-system events, until `path` exists or `process` ends or time runs out.
bool WaitForFile(const QString& path, QProcess& process, int timeoutMs) {
    QFileSystemWatcher watcher;
    QEventLoop loop;
    // Climbs from the file's parent to the first folder that exists. With only /t/home present,
    // /t/home/Documents/A/Setup.ini gives /t/home. An absolute path ends at "/" at the latest.
    const auto deepest = [&] {
        QString dir = QFileInfo(path).absolutePath();
        while (!QFileInfo(dir).isDir()) dir = QFileInfo(dir).absolutePath();
        return dir;
    };
    const auto arm = [&] {
        // Watch the deepest folder that exists; it changes when the next one appears. What
        // appeared before the watch was set is caught by the looks that follow it.
        QString dir;
        // `dir` starts empty, so each call sets the watch at least once. The condition looks at
        // the disk again after every addPath, and the loop ends only when the watched folder is
        // still the deepest one.
        while (dir != deepest()) {
            dir = deepest();
            // removePaths complains about an empty list, which is what the first round would pass.
            if (!watcher.directories().isEmpty()) watcher.removePaths(watcher.directories());
            watcher.addPath(dir);
        }
        if (QFileInfo::exists(path)) loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, arm);
    // The end of the process only stops the waiting. The result still depends on the file, so a
    // process that writes it and then exits at once counts as a success.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    arm();
    // A quit() from the direct arm() call is lost because the loop is not running yet. Without
    // this second look, a file that is already there would be waited for until the timeout.
    if (!QFileInfo::exists(path)) loop.exec();
    return QFileInfo::exists(path);
}

QStringList Remaining(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to be comparable with a fixed one.
    out.sort();
    return out;
}

}  // namespace

// A folder that does not exist yet still gets a line, since the user may type one that Setup will
// create. The drive-letter path counts as relative here, because absolute paths start with "/".
TEST(Setup, FreeSpaceLineForAbsoluteFoldersOnly) {
    const struct {
        QString folder;
        bool shown;
    } cases[] = {{"/tmp", true},
                 {"/no/such/folder/yet", true},
                 {"relative/folder", false},
                 {"C:\\Program Files", false},
                 {"", false}};
    for (const auto& c : cases) {
        const QString line = install::FreeSpaceLine(c.folder);
        if (!c.shown) {
            EXPECT_TRUE(line.isEmpty()) << c.folder.toStdString();
            continue;
        }
        EXPECT_TRUE(line.startsWith("Space available: ")) << line.toStdString();
        EXPECT_TRUE(line.endsWith(" MB")) << line.toStdString();
        // "Space available: " is 17 characters and " MB" is 3, so "Space available: 1234.50 MB"
        // leaves "1234.50". The part after the point, "50", must have exactly two digits.
        const QString number = line.mid(17).chopped(3);
        EXPECT_EQ(number.section('.', 1).size(), 2) << line.toStdString();
    }
}

TEST(Setup, CarriesTheClipArtAfterTheOldFilmClipInItsOrder) {
    QStringList expected;
    // The zero is a fixed prefix, not padding: 1 gives 01.gif, but 10 gives 010.gif and 73 gives
    // 073.gif. The stills below are padded to two digits instead, so 10 gives 10.png.
    for (int n = 1; n <= 73; ++n) expected << QStringLiteral("Example/Animated/0%1.gif").arg(n);
    // The order of the categories matters, because the lists are compared item by item. The counts
    // add up to 140 stills, which with the 73 animations makes 213 files.
    const std::pair<const char*, int> stills[] = {
        {"Business", 15}, {"Cute", 20}, {"Digital", 11}, {"Feature", 15},   {"Festival", 16},
        {"Icon", 14},     {"Life", 17}, {"Love", 13},    {"Protection", 19}};
    for (const auto& [category, count] : stills)
        for (int n = 1; n <= count; ++n)
            expected << QStringLiteral("Example/%1/%2.png").arg(category).arg(n, 2, 10, QChar('0'));
    const auto set = BuildFileSet();
    QStringList paths;
    for (const auto& entry : set) paths << entry.first;
    const int first = int(paths.indexOf(expected.front()));
    // indexOf gives -1 when the clip is missing, and 0 would leave nothing before it, so this
    // check also protects the index first - 1 below.
    ASSERT_GT(first, 0) << "the clip art is not in the installer";
    EXPECT_EQ(paths[first - 1], "Data/OldFilm.Dat");
    // mid() runs to the end of the payload, so a file added after the clip art fails here as well.
    EXPECT_EQ(paths.mid(first), expected);
}

// The stages build on one installation: the files, list, registry and menu entries are checked
// first, then the program is started, and the uninstaller comes last because it removes what the
// others look at.
TEST(Setup, InstallsTheWholeSetThatRunsAndUninstallsCleanly) {
    const QString chosen = MakeFolder("programs") + "/Tirelcraft Digital Studio";
    // Only the folder and the product page are set. The shortcuts and the desktop icon expected
    // below come from the defaults of InstallChoices.
    install::InstallChoices choices;
    choices.chosen = chosen;
    choices.productPage = platform::kDefaultProductPage;
    install::InstallRun run(install::Payload::Linked(), choices);
    QString error;
    ASSERT_TRUE(install::InstallAll(run, &error)) << error.toStdString();
    // The installer adds its own subfolder to the chosen one. The trailing slash lets the paths
    // below be built by plain joining.
    const QString folder = chosen + "/Tirel Stampora Pro/";
    ASSERT_EQ(run.folder(), folder);

    // Byte for byte the build's files, programs executable.
    const auto set = BuildFileSet();
    // Stops the test before set[0] to set[2] are read, which would be out of range if the list had
    // come back empty.
    ASSERT_GE(set.size(), 14u);
    EXPECT_EQ(set[0].first, "Help.html");
    EXPECT_EQ(set[1].first, "Stampora");
    EXPECT_EQ(set[2].first, "Complete.wav");
    for (const auto& [path, source] : set) {
        EXPECT_EQ(Read(folder + path), Read(source)) << path.toStdString();
    }
    for (const char* program : {"Stampora", "purge00000"})
        EXPECT_TRUE(QFileInfo(folder + program).isExecutable()) << program;
    // This folder has no <DIR> line in the uninstall list below, and it is expected to outlive the
    // uninstaller.
    EXPECT_TRUE(QDir(folder + "Example/User").exists());

    // The uninstall list, in its order.
    const QString desktop = install::DesktopFolder() + "/Tirel Stampora Pro.desktop";
    const QString group = install::ApplicationsFolder() + "/Tirelcraft Soft/Tirel Stampora Pro/";
    // The comparison covers order as well as content: a title, the payload files, the files made
    // during installation, then the folders. "Example" follows its subfolders, since a folder can
    // be removed only once it is empty.
    QStringList expected{"Stampora Uninstall"};
    for (const auto& entry : set) expected << folder + entry.first;
    expected << folder + "Stampora.png" << folder + "Uninstall.txt" << desktop;
    for (const char* f : {"Example/Animated", "Example/Business", "Example/Cute", "Example/Digital",
                          "Example/Feature", "Example/Festival", "Example/Icon", "Example/Life",
                          "Example/Love", "Example/Protection", "Example", "Data"})
        expected << "<DIR>" + folder + f;
    expected << "<SDIR>" + folder;
    for (const char* f : {"Tirel Stampora Pro on the web.desktop", "Uninstall.desktop",
                          "Help.desktop", "Tirel Stampora Pro.desktop"})
        expected << group + f;
    expected << "<SDIR>" + group;
    EXPECT_EQ(Lines(folder + "Uninstall.txt"), expected);

    const platform::Registry reg;
    const QString key = "software\\microsoft\\windows\\currentversion\\uninstall\\tirelstamporapro";
    EXPECT_EQ(reg.readString(key, "DisplayName"), "Tirel Stampora Pro");
    // The command is quoted because the path contains spaces, while the icon and location values
    // are plain paths.
    EXPECT_EQ(reg.readString(key, "UninstallString"), "\"" + folder + "purge00000\"");
    EXPECT_EQ(reg.readString(key, "DisplayIcon"), folder + "Stampora");
    EXPECT_EQ(reg.readString(key, "InstallLocation"), folder);
    EXPECT_FALSE(reg.readString(key, "Publisher").isEmpty());
    for (const char* v : {"URLInfoAbout", "HelpLink", "URLUpdateInfo"})
        EXPECT_EQ(reg.readString(key, v), platform::kDefaultProductPage) << v;

    // Every entry passes the desktop's own checker.
    for (const QString& entry : QStringList{
             desktop, group + "Tirel Stampora Pro on the web.desktop", group + "Uninstall.desktop",
             group + "Help.desktop", group + "Tirel Stampora Pro.desktop"}) {
        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        // waitForFinished also returns false when the program could not be started, hence the
        // message.
        ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate is missing";
        EXPECT_EQ(validate.exitCode(), 0) << entry.toStdString() << "\n"
                                          << validate.readAllStandardOutput().toStdString();
    }
    EXPECT_TRUE(Read(group + "Tirel Stampora Pro.desktop")
                    .contains("Exec=\"" + (folder + "Stampora").toUtf8() + "\""));
    // The program's entries open videos from the file manager and show the program's icon.
    const QImage icon(folder + "Stampora.png");
    EXPECT_EQ(icon.size(), QSize(256, 256));
    for (const QString& entry : {desktop, group + "Tirel Stampora Pro.desktop"}) {
        const QStringList lines = QString::fromUtf8(Read(entry)).split('\n');
        EXPECT_TRUE(lines.contains("Icon=" + folder + "Stampora.png")) << entry.toStdString();
        EXPECT_TRUE(lines.contains("StartupWMClass=Stampora")) << entry.toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith("Exec=") && l.endsWith(" %F");
        })) << entry.toStdString();
        // The semicolons are part of the match: each type in the list ends with one, so a longer
        // type name that merely begins the same way does not count.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith("MimeType=") && l.contains("video/mp4;") &&
                   l.contains("video/x-matroska;");
        })) << entry.toStdString();
    }

    // The installed program starts from its folder and finds its libraries: its first
    // showing writes the settings in a fresh documents folder.
    {
        // Documents is not created here, so WaitForFile starts by watching this folder and moves
        // down as the program makes the others.
        const QString home = MakeFolder("first-user");
        QProcess stampora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
        env.insert("XDG_RUNTIME_DIR", MakeFolder("first-user-runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        stampora.setProcessEnvironment(env);
        // Starting from "/" shows that the program does not depend on the installation being its
        // current folder.
        stampora.setWorkingDirectory("/");
        stampora.start(folder + "Stampora", {});
        const bool shown =
            WaitForFile(home + "/Documents/Tirelcraft Digital Studio/Tirel Stampora Pro/Setup.ini",
                        stampora, 120000);
        // The program must have ended before the uninstaller runs on the same folder, so it is
        // killed and waited for whether or not the file appeared.
        stampora.kill();
        stampora.waitForFinished(10000);
        EXPECT_TRUE(shown) << "the installed program did not come up";
    }

    // The uninstaller takes it all away again.
    platform::ScriptedDialogs dialogs;
    TPurgeForm purge(dialogs, folder + "purge00000");
    ASSERT_FALSE(purge.aborted());
    // The spy must exist before RunPass, which may emit the signal before it returns. For the same
    // reason the count is checked first: wait() sees only signals that arrive after it is called.
    QSignalSpy done(&purge, &TPurgeForm::finished);
    purge.RunPass();
    ASSERT_TRUE(done.count() > 0 || done.wait(60000));
    // Example is on the uninstall list but still holds User, so both stay, as does the
    // uninstaller's own program file.
    EXPECT_EQ(Remaining(folder), QStringList({"Example", "Example/User", "purge00000"}));
    EXPECT_FALSE(QFile::exists(desktop));
    EXPECT_FALSE(QDir(install::ApplicationsFolder() + "/Tirelcraft Soft").exists());
    EXPECT_TRUE(QDir(install::ApplicationsFolder()).exists());
    EXPECT_FALSE(reg.keyExists(key));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              "Tirel Stampora Pro was successfully removed from your computer.");
}

namespace {

// Walks the wizard to the ready page with `folder` chosen.
void ToReadyPage(TSetupWizard& w, const QString& folder, bool shortcuts, bool icon) {
    // The page numbers are those the wizard reports. The ASSERT checks leave only this helper,
    // which must return void for them, and not the calling test.
    w.NextClick();
    ASSERT_EQ(w.page(), 1);
    w.NextClick();
    EXPECT_EQ(w.page(), 1) << "Next must wait for the agreement";
    // Buttons are found by their visible text. If the label changes, nothing gets checked and the
    // walk stops at the page 2 check.
    for (auto* r : w.findChildren<QRadioButton*>())
        if (r->text() == "I accept the agreement") r->setChecked(true);
    w.NextClick();
    ASSERT_EQ(w.page(), 2);
    w.setFolderText(folder);
    w.NextClick();
    ASSERT_EQ(w.page(), 3);
    for (auto* c : w.findChildren<QCheckBox*>()) {
        // The box is worded as a refusal, so `shortcuts` is inverted: true clears it.
        if (c->text() == "Do not create shortcuts") c->setChecked(!shortcuts);
        if (c->text() == "Create a desktop icon") c->setChecked(icon);
    }
    // Two steps, from page 3 through page 4, where nothing is changed, to page 5.
    w.NextClick();
    w.NextClick();
    ASSERT_EQ(w.page(), 5);
}

const QString kCreateFailed = QStringLiteral(
    "Create folder failed ! \rPlease check your system privileges,if you don't convinced "
    "that,you can setup to recommended directory.");

}  // namespace

TEST(SetupWizard, AFolderThatCannotBeMadeSendsBackToTheFolderPage) {
    // A regular file in the middle of the path makes creating the folder fail even for root, so
    // the result does not depend on who runs the tests.
    const QString blocker = WriteFile(MakeFolder("blocked") + "/a-file", "not a folder");
    const QString docs = install::ProposedFolder(false, platform::DocumentsFolder());
    for (const bool admin : {false, true}) {
        platform::ScriptedDialogs dialogs;
        TSetupWizard w(dialogs, install::Payload::Linked());
        w.setAdministrator(admin);
        ToReadyPage(w, blocker + "/inside", true, true);
        w.InstallClick();
        EXPECT_EQ(w.page(), 2);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].text, kCreateFailed);
        // An administrator gets the typed folder back to correct, while an ordinary user is
        // offered the one in the documents folder.
        EXPECT_EQ(w.folderText(), admin ? blocker + "/inside" : docs);
    }
}

TEST(SetupWizard, UnwritableFilesRetryInDocumentsOnceThenStop) {
    // A folder where the program file should go makes writing it fail, whoever runs Setup.
    const QString target = MakeFolder("unwritable") + "/Tirelcraft Digital Studio";
    // The program folder itself exists, so making it succeeds and the failure comes only at
    // Help.html, the first payload file.
    QDir().mkpath(target + "/Tirel Stampora Pro/Help.html");
    const QString docs = install::ProposedFolder(false, platform::DocumentsFolder());
    // The same obstacle in the documents folder makes the retry fail as well.
    QDir().mkpath(docs + "/Tirel Stampora Pro/Help.html");

    platform::ScriptedDialogs dialogs;
    TSetupWizard w(dialogs, install::Payload::Linked());
    w.setAdministrator(true);
    ToReadyPage(w, target, false, false);
    QSignalSpy installed(&w, &TSetupWizard::installed);
    // Created after the walk to the ready page, so page 2 from that walk is not recorded and a 2
    // seen below comes from the failed installation.
    QSignalSpy shown(&w, &TSetupWizard::pageShown);
    w.InstallClick();
    // The first failure moves to the documents folder, the second one ends on the folder page.
    while (shown.isEmpty() || shown.last().at(0).toInt() != 2) ASSERT_TRUE(shown.wait(120000));
    // Two failures but one message: the first moves on silently, and the text names the file in
    // the documents folder.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith("An installation error has occurred."));
    EXPECT_TRUE(dialogs.messages()[0].text.contains(docs + "/Tirel Stampora Pro/Help.html"))
        << "the message says which file could not be written";
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(w.folderText(), docs);
    EXPECT_EQ(installed.count(), 0);
}

TEST(SetupWizard, InstallsWithoutShortcutsOrIconThroughThePages) {
    const QString target = MakeFolder("wizard") + "/Tirelcraft Digital Studio";
    platform::ScriptedDialogs dialogs;
    TSetupWizard w(dialogs, install::Payload::Linked());
    ToReadyPage(w, target, false, false);
    QSignalSpy installed(&w, &TSetupWizard::installed);
    w.InstallClick();
    ASSERT_TRUE(installed.wait(300000));
    EXPECT_EQ(w.page(), 7);
    EXPECT_TRUE(dialogs.messages().empty());
    const QStringList list = Lines(target + "/Tirel Stampora Pro/Uninstall.txt");
    // With no shortcuts, no menu group follows, so the program folder's own entry closes the list.
    // In a full installation the group's entry comes last.
    EXPECT_EQ(list.last(), "<SDIR>" + target + "/Tirel Stampora Pro/");
    for (const QString& line : list) EXPECT_FALSE(line.endsWith(".desktop")) << line.toStdString();
}
