// The uninstaller: an installation with its desktop entries goes, leaving the uninstaller and
// the user's own clip art; nothing outside the installation is touched, whatever the list
// says; a foreign or missing list, or a declined question, touches nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "setup/install_layout.h"
#include "support/fixtures.h"
#include "uninstall/purge.h"
#include "uninstall/purge_window.h"

using testing_support::MakeFolder;
using testing_support::WriteFile;

namespace {

// The tests compare this text whole. The product name is spelled out here rather than taken from
// install::kProductName, so changing that constant does not change what is expected.
const QString kSuccess =
    QStringLiteral("Tirel Stampora Pro was successfully removed from your computer.");

// Every file and link below `root`, relative, sorted.
QStringList Tree(const QString& root) {
    // Empty folders are listed too, so a comparison with the expected list also catches a folder
    // left behind with nothing in it.
    QStringList out;
    // System brings in links whose target is gone. Links to folders are listed but not entered,
    // because FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // A folder with contents is skipped because its contents stand for it. isDir() follows
        // links, so the isSymLink() test is what keeps a link to a filled folder in the list.
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink() ||
            QDir(it.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
            out << QDir(root).relativeFilePath(it.filePath());
    }
    out.sort();
    return out;
}

// The entry names `installFolder` both in its command and in its own field, so a test can make an
// entry that belongs to another folder by passing a different one.
QString WriteEntry(const QString& path, const QString& installFolder) {
    install::DesktopEntrySpec e;
    e.name = install::kProductName;
    e.exec = installFolder + install::kMainProgram;
    e.installFolder = installFolder;
    return WriteFile(path, install::DesktopEntryText(e).toUtf8());
}

// A small installation as the installer leaves it, its menu group and desktop entry, and
// files of the user's around it. Paths end with "/" for folders.
struct Installation {
    QString base;  // stands for the user's documents folder
    QString own;   // the installation folder
    QString self;  // the uninstaller
    QString apps;  // the applications menu
    QString group;
    QString desktop;
    QStringList lines;  // the uninstall list after its header

    // Builds the files and collects `lines`, but leaves the list itself unwritten, so a test can
    // change either before calling writeList(). Files and menu group are separate per `name`,
    // while the registry key is the same for every installation.
    explicit Installation(const QString& name) {
        base = MakeFolder(name) + '/';
        own = base + "Tirelcraft Digital Studio/Tirel Stampora Pro/";
        self = own + install::kUninstaller;
        apps = install::ApplicationsFolder() + '/';
        group = apps + name + "/Tirelcraft Soft/Tirel Stampora Pro/";
        desktop = base + "Desktop/";
        for (const QString& f : install::InstallFolders()) QDir().mkpath(own + f);
        QDir().mkpath(group);
        QDir().mkpath(desktop);
        for (const QString& f :
             {QStringLiteral("Help.html"), QStringLiteral("Stampora"), install::kUninstaller,
              QStringLiteral("Data/libffpack.so"), QStringLiteral("Example/Animated/01.gif"),
              QStringLiteral("Example/Protection/19.png")}) {
            WriteFile(own + f, "payload " + f.toUtf8());
            lines << own + f;
        }
        // Deliberately not added to `lines`: this is the file that has to survive, and it keeps
        // Example/User from being empty.
        WriteFile(own + "Example/User/mine.png", "the user's own picture");
        // The list names itself, although the file does not exist until writeList() runs.
        lines << own + install::kUninstallList;
        // WriteEntry() returns the path it wrote, so one expression both creates the entry and
        // lists it.
        lines << WriteEntry(desktop + install::kDesktopEntry, own);
        for (const QString& f : install::RemovableFolders()) lines << install::kDirMark + own + f;
        lines << install::kSubtreeMark + own;
        for (const QString& e : {install::kWebEntry, install::kUninstallEntry, install::kHelpEntry,
                                 install::kProgramEntry})
            lines << WriteEntry(group + e, own);
        lines << install::kSubtreeMark + group;
        // Writing a value makes the key exist, which gives the tests something to find removed or
        // still present.
        platform::Registry().writeString(install::kUninstallKey, "DisplayName",
                                         install::kProductName);
    }

    // Lines end in CR LF, the last one included: join() puts the break between lines and the final
    // append closes the list.
    void writeList(const QString& header = install::kUninstallHeader) const {
        WriteFile(own + install::kUninstallList,
                  (QStringList{header} + lines).join("\r\n").toUtf8() + "\r\n");
    }
};

// One run of the uninstaller with scripted answers. `dialogs` is declared before `form`, so it is
// built first and destroyed last, and outlives the form that was given it.
struct Pass {
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TPurgeForm> form;

    explicit Pass(const QString& self, std::deque<platform::MsgResult> answers = {}) {
        // The answers must be in place before the form is made, since its constructor may already
        // ask the question and abort.
        dialogs.messageAnswers = std::move(answers);
        form = std::make_unique<TPurgeForm>(dialogs, self);
    }
    bool run() {
        if (form->aborted()) return false;
        // The spy is attached before RunPass() so that a signal sent during that call is counted.
        // wait() reacts to a new signal alone, hence the count is checked first; otherwise it
        // gives up after 20 seconds.
        QSignalSpy done(form.get(), &TPurgeForm::finished);
        form->RunPass();
        return done.count() > 0 || done.wait(20000);
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : dialogs.messages()) out << m.text;
        return out;
    }
};

}  // namespace

TEST(Purge, RemovesTheInstallationAndItsEntriesLeavingTheUninstallerAndUserClipArt) {
    Installation inst("full");
    // This entry sits in "full/", the parent of the removed "Tirelcraft Soft" folder, and so gives
    // that parent a reason to stay.
    const QString neighbour =
        WriteFile(inst.apps + "full/Another Program.desktop", "[Desktop Entry]");
    inst.writeList();
    Pass pass(inst.self);
    ASSERT_TRUE(pass.run());

    // Tree() reports empty folders as well, so equality shows that the emptied Data and Example
    // subfolders went along with their files.
    EXPECT_EQ(Tree(inst.own), QStringList({"Example/User/mine.png", install::kUninstaller}));
    EXPECT_FALSE(QFile::exists(inst.desktop + install::kDesktopEntry));
    EXPECT_TRUE(QDir(inst.desktop).exists()) << "the user's desktop folder stays";
    // The group and its empty parent go; a folder holding another program's entry stays.
    EXPECT_FALSE(QDir(inst.apps + "full/Tirelcraft Soft").exists());
    EXPECT_TRUE(QFile::exists(neighbour));
    EXPECT_FALSE(platform::Registry().keyExists(install::kUninstallKey));
    // Exactly one message means that no line of an ordinary list was reported as left alone.
    EXPECT_EQ(pass.texts(), QStringList{kSuccess});
    EXPECT_EQ(pass.dialogs.messages().back().caption, "Tip");
}

TEST(Purge, AnEmptiedInstallationGoesButTheFoldersAboveItStay) {
    Installation inst("emptied");
    // With the user's picture gone, nothing unlisted is left to hold the installation folder open.
    QDir(inst.own + "Example/User").removeRecursively();
    inst.writeList();
    // The uninstaller of a copied installation may be gone already.
    QFile::remove(inst.self);
    // No file has this name. Its folder is what ties the pass to the installation, while the list
    // still names the uninstaller deleted above.
    Pass pass(inst.own + "elsewhere-named-copy");
    ASSERT_TRUE(pass.run());
    EXPECT_FALSE(QDir(inst.own).exists());
    EXPECT_TRUE(QDir(inst.base + "Tirelcraft Digital Studio").exists());
}

TEST(Purge, LinesReachingOutsideTheInstallationAreLeftAloneAndReported) {
    Installation inst("hostile");
    const QString outside = MakeFolder("hostile-user") + '/';
    const QString victim = WriteFile(outside + "thesis.odt", "years of work");
    WriteFile(MakeFolder("hostile-user/secret") + "/key", "private");
    // It has the right file name but points at another folder, so the name alone must not be
    // enough to have it removed.
    const QString foreignEntry = MakeFolder("hostile-other-desktop") + "/" + install::kDesktopEntry;
    WriteEntry(foreignEntry, outside);
    // A path through this link starts inside the installation as text but ends in the user's
    // folder on disk.
    QFile::link(outside + "secret", inst.own + "Data/linked");
    QFile::link(victim, inst.own + "thesis-link");
    // `own` lies two folders below `base`, so three steps up reach the folder holding
    // "hostile-user", and that line resolves to `victim` itself. Two steps up give a thesis.odt in
    // `base`, which does not exist.
    inst.lines << victim << inst.own + "../../thesis.odt"
               << inst.own + "../../../hostile-user/thesis.odt" << inst.own + "Data/linked/key"
               << inst.own + "thesis-link" << foreignEntry << install::kDirMark + outside + "secret"
               << install::kSubtreeMark + inst.base << install::kSubtreeMark + outside + "secret"
               << "relative/file";
    inst.writeList();

    Pass pass(inst.self);
    ASSERT_TRUE(pass.run());
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFile::exists(outside + "secret/key"));
    EXPECT_TRUE(QFile::exists(foreignEntry));
    // Checks the link itself, since exists() would follow it and speak about the target.
    EXPECT_TRUE(QFileInfo(inst.own + "thesis-link").isSymLink());
    EXPECT_TRUE(QDir(inst.base).exists());
    // The installation itself still went.
    EXPECT_FALSE(QFile::exists(inst.own + "Stampora"));
    // The note about skipped lines comes first and the success text second. ASSERT stops the test
    // here, before first() and last() could be called on an empty list.
    ASSERT_EQ(pass.texts().size(), 2);
    const QString note = pass.texts().first();
    for (const QString& line : {victim, inst.own + "Data/linked/key", foreignEntry,
                                inst.own + "thesis-link", QStringLiteral("relative/file")})
        EXPECT_TRUE(note.contains(line)) << note.toStdString();
    EXPECT_EQ(pass.texts().last(), kSuccess);
}

TEST(Purge, WhatEachLineMayRemove) {
    const QString root = MakeFolder("classify") + '/';
    const QString own = root + "inst/";
    const QString apps = root + "applications/";
    QDir().mkpath(own + "Data");
    QDir().mkpath(apps + "Group/Sub");
    QDir().mkpath(root + "elsewhere");
    // Makes "out/file" look like a path in `own` while it really lies in "elsewhere".
    QFile::link(root + "elsewhere", own + "out");
    const QString self = own + "purge00000";
    using K = purge::Step::Kind;
    // `limit` is filled in for Subtree alone. For the installation it is the parent folder, for a
    // menu group the applications folder. "Data" may go as a Folder but is refused as a Subtree.
    struct Case {
        QString line;
        K kind;
        QString limit;
    } cases[] = {
        {own + "Stampora", K::File, {}},
        {own + "Data/libavcodec.so.59", K::File, {}},
        {self, K::Keep, {}},
        {own + "../inst2/Stampora", K::Refuse, {}},
        {own + "out/file", K::Refuse, {}},
        {root + "elsewhere/file", K::Refuse, {}},
        {"<DIR>" + own + "Data", K::Folder, {}},
        {"<DIR>" + own + "out", K::Refuse, {}},
        {"<DIR>" + own, K::Refuse, {}},
        {"<DIR>" + root, K::Refuse, {}},
        {"<SDIR>" + own, K::Subtree, root},
        {"<SDIR>" + own.chopped(1), K::Subtree, root},
        {"<SDIR>" + apps + "Group/Sub/", K::Subtree, apps},
        {"<SDIR>" + apps, K::Refuse, {}},
        {"<SDIR>" + root, K::Refuse, {}},
        {"<SDIR>" + own + "Data", K::Refuse, {}},
    };
    for (const Case& c : cases) {
        const purge::Step s = purge::Classify(c.line, own, apps, self);
        EXPECT_EQ(s.kind, c.kind) << c.line.toStdString();
        if (c.kind == K::Subtree) {
            // cleanPath() drops the trailing "/" that `root` and `apps` carry, so ".../classify/"
            // is compared as ".../classify".
            EXPECT_EQ(s.limit, QDir::cleanPath(c.limit)) << c.line.toStdString();
        }
    }
}

TEST(Purge, AForeignOrMissingListTouchesNothing) {
    // All cases share this installation, which works because each of them has to leave it whole
    // for the next.
    Installation inst("foreign");
    // The binary case gives its length, 10, because the literal contains zero bytes that would
    // otherwise end it early. It is split after \x7f so that the E of "ELF" is not read as another
    // hex digit.
    const struct {
        const char* what;
        QByteArray content;  // empty: no list at all
    } cases[] = {
        {"missing", {}},
        {"header in other case", "stampora uninstall\r\n"},
        {"other product", "Other Uninstall\r\n"},
        {"binary", QByteArray("\x7f"
                              "ELF\x02\x01\x01\0\0\0",
                              10)},
    };
    for (const auto& c : cases) {
        // Clears the list of the previous case, so that a case without content really has none.
        QFile::remove(inst.own + install::kUninstallList);
        // The genuine lines follow the wrong header, so accepting such a list would have real
        // files to remove.
        if (!c.content.isEmpty())
            WriteFile(inst.own + install::kUninstallList,
                      c.content + (inst.lines.join("\r\n") + "\r\n").toUtf8());
        // run() is not called: the refusal has to happen while the form is being constructed.
        Pass pass(inst.self);
        EXPECT_TRUE(pass.form->aborted()) << c.what;
        ASSERT_EQ(pass.texts().size(), 1) << c.what;
        EXPECT_TRUE(pass.texts().first().startsWith("Uninstall error!")) << c.what;
        EXPECT_TRUE(QFile::exists(inst.own + "Stampora")) << c.what;
        EXPECT_TRUE(platform::Registry().keyExists(install::kUninstallKey)) << c.what;
    }
}

TEST(Purge, ACopyNamedUninstallAsksFirst) {
    Installation inst("asked");
    inst.writeList();
    // No such file is created; the name in the path is enough to bring up the question.
    const QString copy = inst.own + "Uninstall";
    {
        // The inner block destroys the declined form before the second one is made on the same
        // installation.
        Pass declined(copy, {platform::MsgResult::No});
        EXPECT_TRUE(declined.form->aborted());
        ASSERT_EQ(declined.dialogs.messages().size(), 1u);
        EXPECT_EQ(declined.dialogs.messages()[0].caption, "Tip");
        EXPECT_EQ(declined.dialogs.messages()[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_TRUE(QFile::exists(inst.own + "Stampora"));
    }
    Pass agreed(copy, {platform::MsgResult::Yes});
    // Succeeds only if the declined pass left the list in place, as it is not written again.
    ASSERT_TRUE(agreed.run());
    EXPECT_EQ(agreed.texts().first(),
              "Are you sure you want to completely remove Tirel Stampora Pro and all of it's "
              "components?");
    EXPECT_EQ(agreed.texts().last(), kSuccess);
    EXPECT_FALSE(QFile::exists(inst.own + "Stampora"));
}
