/*
 * Checks that LoadMediaLibrary fills a MediaApi from a complete folder and refuses an incomplete
 * one, judging each outcome by both the return value and loaded().
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/media_api.h"
#include "support/fixtures.h"

using testing_support::BuildDir;

TEST(MediaLibrary, LoadsFromTheBuildDataFolder) {
    MediaApi api;
    ASSERT_TRUE(LoadMediaLibrary(BuildDir() + "Data", api));
    EXPECT_TRUE(api.loaded());
}

TEST(MediaLibrary, RefusesAFolderWithAMissingLibrary) {
    QTemporaryDir dir;
    // Everything but one library: nothing may be loaded from a half-installed folder.
    const QStringList libs = RequiredMediaLibraries();
    // Starts at 1, so the library at index 0 is the one left out.
    for (int i = 1; i < libs.size(); ++i) {
        ASSERT_TRUE(QFile::copy(BuildDir() + "Data/" + libs[i], dir.path() + "/" + libs[i]));
    }
    QFile::copy(BuildDir() + "Data/libffpack.so", dir.path() + "/libffpack.so");
    MediaApi api;
    EXPECT_FALSE(LoadMediaLibrary(dir.path(), api));
    EXPECT_FALSE(api.loaded());
}
