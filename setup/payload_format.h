// The installer's payload: every installed file, compressed, in one block linked into
// StamporaSetup. The block starts with a table; entry n (1-based) is found under the type
// "nA" and the name "An", compared without regard to case.
//
// Layout (little-endian): "STPAYLD1", u32 count, then per entry: u16 type length, type,
// u16 name length, name, u16 path length, path (UTF-8, relative, "/"), u32 permission bits,
// u64 offset of the data from the start of the block, u64 stored size, u64 size, u32 CRC-32
// of the file; then the data, each entry's file compressed with zlib (qCompress).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace install {

inline constexpr char kPayloadMagic[8] = {'S', 'T', 'P', 'A', 'Y', 'L', 'D', '1'};

struct PayloadEntry {
    QString type;
    QString name;
    QString path;
    uint32_t permissions = 0;  // QFileDevice::Permissions bits
    uint64_t offset = 0;
    uint64_t stored = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
};

// "nA" and "An" for entry n.
QString EntryType(int n);
QString EntryName(int n);

uint32_t Crc32(const QByteArray& data);

class Payload {
  public:
    // Reads the table of a block; nothing when it is not a well-formed payload.
    static std::optional<Payload> Open(const char* data, size_t size);
    // The block linked into this program (empty when it carries none).
    static const Payload& Linked();

    int count() const { return int(entries_.size()); }
    const PayloadEntry& entry(int n) const { return entries_[size_t(n - 1)]; }
    // Entry number for a type and name, or 0.
    int find(const QString& type, const QString& name) const;
    // The file of entry n, checked against its size and CRC; nothing when damaged.
    std::optional<QByteArray> file(int n) const;

  private:
    const char* data_ = nullptr;
    size_t size_ = 0;
    std::vector<PayloadEntry> entries_;
};

}  // namespace install
