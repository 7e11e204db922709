#pragma once

#include <QString>

// The words of a sum of money in Chinese capital numerals, without currency prefix:
// 101.5 -> "壹佰零壹圆伍角整", 0 -> "零圆整". The cents are the fraction rounded half up on
// the double value (1.005 is stored just below the half and reads 壹圆整); 0.996 carries into
// the yuan (壹圆整).
//
// Works for amounts below 10^16 (four groups of four digits). A negative amount reads as
// "负" followed by the words of its size, unless it rounds to zero cents. An amount of 10^16
// or more, an infinity or NaN has no words: the result is empty, so nothing wrong is printed.
QString AmountInCapitals(double amount);

// The form shown on the entry page and stored with a note: "人民币" followed by the words, or
// "人民币负" for a total below zero (-12.5 -> "人民币负壹拾贰圆伍角整"). A negative total that
// rounds to zero cents reads "人民币零圆整". Empty when AmountInCapitals has no words for it.
QString SignedAmountInCapitals(double total);
