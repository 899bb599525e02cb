/*
 * Reads a template once and answers lookups by line number. The constructor records where each key
 * line of the section lies in the decoded text, then AddLine files it: layer keys into a cell
 * array per layer, other names into a hash whose entries chain repeated lines. Lookups split a
 * name with the same ForEachLayerCell that filed it, so they search where the line went. The text
 * must stay unchanged afterwards, because offsets and hash keys refer to it.
 */
#include "templates/TempletIni.h"

#include "enhanced/EnhancedRecords.h"
#include "platform/DelphiStrToInt.h"
#include "platform/IniFile.h"

#include <cmath>
#include <limits>

namespace {

bool SameSection(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "Sprinkle" without regard to ASCII case, then a digit.
bool StartsLikeLayerKey(QStringView name)
{
    static constexpr char16_t prefix[] = u"sprinkle";
    constexpr qsizetype size = 8;
    // At least one character has to follow the prefix, which the digit test below reads.
    if (name.size() <= size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return name[size] >= u'0' && name[size] <= u'9';
}

}  // namespace

TTempletIni::TTempletIni(const QString& fileName)
{
    IniEncoding encoding = IniEncoding::Local;
    QString error;
    // On failure no line is recorded, so lookups find nothing and give their defaults.
    if (ReadIniText(fileName, text_, encoding, error) != IniTextResult::Read)
        return;
    // Every occurrence of the section counts, as the in-memory INI class reads it.
    const QStringView text(text_);
    // Keys ahead of the first section are dropped; another section's header switches recording off
    // until the wanted one comes again.
    bool inSection = false;
    ForEachIniLine(text, [&](QStringView raw) {
        const IniLineView view = ParseIniLine(raw);
        if (view.Kind == IniLineKind::Section) {
            inSection = SameSection(view.Name, TempletSection);
            return;
        }
        if (!inSection || view.Kind != IniLineKind::Key)
            return;
        // Positions are distances from the start of the text, which works because the parsed name
        // and value are slices of it.
        lines_.push_back(Line{static_cast<int>(view.Name.data() - text.data()), static_cast<int>(view.Name.size()),
                              static_cast<int>(view.Value.data() - text.data()),
                              static_cast<int>(view.Value.size())});
    });
    // The links must have their full size before AddLine writes to them. Lines are added in file
    // order, which makes the last one win and the chains run forward.
    next_.assign(lines_.size(), -1);
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i)
        AddLine(i, LineName(i));
}

QStringView TTempletIni::LineName(int line) const
{
    const Line& l = lines_[static_cast<std::size_t>(line)];
    return QStringView(text_).sliced(l.NameAt, l.NameSize);
}

QStringView TTempletIni::LineValue(int line) const
{
    const Line& l = lines_[static_cast<std::size_t>(line)];
    return QStringView(text_).sliced(l.ValueAt, l.ValueSize);
}

template <class Visit>
bool TTempletIni::ForEachLayerCell(QStringView name, Visit&& visit) const
{
    if (!StartsLikeLayerKey(name))
        return false;
    const TTempletKeyCells& cells = LayerKeyCells();
    // Without a usable table, layer keys too are filed by name.
    if (!cells.Usable())
        return false;
    // The number is written without leading zeros; a key of the table may
    // itself start with a digit ("3DPhotoID0"), so each split is tried.
    constexpr qsizetype start = 8;
    bool any = false;
    int layer = 0;
    // "Sprinkle123DPhotoID0" is tried as layer 1 with "23DPhotoID0", layer 12 with "3DPhotoID0"
    // and layer 123 with "DPhotoID0"; the table has just the second.
    for (qsizetype end = start; end < name.size() && name[end] >= u'0' && name[end] <= u'9'; ++end) {
        // Layer 0 itself has been tried by now; "Sprinkle05Size" never counts as layer 5.
        if (end > start && name[start] == u'0')
            break;
        layer = layer * 10 + (name[end].unicode() - u'0');
        // More digits only make the number larger, so the search can end here, which also stops
        // long digit runs from growing it further.
        if (layer >= SprinkleMax)
            break;
        const int cell = cells.Find(name.sliced(end + 1));
        if (cell >= 0) {
            visit(layer, cell);
            any = true;
        }
    }
    return any;
}

void TTempletIni::AddLine(int line, QStringView name)
{
    const bool sorted = ForEachLayerCell(name, [&](int layer, int cell) {
        // The outer list grows to the highest layer met, and a layer gets its cells with its first
        // line.
        if (layers_.size() <= static_cast<std::size_t>(layer))
            layers_.resize(static_cast<std::size_t>(layer) + 1);
        std::vector<int>& cells = layers_[static_cast<std::size_t>(layer)];
        if (cells.empty())
            cells.assign(static_cast<std::size_t>(LayerKeyCells().Count()), -1);
        cells[static_cast<std::size_t>(cell)] = line;   // the last line of a key wins
    });
    // Sorted lines enter neither the hash nor the chains, so their earlier repeats are reached
    // through ScanLines.
    if (sorted)
        return;
    KeyLines& o = index_[TTempletKeyText{name}];
    if (o.Last >= 0)
        next_[static_cast<std::size_t>(o.Last)] = line;
    else
        o.First = line;
    o.Last = line;
    ++o.Count;
}

const int* TTempletIni::SortedLines(const TTempletKeyCells& cells, QStringView prefix) const
{
    // The cell arrays follow the layout of this one table, hence the comparison by address. A null
    // result makes the caller look its keys up by name.
    if (&cells != &LayerKeyCells() || !cells.Usable() || !prefix.startsWith(SprinklePrefix))
        return nullptr;
    bool ok = false;
    const QStringView number = prefix.sliced(SprinklePrefix.size());
    const int layer = number.toInt(&ok);
    // The number must read back as written: "07" is refused, as lines are not sorted under that
    // form.
    if (!ok || layer < 0 || layer >= SprinkleMax || number != QString::number(layer))
        return nullptr;
    if (static_cast<std::size_t>(layer) < layers_.size() && !layers_[static_cast<std::size_t>(layer)].empty())
        return layers_[static_cast<std::size_t>(layer)].data();
    // A layer without lines gets an array of -1, so the caller reads it like any other and ends at
    // the defaults.
    if (noLines_.empty())
        const_cast<std::vector<int>&>(noLines_).assign(static_cast<std::size_t>(cells.Count()), -1);
    return noLines_.data();
}

int TTempletIni::ScanLines(QStringView key, int occurrence, int* count) const
{
    const TTempletKeyText wanted{key};
    int seen = 0;
    int last = -1;
    // With occurrence -1 the early return is never taken, so the walk reaches the end and yields
    // the last line and the full count.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        if (!(TTempletKeyText{LineName(i)} == wanted))
            continue;
        if (seen == occurrence)
            return i;
        ++seen;
        last = i;
    }
    if (count)
        *count = seen;
    return occurrence < 0 ? last : -1;
}

int TTempletIni::Find(QStringView key, int occurrence) const
{
    int found = -1;
    // If several splits name a cell, the first one that has a line wins.
    const bool sorted = ForEachLayerCell(key, [&](int layer, int cell) {
        if (found < 0 && static_cast<std::size_t>(layer) < layers_.size() &&
            !layers_[static_cast<std::size_t>(layer)].empty())
            found = layers_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(cell)];
    });
    if (sorted)
        return occurrence < 0 ? found : ScanLines(key, occurrence, nullptr);
    const auto it = index_.constFind(TTempletKeyText{key});
    if (it == index_.cend())
        return -1;
    if (occurrence < 0)
        return it->Last;
    int line = it->First;
    for (int n = 0; n < occurrence && line >= 0; ++n)
        line = next_[static_cast<std::size_t>(line)];
    return line;
}

int TTempletIni::Occurrences(const QString& key) const
{
    // The visitor does nothing; the call just tells whether the name was sorted to a layer and so
    // has no count in the hash.
    if (ForEachLayerCell(key, [](int, int) {})) {
        int count = 0;
        ScanLines(key, -1, &count);
        return count;
    }
    const auto it = index_.constFind(TTempletKeyText{key});
    return it == index_.cend() ? 0 : it->Count;
}

bool TTempletIni::Find(const QString& key, int occurrence, QString& value) const
{
    const int line = Find(QStringView(key), occurrence);
    if (line >= 0)
        value = LineValue(line).toString();
    return line >= 0;
}

QString TTempletIni::Text(const QString& key, const QString& def, int occurrence) const
{
    const int line = Find(QStringView(key), occurrence);
    return line >= 0 ? LineValue(line).toString() : def;
}

int TTempletIni::Int(const QString& key, int def, int occurrence) const
{
    const int line = Find(QStringView(key), occurrence);
    return line >= 0 ? DelphiStrToIntDef(LineValue(line), def) : def;
}

bool TTempletIni::Bool(const QString& key, bool def, int occurrence) const
{
    // The default travels through Int as 1 or 0, so text that is no integer gives it back.
    return Int(key, def ? 1 : 0, occurrence) != 0;
}

float TTempletIni::Float(const QString& key, float def, int occurrence) const
{
    const int line = Find(QStringView(key), occurrence);
    float f = 0;
    return line >= 0 && ParseTempletFloat(LineValue(line), f) ? f : def;
}

bool ParseTempletFloat(QStringView text, float& value)
{
    const QStringView t = text.trimmed();
    bool ok = false;
    // "," is read as ".", whatever the locale.
    const double d = t.contains(u',') ? t.toString().replace(u',', u'.').toDouble(&ok) : t.toDouble(&ok);
    // The range is checked before narrowing, since converting a double beyond float's range is
    // undefined. On failure the caller's value stays untouched.
    if (!ok || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(d);
    return true;
}
