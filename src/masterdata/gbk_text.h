#pragma once

#include <QString>

// Text measured in GBK bytes, the way the older ANSI installations stored and cut it: an ASCII
// character is one byte, a Chinese character two. A cut never splits a character: a character
// that does not lie wholly inside the byte range is left out.
namespace gbk {

int byteLength(const QString& text);
// The characters within the first `bytes` bytes.
QString left(const QString& text, int bytes);
// The characters within the bytes from `firstByte` (counted from 1) on, `count` bytes long;
// count < 0 takes everything to the end.
QString mid(const QString& text, int firstByte, int count = -1);

} // namespace gbk

// Customer details pasted from an online shop's order page, cut at fixed byte positions:
// a three-character name (bytes 1-6), a two-byte separator, the eleven-digit mobile number
// (bytes 9-19), a two-byte separator and the address (byte 22 to the end).
struct PastedCustomer {
    QString name;
    QString mobile;
    QString address;
};
PastedCustomer SplitPastedDetails(const QString& text);
