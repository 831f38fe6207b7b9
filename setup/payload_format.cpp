/*
 * Reads the installer's payload block in place, without copying it. Open() walks the table with
 * Reader and checks that each entry's data lies inside the block; file() unpacks one entry on
 * demand and checks the result. A Payload holds only a pointer to the block, so the memory has to
 * outlive it.
 */
#include "setup/payload_format.h"

#include <zlib.h>

#include <cstring>

extern "C" {
// The block linked in by payload.S (weak: programs without it see an empty payload).
extern const char stampora_payload_begin[] __attribute__((weak));
extern const char stampora_payload_end[] __attribute__((weak));
}

namespace install {

// The packer and the installer both build their keys here, so a change makes blocks packed earlier
// unreadable by name.
QString EntryType(int n) { return QString::number(n) + 'A'; }
QString EntryName(int n) { return 'A' + QString::number(n); }

// The inner call gives zlib's starting value for the checksum.
uint32_t Crc32(const QByteArray& data) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
                          uInt(data.size())));
}

namespace {

// A cursor that stays at or before the end of the data. After one read too far ok_ stays false and
// later reads give zeros or empty text, so callers can read a whole entry and check once.
class Reader {
  public:
    Reader(const char* d, size_t n) : d_(d), n_(n) {}
    bool ok() const { return ok_; }
    template <typename T>
    T num() {
        T v = 0;
        if (!take(sizeof(T))) return 0;
        // take() has already moved at_ past the number, so the bytes are fetched from behind it.
        // 02 01 reads as 0x0102.
        for (size_t i = 0; i < sizeof(T); ++i) v |= T(uint8_t(d_[at_ - sizeof(T) + i])) << (8 * i);
        return v;
    }
    QString text() {
        const uint16_t len = num<uint16_t>();
        if (!take(len)) return {};
        return QString::fromUtf8(d_ + at_ - len, len);
    }
    bool take(size_t k) {
        // Compares with what is left instead of adding to at_, so a huge k can not wrap around.
        if (!ok_ || k > n_ - at_) return ok_ = false;
        at_ += k;
        return true;
    }
    size_t at() const { return at_; }

  private:
    const char* d_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::optional<Payload> Payload::Open(const char* data, size_t size) {
    if (!data || size < sizeof(kPayloadMagic) + 4 ||
        std::memcmp(data, kPayloadMagic, sizeof(kPayloadMagic)) != 0)
        return std::nullopt;
    Reader r(data, size);
    r.take(sizeof(kPayloadMagic));
    const uint32_t count = r.num<uint32_t>();
    Payload p;
    p.data_ = data;
    p.size_ = size;
    // Stops as soon as the data runs out, so a wrong count does not keep it looping.
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        PayloadEntry e;
        e.type = r.text();
        e.name = r.text();
        e.path = r.text();
        e.permissions = r.num<uint32_t>();
        e.offset = r.num<uint64_t>();
        e.stored = r.num<uint64_t>();
        e.size = r.num<uint64_t>();
        e.crc = r.num<uint32_t>();
        // Written as a subtraction, since offset + stored could overflow 64 bits.
        if (e.offset > size || e.stored > size - e.offset) return std::nullopt;
        p.entries_.push_back(e);
    }
    if (!r.ok()) return std::nullopt;
    return p;
}

const Payload& Payload::Linked() {
    static const Payload linked = [] {
        // Weak symbols that were not linked have the address null.
        if (!stampora_payload_begin || !stampora_payload_end) return Payload();
        return Open(stampora_payload_begin, size_t(stampora_payload_end - stampora_payload_begin))
            .value_or(Payload());
    }();
    return linked;
}

int Payload::find(const QString& type, const QString& name) const {
    // Returns the first match, counted from 1, so 0 is free to mean not found.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].type.compare(type, Qt::CaseInsensitive) == 0 &&
            entries_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i + 1);
    }
    return 0;
}

std::optional<QByteArray> Payload::file(int n) const {
    if (n < 1 || n > count()) return std::nullopt;
    const PayloadEntry& e = entry(n);
    const QByteArray out =
        qUncompress(reinterpret_cast<const uchar*>(data_ + e.offset), qsizetype(e.stored));
    // Data that fails to unpack comes back empty and is caught here by its size when the file was
    // not empty.
    if (uint64_t(out.size()) != e.size || Crc32(out) != e.crc) return std::nullopt;
    return out;
}

}  // namespace install
