// The data folder: made with its two output folders on the first start, taken as it is
// later, the program folder when it cannot be made; folder-dependent defaults.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/folders.h"
#include "platform/settings.h"

namespace {
const QString kSub = QStringLiteral("Tirelcraft Digital Studio/Tirel Stampora Pro/");
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
    const QString folder = platform::ProgramFolder();
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(
        QFileInfo(folder + QFileInfo("/proc/self/exe").symLinkTarget().section('/', -1)).isFile());
}

TEST(Folders, DocumentsFolderFollowsTheUserSettings) {
    // The test main points XDG_DOCUMENTS_DIR at a private folder.
    EXPECT_EQ(platform::DocumentsFolder(), qEnvironmentVariable("XDG_DOCUMENTS_DIR"));
}

TEST(Folders, FirstStartCreatesDataFolderWithBothOutputFolders) {
    QTemporaryDir docs;
    const QString data = platform::DataFolder("/prog/", docs.path() + "/deeper/Documents");
    EXPECT_EQ(data, docs.path() + "/deeper/Documents/" + kSub);
    EXPECT_TRUE(QFileInfo(data + "OutputVideo").isDir());
    EXPECT_TRUE(QFileInfo(data + "OutputPicture").isDir());
    EXPECT_EQ(platform::DefaultSnapDir(data, "/prog/"), data + "OutputPicture/");
    EXPECT_EQ(platform::DefaultOutputDir(data, "/prog/"), data + "OutputVideo/");

    // Setup.ini appears there on the first write.
    const auto ini = platform::SetupIni(data);
    EXPECT_FALSE(QFile::exists(data + "Setup.ini"));
    ASSERT_TRUE(ini.writeString("Setup", "Date", "2026-01-01"));
    EXPECT_TRUE(QFile::exists(data + "Setup.ini"));
}

TEST(Folders, ExistingDataFolderIsNotRepaired) {
    QTemporaryDir docs;
    const QString data = platform::DataFolder("/prog/", docs.path());
    ASSERT_TRUE(QDir(data + "OutputPicture").removeRecursively());
    EXPECT_EQ(platform::DataFolder("/prog/", docs.path()), data);
    EXPECT_FALSE(QFileInfo(data + "OutputPicture").exists());
    EXPECT_TRUE(QFileInfo(data + "OutputVideo").isDir());
    // The snapshot folder then defaults to the program folder.
    EXPECT_EQ(platform::DefaultSnapDir(data, "/prog/"), "/prog/");
    EXPECT_EQ(platform::DefaultOutputDir(data, "/prog/"), data + "OutputVideo/");
    EXPECT_EQ(platform::DefaultSoundFile("/prog/"), "/prog/Complete.wav");
}

TEST(Folders, UncreatableDataFolderFallsBackToProgramFolder) {
    QTemporaryDir docs;
    // A plain file where a folder would have to be: nothing can be made below it, whoever
    // runs the test.
    QFile blocker(docs.path() + "/Documents");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(platform::DataFolder("/prog/", docs.path() + "/Documents"), "/prog/");
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}
