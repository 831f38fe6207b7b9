// A copy for every recipient: the CSV read as RFC 4180 has it, the names a field can never
// lead out of the folder with, the copy codes and the manifest line.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/recipients.h"
#include "layers/layer.h"

namespace {

TEST(Recipients, ReadsQuotedCsvAndRefusesBrokenOnes) {
    struct Good {
        const char* csv;
        QStringList columns;
        std::vector<QStringList> rows;
    };
    // The second text starts with a UTF-8 byte order mark, which must not become part of the first
    // column's name. Its last row, "B,", still has two cells, the second empty. Spaces around a
    // cell's text are kept.
    const Good good[] = {
        {"Name,Email\nAda,ada@example.org\n", {"Name", "Email"}, {{"Ada", "ada@example.org"}}},
        // Quotes hold commas, doubled quotes and line breaks; CRLF ends a row; no final break.
        {"\xEF\xBB\xBFName,Note\r\n\"M\xC3\xBCller, Zo\xC3\xAB\",\"say \"\"hi\"\"\r\nbye\"\r\nB,",
         {"Name", "Note"},
         {{"Müller, Zoë", "say \"hi\"\r\nbye"}, {"B", ""}}},
        // Empty lines are no recipients; an empty quoted cell is a cell.
        {"A\n\n\"\"\n x \n\n", {"A"}, {{""}, {" x "}}},
    };
    for (const Good& g : good) {
        RecipientList list;
        QString error;
        ASSERT_TRUE(ParseRecipients(g.csv, list, error)) << g.csv << ": " << error.toStdString();
        EXPECT_EQ(list.Columns, g.columns) << g.csv;
        EXPECT_EQ(list.Rows, g.rows) << g.csv;
    }
    struct Bad {
        QByteArray csv;
        const char* says;
    };
    const Bad bad[] = {
        {"", "no header row"},
        {"Name,Email\n", "nobody"},
        {"Name,Email\nAda\n", "line 2 of the recipients has 1 fields, the header 2"},
        {"Name\n\"open\n\n", "line 2 of the recipients: a quote is not closed"},
        {"Name\n\"a\"b\n", "text after a closing quote"},
        {"Name,Name\nA,B\n", "column 2 twice"},
        {"Name,\nA,B\n", "column 2 not at all"},
        {"Name\n\xFF\xFE\n", "not UTF-8"},
        {"Name\n" + QByteArray(kMaxTextLength + 1, 'x'), "longer than"},
    };
    for (const Bad& b : bad) {
        RecipientList list;
        QString error;
        // One text is longer than kMaxTextLength, so a failure prints just its first 40 bytes.
        EXPECT_FALSE(ParseRecipients(b.csv, list, error)) << b.csv.left(40).toStdString();
        EXPECT_TRUE(error.contains(b.says)) << error.toStdString();
    }
}

TEST(Recipients, CopyNamesStayInTheFolder) {
    VideoContext v;
    v.FilePath = "/in/clip.mp4";
    v.Copy = "K7QX2M";
    // Replaces the recipient in the shared context on each call; the file path and the copy code
    // stay as set above.
    auto with = [&](const QString& value) {
        v.Recipient = {{"Name", value}};
        return CopyFileName("{recipient.Name}_{copy}", v);
    };
    EXPECT_EQ(with("Zoë Müller, Ltd."), "Zoë Müller, Ltd._K7QX2M");
    // The three characters "../" come out as two underscores, so neither the climb nor the
    // separator is left.
    EXPECT_EQ(with("../x"), "__x_K7QX2M");
    EXPECT_EQ(with("a/b\\c"), "a_b_c_K7QX2M");
    EXPECT_EQ(with(QString("tab\there")), "tab_here_K7QX2M");
    // A field alone can neither climb nor hide the file.
    v.Recipient = {{"Name", ".."}};
    EXPECT_EQ(CopyFileName("{recipient.Name}", v), "_");
    v.Recipient = {{"Name", ".profile"}};
    EXPECT_EQ(CopyFileName("{recipient.Name}", v), "_.profile");
    v.Recipient = {{"Name", "."}};
    EXPECT_EQ(CopyFileName("{recipient.Name}.", v), "_");  // a field's "." and the pattern's
    v.Recipient = {{"Name", QString(300, QChar(0xE9))}};
    // The limit counts UTF-8 bytes, not characters: this field is 300 characters of two bytes
    // each, 600 bytes in all, and a cut at 200 characters would still leave 400.
    EXPECT_LE(CopyFileName("{recipient.Name}", v).toUtf8().size(), 200);
    EXPECT_EQ(CopyFileName(DefaultCopyPattern(), v), "clip_(new)_K7QX2M");
    // A separator inside a field is replaced, but one written in the pattern itself makes the
    // pattern invalid.
    EXPECT_FALSE(IsFileNamePattern("out/{copy}"));
    EXPECT_TRUE(IsFileNamePattern("{recipient.Email}"));
}

TEST(Recipients, CodesDifferAndTheManifestLineParses) {
    // NewCopyCode adds each code it returns to this set, so one repeated code would leave fewer
    // than 2000 entries at the end.
    QSet<QString> taken;
    for (int i = 0; i < 2000; ++i) {
        const QString code = NewCopyCode(taken);
        ASSERT_EQ(code.size(), 6);
        ASSERT_FALSE(code.contains('O') || code.contains('0') || code.contains('I') ||
                     code.contains('1'));
    }
    EXPECT_EQ(taken.size(), 2000);
    const QByteArray line = ManifestLine("in \"x\".mp4", "out,1.avi", 3, "K7QX2M", "", "failed");
    ASSERT_TRUE(line.endsWith('\n'));
    // The line break at the end is the only one, so each manifest line can be parsed by itself.
    ASSERT_EQ(line.count('\n'), 1);
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    EXPECT_EQ(o["input"].toString(), "in \"x\".mp4");
    EXPECT_EQ(o["output"].toString(), "out,1.avi");
    EXPECT_EQ(o["row"].toInt(), 3);
    EXPECT_EQ(o["copy"].toString(), "K7QX2M");
    // The empty checksum is written as an explicit null; a missing key would read as undefined,
    // for which isNull() is false.
    EXPECT_TRUE(o["sha256"].isNull());
    EXPECT_EQ(o["state"].toString(), "failed");
}

}  // namespace
