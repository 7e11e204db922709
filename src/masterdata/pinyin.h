#pragma once

#include <QString>

// The search code of a Chinese text: for every character its pinyin initial in lower case,
// found through the character's GBK code; every other character is kept as it is.
// "客户A1" -> "khA1".

// The initial of one character (lower case), or the character itself when it has none.
QString PinyinInitial(QChar c);
QString PinyinCode(const QString& text);
