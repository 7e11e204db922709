/*
 * Measures and cuts text by its GBK byte length. pieces splits the string into characters, each
 * with its UTF-16 position and GBK width. range keeps the characters lying wholly inside a byte
 * window, and left, mid and SplitPastedDetails are all built on range.
 */
#include "masterdata/gbk_text.h"

#include <QList>
#include <QStringEncoder>

namespace gbk {
namespace {

struct Piece {
    int from;  // index of the character's first UTF-16 unit
    int units; // 1, or 2 for a surrogate pair
    int bytes; // its length in GBK
};

QList<Piece> pieces(const QString& text) {
    QStringEncoder encoder("GBK");
    QList<Piece> out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        // A high surrogate with nothing after it counts as a one-unit character.
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        int bytes;
        // ASCII counts as one byte without encoding. When no GBK encoder is available, every other
        // character is taken as two bytes.
        if (text.at(i).unicode() < 0x80)
            bytes = 1;
        else if (encoder.isValid())
            bytes = int(QByteArray(encoder.encode(QStringView(text).mid(i, units))).size());
        else
            bytes = 2;
        // A character that encodes to no bytes still counts as one, so byte positions keep
        // advancing.
        out.append({i, units, bytes > 0 ? bytes : 1});
        i += units;
    }
    return out;
}

// The characters lying wholly within the bytes [first, end) (0-based).
QString range(const QString& text, qsizetype first, qsizetype end) {
    QString out;
    qsizetype at = 0;
    for (const Piece& p : pieces(text)) {
        const qsizetype next = at + p.bytes;
        if (at >= first && next <= end)
            out += QStringView(text).mid(p.from, p.units);
        // Stops once the window's end is reached. For "ab中" and bytes [0,3), a and b are taken,
        // while 中 spans bytes 2–3 and is dropped.
        if (next >= end)
            break;
        at = next;
    }
    return out;
}

} // namespace

int byteLength(const QString& text) {
    int n = 0;
    for (const Piece& p : pieces(text))
        n += p.bytes;
    return n;
}

QString left(const QString& text, int bytes) {
    return bytes <= 0 ? QString() : range(text, 0, bytes);
}

QString mid(const QString& text, int firstByte, int count) {
    // firstByte counts from 1, and anything below 1 starts at the first byte. mid(text, 9, 11)
    // thus covers bytes [8, 19).
    const qsizetype first = qMax(firstByte, 1) - 1;
    const qsizetype end = count < 0 ? std::numeric_limits<qsizetype>::max() : first + count;
    return range(text, first, end);
}

} // namespace gbk

PastedCustomer SplitPastedDetails(const QString& text) {
    PastedCustomer out;
    out.name = gbk::mid(text, 1, 6).trimmed();
    out.mobile = gbk::mid(text, 9, 11).trimmed();
    out.address = gbk::mid(text, 22).trimmed();
    return out;
}
