#pragma once
// Text to integer with the rules of the settings files written on Windows:
// leading blanks, an optional sign, decimal digits or a hexadecimal number
// written "$FF", "xFF" or "0xFF"; nothing may follow the digits.
#include <QString>

// True and the value when the whole text is a 32-bit integer; false otherwise
// (empty text, stray characters such as "12ab", out of range).
bool DelphiStrToInt(const QString& text, int& value);

// The value, or def when the text is not an integer.
int DelphiStrToIntDef(const QString& text, int def);
