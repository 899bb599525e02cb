#pragma once
// Text to integer with the rules of the settings files written on Windows:
// leading blanks, an optional sign, decimal digits or a hexadecimal number
// written "$FF", "xFF" or "0xFF"; nothing may follow the digits.
#include <QString>
#include <QStringView>

// True and the value when the whole text is a 32-bit integer; false otherwise
// (empty text, stray characters such as "12ab", out of range).
bool DelphiStrToInt(QStringView text, int& value);
inline bool DelphiStrToInt(const QString& text, int& value)
{
    return DelphiStrToInt(QStringView(text), value);
}

// The value, or def when the text is not an integer.
int DelphiStrToIntDef(QStringView text, int def);
inline int DelphiStrToIntDef(const QString& text, int def)
{
    return DelphiStrToIntDef(QStringView(text), def);
}
