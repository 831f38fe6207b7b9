// Packs the installed files into the installer's payload block (see payload_format.h).
// Input: a list file, one "relative path|source file" per line, in the order of the file set.
// Output: the block, and a C++ source that links it in. The source names the block's size
// and checksum, so a compiler cache sees a new block as a new source.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

#include "setup/payload_format.h"

namespace {

// Lowest byte first, whatever the machine's byte order: 0x0102 in two bytes is written as 02 01.
void PutLe(QByteArray& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char(v >> (8 * i)));
}

// The length counts UTF-8 bytes, not characters: "é" is written as 02 00 C3 A9.
void PutText(QByteArray& out, const QString& s) {
    const QByteArray u = s.toUtf8();
    PutLe(out, uint64_t(u.size()), 2);
    out.append(u);
}

// Returns the exit code, so main() can report and leave in one statement.
int Fail(const QString& why) {
    std::fprintf(stderr, "make_payload: %s\n", qPrintable(why));
    return 1;
}

}  // namespace

// Works in three passes: read and compress the listed files, lay out the table, then write the
// block and the source that includes it. An input that can not be read stops it before either
// output is touched.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return Fail(QStringLiteral("usage: make_payload LIST BLOCK SOURCE"));
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly)) return Fail(list.fileName() + ": " + list.errorString());
    struct Item {
        QString path;
        QFileDevice::Permissions permissions;
        QByteArray stored;
        uint64_t size;
        uint32_t crc;
    };
    std::vector<Item> items;
    for (const QByteArray& raw : list.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        // Splits at the first bar, so the source file's name may contain one but the installed
        // path may not. A missing bar or an empty path is refused.
        const int bar = line.indexOf('|');
        if (bar <= 0) return Fail(QStringLiteral("bad line: ") + line);
        QFile f(line.mid(bar + 1));
        if (!f.open(QIODevice::ReadOnly)) return Fail(f.fileName() + ": " + f.errorString());
        const QByteArray data = f.readAll();
        // Size and checksum are those of the uncompressed data, because Payload::file() checks
        // them after unpacking.
        items.push_back({line.left(bar), f.permissions(), qCompress(data, 6), uint64_t(data.size()),
                         install::Crc32(data)});
    }

    // The magic has no terminating zero, so its length is passed explicitly.
    QByteArray table(install::kPayloadMagic, sizeof(install::kPayloadMagic));
    PutLe(table, items.size(), 4);
    // Offsets are known once the table's size is: a first pass measures it.
    qsizetype tableSize = table.size();
    for (size_t i = 0; i < items.size(); ++i) {
        const int n = int(i + 1);
        // Has to match the PutText() and PutLe() calls below term by term, or the offsets point at
        // the wrong data. Entry 1 with the path "a" takes 4 + 4 + 3 bytes of text with lengths and
        // 32 bytes of numbers, 43 in all; after the 12-byte head its data starts at 55.
        tableSize += 2 + install::EntryType(n).toUtf8().size() + 2 +
                     install::EntryName(n).toUtf8().size() + 2 + items[i].path.toUtf8().size() + 4 +
                     8 + 8 + 8 + 4;
    }
    uint64_t offset = uint64_t(tableSize);
    for (size_t i = 0; i < items.size(); ++i) {
        const int n = int(i + 1);
        PutText(table, install::EntryType(n));
        PutText(table, install::EntryName(n));
        PutText(table, items[i].path);
        PutLe(table, uint32_t(items[i].permissions), 4);
        PutLe(table, offset, 8);
        PutLe(table, uint64_t(items[i].stored.size()), 8);
        PutLe(table, items[i].size, 8);
        PutLe(table, items[i].crc, 4);
        // The data is appended in the same order as the table, without gaps.
        offset += uint64_t(items[i].stored.size());
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) return Fail(out.fileName() + ": " + out.errorString());
    QByteArray block = table;
    for (const Item& it : items) block.append(it.stored);
    out.write(block);
    // commit() also fails after an earlier write error, so write() needs no check of its own.
    if (!out.commit()) return Fail(out.fileName() + ": " + out.errorString());

    // Absolute, so the assembler finds the block from whatever folder it runs in.
    const QString blockPath = QFileInfo(out.fileName()).absoluteFilePath();
    QSaveFile source(QString::fromLocal8Bit(argv[3]));
    if (!source.open(QIODevice::WriteOnly))
        return Fail(source.fileName() + ": " + source.errorString());
    // The two global labels enclose the block and have to keep the names that payload_format.cpp
    // declares; their distance is the block's size.
    source.write(
        QStringLiteral("// The installed files (%1 bytes, CRC-32 %2), packed by make_payload.\n"
                       "__asm__(\n"
                       "    \"    .section .rodata.stampora_payload, \\\"a\\\"\\n\"\n"
                       "    \"    .balign 16\\n\"\n"
                       "    \"    .global stampora_payload_begin\\n\"\n"
                       "    \"stampora_payload_begin:\\n\"\n"
                       "    \"    .incbin \\\"%3\\\"\\n\"\n"
                       "    \"    .global stampora_payload_end\\n\"\n"
                       "    \"stampora_payload_end:\\n\"\n"
                       "    \"    .previous\\n\");\n")
            .arg(block.size())
            .arg(install::Crc32(block), 8, 16, QLatin1Char('0'))
            .arg(blockPath)
            .toUtf8());
    if (!source.commit()) return Fail(source.fileName() + ": " + source.errorString());
    return 0;
}
