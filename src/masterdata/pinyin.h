#pragma once

#include <QString>

// The search code of a Chinese text: for every character its pinyin initial in lower case,
// found through the character's GBK code; every other character is kept as it is.
// "客户A1" -> "khA1".
//
// Only the first-level characters of GB2312 have an initial; every other double-byte GBK
// character (second-level characters, full-width punctuation, letters and digits) gives a
// blank " ". ASCII characters, and characters GBK cannot encode, are kept as they are.

// The initial of one character (lower case), a blank for another double-byte GBK character,
// or the character itself.
QString PinyinInitial(QChar c);
QString PinyinCode(const QString& text);
