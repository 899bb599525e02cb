/*
 * Reads the text in one pass with a single index: blanks, sign, hexadecimal prefix, then digits
 * gathered into an unsigned magnitude; sign and 32-bit range are settled last.
 */
#include "platform/DelphiStrToInt.h"

#include <cstdint>

bool DelphiStrToInt(QStringView text, int& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        // The look-ahead leaves a lone "0" to be read as a decimal digit.
        hex = true;
        i += 2;
    }
    // Empty text, "-" and "$" end here; value is written only on success.
    if (i >= n)
        return false;

    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the next step, at most 0xFFFFFFFF * 16 + 15, cannot
        // overflow 64 bits however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }

    if (hex) {
        // A hexadecimal number fills the 32 bits: $FFFFFFFF is -1.
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        // Wraps modulo 2^32: "-$1" gives 0xFFFFFFFF, stored as -1.
        if (negative)
            bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (negative) {
        // The negative side reaches one further, so "-2147483648" passes; it is negated in 64 bits
        // because int cannot hold 2147483648.
        if (magnitude > 2147483648ull)
            return false;
        value = static_cast<int>(-static_cast<std::int64_t>(magnitude));
    } else {
        if (magnitude > 2147483647ull)
            return false;
        value = static_cast<int>(magnitude);
    }
    return true;
}

int DelphiStrToIntDef(QStringView text, int def)
{
    int value = 0;
    return DelphiStrToInt(text, value) ? value : def;
}
