/*
 * Loads one section of a template file and answers lookups by key, including keys that occur more
 * than once. The constructor keeps the pairs in file order, indexes each key's first and last
 * line, and links equal keys through next_. All typed getters go through Find and return the
 * caller's default when the key is absent or, for numbers, unreadable.
 */
#include "enhanced/TempletIni.h"

#include "platform/DelphiStrToInt.h"
#include "platform/IniFile.h"

#include <cmath>
#include <limits>

TTempletIni::TTempletIni(const QString& fileName)
{
    const IniFile ini(fileName, IniDuplicates::LastWins, IniWriteMode::Buffered);
    lines_ = ini.ReadSectionPairs(TempletSection);
    // next_ holds, for each line, the next line with the same key, or -1. With keys a, b, a it
    // becomes 2, -1, -1, and a has First 0, Last 2, Count 2.
    next_.fill(-1, lines_.size());
    index_.reserve(lines_.size());
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        KeyLines& o = index_[Key{lines_[i].first}];
        if (o.Last >= 0)
            next_[o.Last] = i;
        else
            o.First = i;
        o.Last = i;
        ++o.Count;
    }
}

std::size_t qHash(TTempletKeyText key, std::size_t seed) noexcept
{
    // Keys are ASCII; ASCII letters hash without case.
    std::size_t h = 1469598103934665603ull ^ seed;
    for (QChar c : key.Text) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u + 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

int TTempletIni::Occurrences(const QString& key) const
{
    const auto it = index_.constFind(Key{key});
    return it == index_.cend() ? 0 : it->Count;
}

// A negative occurrence picks the last line of the key; 0 is the first, and higher numbers follow
// next_. Asking past the end gives null. The pointer refers into lines_, so it is valid only while
// this object lives.
const QString* TTempletIni::Find(QStringView key, int occurrence) const
{
    const auto it = index_.constFind(Key{key});
    if (it == index_.cend())
        return nullptr;
    if (occurrence < 0)
        return &lines_[it->Last].second;
    int line = it->First;
    for (int n = 0; n < occurrence && line >= 0; ++n)
        line = next_[line];
    return line < 0 ? nullptr : &lines_[line].second;
}

bool TTempletIni::Find(const QString& key, int occurrence, QString& value) const
{
    const QString* v = Find(key, occurrence);
    if (v)
        value = *v;
    return v != nullptr;
}

QString TTempletIni::Text(const QString& key, const QString& def, int occurrence) const
{
    const QString* v = Find(key, occurrence);
    return v ? *v : def;
}

int TTempletIni::Int(const QString& key, int def, int occurrence) const
{
    const QString* v = Find(key, occurrence);
    return v ? DelphiStrToIntDef(*v, def) : def;
}

// Any non-zero number is true; text that is no number gives the default.
bool TTempletIni::Bool(const QString& key, bool def, int occurrence) const
{
    return Int(key, def ? 1 : 0, occurrence) != 0;
}

float TTempletIni::Float(const QString& key, float def, int occurrence) const
{
    const QString* v = Find(key, occurrence);
    float f = 0;
    return v && ParseTempletFloat(*v, f) ? f : def;
}

// Accepts a comma as decimal sign, so "1,5" reads as 1.5, while "1,234.5" becomes "1.234.5" and is
// refused. On failure value is left untouched.
bool ParseTempletFloat(const QString& text, float& value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(d);
    return true;
}
