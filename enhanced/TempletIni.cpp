#include "enhanced/TempletIni.h"

#include "platform/DelphiStrToInt.h"
#include "platform/IniFile.h"

#include <cmath>
#include <limits>

TTempletIni::TTempletIni(const QString& fileName)
{
    const IniFile ini(fileName, IniDuplicates::LastWins, IniWriteMode::Buffered);
    const auto pairs = ini.ReadSectionPairs(TempletSection);
    values_.reserve(pairs.size());
    for (const auto& [key, value] : pairs)
        values_[key.toLower()].append(value);
}

int TTempletIni::Occurrences(const QString& key) const
{
    const auto it = values_.constFind(key.toLower());
    return it == values_.cend() ? 0 : static_cast<int>(it->size());
}

const QString* TTempletIni::Find(const QString& key, int occurrence) const
{
    const auto it = values_.constFind(key.toLower());
    if (it == values_.cend() || it->isEmpty())
        return nullptr;
    if (occurrence < 0)
        return &it->last();
    return occurrence < it->size() ? &it->at(occurrence) : nullptr;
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
