// Setup.ini reading and writing: defaults, booleans, malformed numbers, names compared
// without regard to case, the file made on the first write.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ini_file.h"
#include "platform/settings.h"

using platform::IniFile;

namespace {

// The text goes out as bytes, with no translation of line ends, so a test decides itself between
// CR LF and bare LF. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
// The file is closed when f goes out of scope, so the caller can read it at once.
void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(IniFile, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    QTemporaryDir dir;
    const IniFile ini = platform::SetupIni(dir.path() + '/');
    EXPECT_EQ(ini.path(), dir.path() + "/Setup.ini");
    EXPECT_EQ(ini.readString("Setup", "Snap", "JPEG"), "JPEG");
    EXPECT_EQ(ini.readInteger("Setup", "ThreadMode", 3), 3);
    EXPECT_TRUE(ini.readBool("Setup", "Sound", true));
    EXPECT_FALSE(QFile::exists(ini.path()));  // reading never creates it

    ASSERT_TRUE(ini.writeString("Setup", "Date", "2026-12-15"));
    EXPECT_TRUE(QFile::exists(ini.path()));
    // The default given here differs from the stored date, so a read that missed the entry would
    // show.
    EXPECT_EQ(ini.readString("Setup", "Date", "2010-02-02"), "2026-12-15");
    // "Date" is stored by now and "Date_count" is not: a key that merely begins with a stored name
    // must still give the default.
    EXPECT_EQ(ini.readString("Setup", "Date_count", "x"), "x");
}

TEST(IniFile, BooleansAreOneAndZeroAndReadAsIntegers) {
    QTemporaryDir dir;
    const IniFile ini(dir.path() + "/Setup.ini");
    ASSERT_TRUE(ini.writeBool("Setup", "Sound", false));
    ASSERT_TRUE(ini.writeBool("Setup", "Updata", true));
    // Read as strings to see the stored form; "?" would mean that nothing was written.
    EXPECT_EQ(ini.readString("Setup", "Sound", "?"), "0");
    EXPECT_EQ(ini.readString("Setup", "Updata", "?"), "1");
    // Each default is the opposite of the stored value, so falling back to it fails the test.
    EXPECT_FALSE(ini.readBool("Setup", "Sound", true));
    EXPECT_TRUE(ini.readBool("Setup", "Updata", false));
    // Any non-zero number is true.
    ASSERT_TRUE(ini.writeString("Setup", "SnapTips", "7"));
    EXPECT_TRUE(ini.readBool("Setup", "SnapTips", false));
}

TEST(IniFile, MalformedNumbersGiveTheDefault) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Setup.ini";
    // A has no digits, B is empty, C has a letter after the digits and F is above 2147483647, the
    // largest 32-bit int: all four give the default 5. The blanks around 42 are dropped and the
    // minus sign of -3 is kept.
    WriteText(path, "[Setup]\r\nA=abc\r\nB=\r\nC=12x\r\nD= 42 \r\nE=-3\r\nF=99999999999\r\n");
    const IniFile ini(path);
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"A", 5}, {"B", 5}, {"C", 5}, {"D", 42}, {"E", -3}, {"F", 5}, {"Missing", 5}};
    for (const Case& c : cases) EXPECT_EQ(ini.readInteger("Setup", c.key, 5), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("Setup", "A", true));  // unreadable: default
}

TEST(IniFile, SectionAndKeyNamesIgnoreCaseValuesDoNot) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Setup.ini";
    // [Other] comes first and holds the same key, so a lookup that ignored sections would find
    // BMP. The two values differ only in case, which shows that values come back as written.
    WriteText(path, "; comment\n[Other]\nSnap=BMP\n\n[SETUP]\nsnap=bmp\nSnapDIR=/x/Y/\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.readString("Setup", "Snap", "JPEG"), "bmp");
    EXPECT_EQ(ini.readString("setup", "SNAPdir", ""), "/x/Y/");
    EXPECT_EQ(ini.readString("Other", "SNAP", ""), "BMP");

    // Writing replaces the existing entry of the right section and keeps everything else.
    ASSERT_TRUE(ini.writeString("Setup", "SNAP", "JPEG"));
    // First a key that the section lacks, then a section that the file lacks: both are added to
    // the file.
    ASSERT_TRUE(ini.writeInteger("Setup", "Date_count", 4));
    ASSERT_TRUE(ini.writeString("New", "k", "v"));
    EXPECT_EQ(ini.readString("Setup", "Snap", ""), "JPEG");
    EXPECT_EQ(ini.readString("Other", "Snap", ""), "BMP");
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", 0), 4);
    EXPECT_EQ(ini.readString("Setup", "SnapDIR", ""), "/x/Y/");
    EXPECT_EQ(ini.readString("New", "K", ""), "v");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes show what the reads above cannot: the comment still leads the file, and the
    // header keeps its own spelling and stands there once.
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("; comment"));
    EXPECT_EQ(text.count("[SETUP]"), 1);
    EXPECT_EQ(text.count("Date_count=4"), 1);
}

TEST(IniFile, WriteIntoMissingFolderFailsWithoutCreatingIt) {
    QTemporaryDir dir;
    const IniFile ini(dir.path() + "/gone/Setup.ini");
    EXPECT_FALSE(ini.writeString("Setup", "Snap", "BMP"));
    EXPECT_EQ(ini.readString("Setup", "Snap", "JPEG"), "JPEG");
}

TEST(Settings, WebAddressesAreSettingsWithDefaults) {
    QTemporaryDir dir;
    const IniFile ini = platform::SetupIni(dir.path() + '/');
    EXPECT_EQ(platform::SupportMailUrl(ini), "mailto:" + platform::kDefaultSupportMail);
    EXPECT_EQ(platform::ProductPageUrl(ini), platform::kDefaultProductPage);
    EXPECT_EQ(platform::LatestVersionPageUrl(ini), platform::kDefaultLatestVersionPage);
    ASSERT_TRUE(ini.writeString("Setup", platform::kSupportMailKey, "help@example.org"));
    ASSERT_TRUE(ini.writeString("Setup", platform::kProductPageKey, "https://example.org/p"));
    // The setting holds the bare address; the "mailto:" is put in front when it is read.
    EXPECT_EQ(platform::SupportMailUrl(ini), "mailto:help@example.org");
    EXPECT_EQ(platform::ProductPageUrl(ini), "https://example.org/p");
}
