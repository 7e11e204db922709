#include "masterdata/pinyin.h"

#include <QByteArray>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>

namespace {

// The first-level characters of GB2312 are ordered by pronunciation; each range below holds the
// characters of one initial. Both ends are included. There are no ranges for i, u and v.
// x runs to D1B8 (迅) and y starts at D1B9 (压): the often-copied boundary D188/D189 lies outside
// GB2312 and would give 选, 学, 雪, 寻 … the initial y.
struct InitialRange {
    quint16 from;
    quint16 to;
    char initial;
};

constexpr InitialRange kRanges[] = {
    {0xB0A1, 0xB0C4, 'a'}, {0xB0C5, 0xB2C0, 'b'}, {0xB2C1, 0xB4ED, 'c'}, {0xB4EE, 0xB6E9, 'd'},
    {0xB6EA, 0xB7A1, 'e'}, {0xB7A2, 0xB8C0, 'f'}, {0xB8C1, 0xB9FD, 'g'}, {0xB9FE, 0xBBF6, 'h'},
    {0xBBF7, 0xBFA5, 'j'}, {0xBFA6, 0xC0AB, 'k'}, {0xC0AC, 0xC2E7, 'l'}, {0xC2E8, 0xC4C2, 'm'},
    {0xC4C3, 0xC5B5, 'n'}, {0xC5B6, 0xC5BD, 'o'}, {0xC5BE, 0xC6D9, 'p'}, {0xC6DA, 0xC8BA, 'q'},
    {0xC8BB, 0xC8F5, 'r'}, {0xC8F6, 0xCBF9, 's'}, {0xCBFA, 0xCDD9, 't'}, {0xCDDA, 0xCEF3, 'w'},
    {0xCEF4, 0xD1B8, 'x'}, {0xD1B9, 0xD4D0, 'y'}, {0xD4D1, 0xD7F9, 'z'},
};

// The initial of a double-byte GBK code, or a blank for every code outside the first level
// (second-level characters, full-width punctuation, letters and digits, GBK extensions).
QChar initialOfCode(quint16 code) {
    const auto* it = std::upper_bound(std::begin(kRanges), std::end(kRanges), code,
                                      [](quint16 c, const InitialRange& r) { return c < r.from; });
    if (it == std::begin(kRanges))
        return QLatin1Char(' ');
    --it;
    return code <= it->to ? QLatin1Char(it->initial) : QLatin1Char(' ');
}

// The code of one character (one UTF-16 unit or a surrogate pair): its initial when it is a
// double-byte GBK character, the character itself when it is ASCII or has no GBK code.
QString codeOf(QStringView character, QStringEncoder& encoder) {
    if (character.size() == 1 && character.front().unicode() < 0x80)
        return character.toString();
    if (!encoder.isValid())
        return character.toString();
    // A character GBK cannot encode comes out as the one-byte substitute "?"; the encoder's error
    // flag is no help here, as it stays set once raised.
    const QByteArray bytes = encoder.encode(character);
    if (bytes.size() != 2 || quint8(bytes.at(0)) < 0x81)
        return character.toString();
    return QString(initialOfCode(quint16(quint8(bytes.at(0)) << 8 | quint8(bytes.at(1)))));
}

QStringEncoder& gbkEncoder() {
    thread_local QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
    return encoder;
}

} // namespace

QString PinyinInitial(QChar c) {
    return codeOf(QStringView(&c, 1), gbkEncoder());
}

QString PinyinCode(const QString& text) {
    QStringEncoder& encoder = gbkEncoder();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        out += codeOf(QStringView(text).mid(i, units), encoder);
        i += units;
    }
    return out;
}
