/*
 * Looks a size text up in a table of exact names first, and only then reads it as leading digits.
 */
#include "platform/FontSizeText.h"


#include <algorithm>

namespace {

struct Name {
    const char16_t* Text;
    int Height;
};
constexpr Name Names[] = {{u"初号", -56}, {u"小初", -48}, {u"一号", -35}, {u"小一", -32},
                          {u"二号", -29}, {u"小二", -24}, {u"三号", -21}, {u"小三", -20},
                          {u"四号", -19}, {u"小四", -16}, {u"五号", -14}, {u"小五", -12},
                          {u"六号", -10}, {u"小六", -9},  {u"七号", -7},  {u"八号", -7}};

}  // namespace

int GetFontSizeEx(const QString& text)
{
    for (const Name& n : Names)
        if (text == QString::fromUtf16(n.Text))
            return n.Height;
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    qint64 value = 0;
    // Capping at every digit keeps a long run from overflowing; "10.5" stops at the dot and gives
    // 10.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), 100000);
    // Empty text, "0" and "-5" all leave value at 0 and give -12.
    return value == 0 ? -12 : static_cast<int>(value);
}
