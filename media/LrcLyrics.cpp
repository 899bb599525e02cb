#include "media/LrcLyrics.h"

#include "media/TextFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace {

constexpr std::int64_t MaxTime = UINT32_MAX;

int UsedCount(const TLRCList& list)
{
    return std::clamp(list.Count, 0, static_cast<int>(list.Items.size()));
}

std::uint32_t ClampTime(std::int64_t ms)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, MaxTime));
}

std::int32_t ClampInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "[offset:...]": leading blanks, an optional sign, then the digits up to the
// first character that is not one.
std::int32_t ReadOffset(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = std::min<std::int64_t>(value * 10 + (text[i].unicode() - '0'), std::int64_t(INT_MAX) + 1);
        ++i;
    }
    return ClampInt32(negative ? -value : value);
}

} // namespace

std::int64_t LrcFractionMs(const QString& text, qsizetype from)
{
    std::int64_t ms = 0;
    int digits = 0;
    for (qsizetype i = from; i < text.size() && digits < 3 && IsDigit(text[i]); ++i, ++digits)
        ms = ms * 10 + (text[i].unicode() - '0');
    for (; digits < 3; ++digits)
        ms *= 10;
    return ms;
}

// Each whole part is read with SafeStrToInt, so a stray non-digit counts 0.
bool LrcTimeTextToMs(const QString& tag, std::uint32_t& ms)
{
    const qsizetype n = tag.size();
    auto part = [&](qsizetype from, qsizetype len) -> std::int64_t { return SafeStrToInt(tag.mid(from, len)); };
    if (n >= 3 && tag[2] == QLatin1Char(':')) {
        if (n >= 6 && tag[5] == QLatin1Char('.')) {  // mm:ss.f, mm:ss.ff or mm:ss.fff
            ms = ClampTime(part(0, 2) * 60000 + part(3, 2) * 1000 + LrcFractionMs(tag, 6));
            return true;
        }
        if (n == 8) {  // hh:mm:ss
            ms = ClampTime(part(0, 2) * 3600000 + part(3, 2) * 60000 + part(6, 2) * 1000);
            return true;
        }
        if (n == 5) {  // mm:ss
            ms = ClampTime(part(0, 2) * 60000 + part(3, 2) * 1000);
            return true;
        }
        return false;
    }
    // From 100 minutes on the minutes take three or more digits: mmm:ss or
    // mmm:ss.fff. Such a time is written by LrcTimeToStr and comes from long
    // subtitles, so it is read back.
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    if (colon < 3)
        return false;
    for (qsizetype i = 0; i < colon; ++i)
        if (!IsDigit(tag[i]))
            return false;
    std::int64_t minutes = 0;
    for (qsizetype i = 0; i < colon; ++i)
        minutes = std::min<std::int64_t>(minutes * 10 + (tag[i].unicode() - '0'), MaxTime);
    if (n == colon + 3) {
        ms = ClampTime(minutes * 60000 + part(colon + 1, 2) * 1000);
        return true;
    }
    if (n > colon + 3 && tag[colon + 3] == QLatin1Char('.')) {
        ms = ClampTime(minutes * 60000 + part(colon + 1, 2) * 1000 + LrcFractionMs(tag, colon + 4));
        return true;
    }
    return false;
}

namespace {

// One character of a text read without its "[" ... "]" groups.
void AppendOutsideGroups(QChar c, bool& inGroup, QString& out)
{
    if (c == QLatin1Char('['))
        inGroup = true;
    else if (c == QLatin1Char(']'))
        inGroup = false;
    else if (!inGroup)
        out += c;
}

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The time text of a word time of enhanced LRC ("<" time text ">"): digits,
// ":" and "." only, read as a time.
bool IsWordTime(QStringView inner)
{
    if (inner.isEmpty() || !IsDigit(inner[0]))
        return false;
    for (QChar c : inner)
        if (!IsDigit(c) && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    std::uint32_t ms = 0;
    return LrcTimeTextToMs(inner.toString(), ms);
}

// The word times of the text, as [From, To) stretches in order: "<" time
// text ">" (IsWordTime), also one that appears only once word times inside it
// are taken out ("<00:0<01:00.000>1.5>" is one, holding another), so that
// none is left however they nest. One pass: each "<" that may still open a
// word time keeps the characters that would be its time text.
std::vector<std::pair<qsizetype, qsizetype>> WordTimeSpans(const QString& text)
{
    struct Opening {
        qsizetype At;
        QString Inner;
    };
    std::vector<Opening> open;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            open.push_back(Opening{i, QString()});
        } else if (IsDigit(c) || c == QLatin1Char(':') || c == QLatin1Char('.')) {
            if (!open.empty())
                open.back().Inner += c;
        } else if (c == QLatin1Char('>') && !open.empty() && IsWordTime(open.back().Inner)) {
            // The word times inside this one go with it.
            const qsizetype from = open.back().At;
            while (!spans.empty() && spans.back().first > from)
                spans.pop_back();
            spans.emplace_back(from, i + 1);
            open.pop_back();
        } else {
            // No "<" before this character can open a word time any more.
            open.clear();
        }
    }
    return spans;
}

// The text without the word times of enhanced LRC (" <00:02.500> spark
// <00:03.000> light" is "spark light"). A word time and the blanks beside it
// become one blank between words that had a blank between them, nothing
// between parts of one word and nothing at either end; any other "<" is text.
// Each offset into the text moves with it: one inside a removed stretch to
// just after what replaced it, so that a suffix of the text from an offset
// reads as that suffix would alone.
QString WithoutWordTimes(const QString& text, std::vector<qsizetype>& offsets)
{
    struct Stretch {
        qsizetype From, To; // [From, To)
        bool Blank;         // a blank was in it
    };
    std::vector<Stretch> stretches;
    const qsizetype n = text.size();
    for (const auto& [from, to] : WordTimeSpans(text)) {
        Stretch s{from, to, false};
        while (s.From > 0 && IsBlank(text[s.From - 1]))
            --s.From, s.Blank = true;
        while (s.To < n && IsBlank(text[s.To]))
            ++s.To, s.Blank = true;
        if (!stretches.empty() && stretches.back().To >= s.From) {
            stretches.back().To = s.To;
            stretches.back().Blank = stretches.back().Blank || s.Blank;
        } else {
            stretches.push_back(s);
        }
    }
    if (stretches.empty())
        return text;
    QString out;
    out.reserve(n);
    std::size_t next = 0; // offsets are in ascending order
    qsizetype at = 0;
    for (const Stretch& s : stretches) {
        while (next < offsets.size() && offsets[next] < s.From)
            offsets[next++] += out.size() - at;
        out += QStringView(text).mid(at, s.From - at);
        if (s.Blank && s.From > 0 && s.To < n)
            out += QLatin1Char(' ');
        while (next < offsets.size() && offsets[next] < s.To)
            offsets[next++] = out.size();
        at = s.To;
    }
    for (; next < offsets.size(); ++next)
        offsets[next] += out.size() - at;
    out += QStringView(text).mid(at);
    return out;
}

void AddEntry(TLRCList& list, std::uint32_t time, const QString& text)
{
    if (list.Items.size() != static_cast<size_t>(list.Count))
        list.Items.resize(static_cast<size_t>(list.Count));
    list.Items.push_back(TLRCRcd{time, text});
    ++list.Count;
}

} // namespace

bool LrcTimeTag(QStringView tag, std::uint32_t& ms)
{
    return tag.size() >= 4 && IsDigit(tag[0]) && !tag.contains(QLatin1Char('-')) && LrcTimeTextToMs(tag.toString(), ms);
}

void ReadLrcLine(const QString& line, LrcWordTimes wordTimes, TLrcLine& read)
{
    read.Tags.clear();
    read.Entries.clear();
    // The groups are read left to right (a group runs from the first "[" to
    // the first "]" after the previous group; a "]" before any "[" closes an
    // empty group). The text of a time tag is the rest of the line after it
    // without groups: a suffix of the text after the first time tag, so that
    // text is built once and tags with nothing visible between them share one
    // string.
    const qsizetype n = line.size();
    std::vector<qsizetype> textStarts;  // where each time tag's rest begins
    qsizetype pos = 0;
    qsizetype open = line.indexOf(QLatin1Char('['));
    while (open >= 0 && pos < n) {
        if (open < pos)
            open = line.indexOf(QLatin1Char('['), pos);
        const qsizetype close = line.indexOf(QLatin1Char(']'), pos);
        if (open < 0 || close < 0)
            break;
        const bool bracketed = close > open;
        const QStringView tag = bracketed ? QStringView(line).mid(open + 1, close - open - 1) : QStringView();
        pos = close + 1;
        TLrcTag read1{TLrcTag::Kind::Other, bracketed ? open : -1, close, close, 0};
        if (tag.size() >= 4) {
            const QString lower = tag.toString().toLower();
            static const std::pair<const char*, TLrcTag::Kind> Named[] = {
                {"ar:", TLrcTag::Kind::Artist}, {"ti:", TLrcTag::Kind::Title},   {"al:", TLrcTag::Kind::Album},
                {"by:", TLrcTag::Kind::By},     {"la:", TLrcTag::Kind::Language}, {"key:", TLrcTag::Kind::Key},
                {"offset:", TLrcTag::Kind::Offset}};
            for (const auto& [name, kind] : Named)
                if (lower.startsWith(QLatin1String(name))) {
                    read1.What = kind;
                    read1.ValueFrom = open + 1 + static_cast<qsizetype>(std::strlen(name));
                    break;
                }
            if (read1.What == TLrcTag::Kind::Other && LrcTimeTag(tag, read1.Time)) {
                read1.What = TLrcTag::Kind::Time;
                textStarts.push_back(pos);
            }
        }
        read.Tags.push_back(read1);
    }
    if (textStarts.empty())
        return;

    // The text after the first time tag, and where in it each tag's rest
    // starts. Each rest begins just after a "]", outside any group, so it is
    // a suffix of this text.
    QString text;
    text.reserve(n - textStarts.front());
    std::vector<qsizetype> offsets(textStarts.size());
    size_t next = 0;
    bool inGroup = false;
    for (qsizetype i = textStarts.front(); i <= n; ++i) {
        while (next < textStarts.size() && textStarts[next] == i)
            offsets[next++] = text.size();
        if (i == n)
            break;
        AppendOutsideGroups(line[i], inGroup, text);
    }
    if (wordTimes == LrcWordTimes::Drop)
        text = WithoutWordTimes(text, offsets);
    text.squeeze();
    read.Entries.resize(offsets.size());
    QString rest = text;
    size_t entry = offsets.size();
    for (auto tag = read.Tags.rbegin(); tag != read.Tags.rend(); ++tag) {
        if (tag->What != TLrcTag::Kind::Time)
            continue;
        const size_t k = --entry;
        if (k + 1 == offsets.size() || offsets[k] != offsets[k + 1])
            rest = offsets[k] == 0 ? text : text.mid(offsets[k]);
        read.Entries[k] = TLRCRcd{tag->Time, rest};
    }
}

namespace {

// Entries in ascending Time order; an empty entry (the end of a subtitle)
// goes before a text that starts at the same moment.
void SortEntries(TLRCList& list)
{
    list.Items.resize(static_cast<size_t>(list.Count));
    std::stable_sort(list.Items.begin(), list.Items.end(),
                     [](const TLRCRcd& a, const TLRCRcd& b) { return a.Time < b.Time; });
    for (int i = 0; i + 1 < list.Count; ++i) {
        TLRCRcd& a = list.Items[static_cast<size_t>(i)];
        TLRCRcd& b = list.Items[static_cast<size_t>(i) + 1];
        if (a.Time == b.Time && b.Text.size() < a.Text.size())
            std::swap(a, b);
    }
    list.Cursor = 0;
}

void ClearTags(TLRCList& list)
{
    list.ar.clear();
    list.ti.clear();
    list.al.clear();
    list.by.clear();
    list.la.clear();
    list.key.clear();
    list.Offset = 0;
    list.Count = 0;
}

} // namespace

QString TLrcTag::Value(const QString& line) const
{
    return What == Kind::Other || What == Kind::Time ? QString() : line.mid(ValueFrom, Close - ValueFrom);
}

void ParseLrcLines(const QStringList& lines, TLRCList& list, LrcWordTimes wordTimes)
{
    ClearTags(list);
    TLrcLine read;
    for (const QString& line : lines) {
        ReadLrcLine(line, wordTimes, read);
        for (const TLrcTag& tag : read.Tags) {
            switch (tag.What) {
            case TLrcTag::Kind::Artist: list.ar = tag.Value(line); break;
            case TLrcTag::Kind::Title: list.ti = tag.Value(line); break;
            case TLrcTag::Kind::Album: list.al = tag.Value(line); break;
            case TLrcTag::Kind::By: list.by = tag.Value(line); break;
            case TLrcTag::Kind::Language: list.la = tag.Value(line); break;
            case TLrcTag::Kind::Key: list.key = tag.Value(line); break;
            case TLrcTag::Kind::Offset: list.Offset = ReadOffset(tag.Value(line)); break;
            default: break;
            }
        }
        for (TLRCRcd& entry : read.Entries)
            AddEntry(list, entry.Time, std::move(entry.Text));
    }
    SortEntries(list);
}

QString SrtTimeToLrc(const QString& text)
{
    // hh:mm:ss,mmm: digits where digits stand, the separators where they
    // stand, minutes and seconds below 60. A "." for the "," is taken, as
    // some subtitle tools write it.
    if (text.size() != 12 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':') ||
        (text[8] != QLatin1Char(',') && text[8] != QLatin1Char('.')))
        return QString();
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 11})
        if (!IsDigit(text[i]))
            return QString();
    auto number = [&](int i) { return (text[i].unicode() - '0') * 10 + (text[i + 1].unicode() - '0'); };
    if (number(3) >= 60 || number(6) >= 60)
        return QString();
    const int minutes = number(0) * 60 + number(3);
    return QStringLiteral("%1:%2.%3").arg(minutes, 2, 10, QLatin1Char('0')).arg(text.mid(6, 2), text.mid(9, 3));
}

namespace {

// SubRip's formatting tags: italic, bold, underline and font, opened and
// closed, in any case. They tell a player how to draw the words; they are
// none of the words.
QString WithoutSubRipTags(QString text)
{
    static const QRegularExpression tags(QStringLiteral("<(/?[ibu]|/font|font(\\s[^<>]*)?)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.remove(tags);
}

QString SubtitleTextForLrc(QString text)
{
    // An LRC line takes "[" ... "]" for a tag and drops it (or reads a time in
    // it as another line), "<" time ">" for the word time of enhanced LRC,
    // and no LRC reader knows an escape. The full-width brackets show the
    // same and are no tag to any reader, so the text reads back as it is from
    // every LRC file written from it.
    text = WithoutSubRipTags(std::move(text));
    text.replace(QLatin1Char('['), QChar(0xFF3B));
    text.replace(QLatin1Char(']'), QChar(0xFF3D));
    text.replace(QLatin1Char('<'), QChar(0xFF1C));
    text.replace(QLatin1Char('>'), QChar(0xFF1E));
    return text;
}

// A subtitle's time line: "start --> end", each time hh:mm:ss,mmm. After the
// end time a line may hold the subtitle's place on the screen ("X1:…"),
// which is passed over. False for any line whose start is no such time: an
// arrow in a subtitle's words, or in an LRC line among them. The end is
// false where it is no time (a file cut short after the arrow): the subtitle
// then runs on.
bool SubRipTimeLine(const QString& line, std::uint32_t& start, std::optional<std::uint32_t>& end)
{
    const QString arrow = QStringLiteral("-->");
    const qsizetype pos = line.indexOf(arrow);
    if (pos < 0 || !LrcTimeTag(SrtTimeToLrc(line.left(pos).trimmed()), start))
        return false;
    const QString after = line.mid(pos + arrow.size()).trimmed();
    qsizetype endSize = 0;
    while (endSize < after.size() && !after[endSize].isSpace())
        ++endSize;
    std::uint32_t ms = 0;
    end.reset();
    if (LrcTimeTag(SrtTimeToLrc(after.left(endSize)), ms))
        end = ms;
    return true;
}

// The subtitles of SubRip lines; false, with the list unchanged, when they
// hold none.
bool ReadSrtLines(const QStringList& lines, TLRCList& list)
{
    TLRCList read;
    bool any = false;
    const qsizetype n = lines.size();
    std::uint32_t start = 0, next = 0;
    std::optional<std::uint32_t> end, nextEnd;
    for (qsizetype i = 0; i < n; ++i) {
        if (!SubRipTimeLine(lines[i], start, end))
            continue;
        any = true;
        // Every line of the subtitle, up to the blank line (or the next time
        // line) that ends it. Its words are text as they stand: a subtitle
        // has no LRC tags, and an arrow among its words is one of them.
        QStringList textLines;
        qsizetype j = i + 1;
        while (j < n && !lines[j].trimmed().isEmpty() && !SubRipTimeLine(lines[j], next, nextEnd))
            textLines.append(lines[j++]);
        i = j - 1;
        AddEntry(read, start, SubtitleTextForLrc(textLines.join(QLatin1Char(' '))));
        if (end)
            AddEntry(read, *end, QString());
    }
    if (!any)
        return false;
    SortEntries(read);
    list = std::move(read);
    return true;
}

bool IsSrtName(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsSubRipText(const QStringList& lines)
{
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty())
        ++i;
    if (i + 1 >= lines.size())
        return false;
    const QString number = lines[i].trimmed();
    if (!std::all_of(number.cbegin(), number.cend(), IsDigit))
        return false;
    std::uint32_t start = 0;
    std::optional<std::uint32_t> end;
    return SubRipTimeLine(lines[i + 1], start, end);
}

bool ReadsAsSubRip(const QString& fileName, const QStringList& lines)
{
    if (IsSrtName(fileName) || IsSubRipText(lines))
        return true;
    TLRCList lrc;
    ParseLrcLines(lines, lrc);
    TLRCList subtitles;
    return lrc.Count == 0 && ReadSrtLines(lines, subtitles);
}

bool ReadLrcFile(const QString& fileName, TLRCList& list, LrcWordTimes wordTimes)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    TqzStringList lines;
    if (!lines.LoadFromFile(fileName))
        return false;
    if (ReadsAsSubRip(fileName, lines))
        return ReadSrtLines(lines, list);
    ParseLrcLines(lines, list, wordTimes);
    return true;
}

QString LrcHeading(const TLRCList& list, const QString& joint)
{
    return list.ar.isEmpty() && list.ti.isEmpty() ? QString() : list.ar + joint + list.ti;
}

QString LrcTimeToStr(std::uint32_t ms)
{
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms % 60000 / 1000, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool WriteLrcFile(const TLRCList& list, const QString& fileName, QString* errorText)
{
    TqzStringList lines;
    auto tag = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            lines.append(QStringLiteral("[%1:%2]").arg(QLatin1String(name), value));
    };
    tag("ar", list.ar);
    tag("ti", list.ti);
    tag("al", list.al);
    tag("by", list.by);
    lines.append(QStringLiteral("[offset:%1]").arg(list.Offset));
    tag("la", list.la);
    tag("key", list.key);
    const int count = UsedCount(list);
    for (int i = 0; i < count; ++i) {
        const TLRCRcd& item = list.Items[static_cast<size_t>(i)];
        lines.append(QStringLiteral("[%1]%2").arg(LrcTimeToStr(item.Time), item.Text));
    }
    if (!lines.SaveToFile(fileName)) {
        if (errorText)
            *errorText = lines.ErrorText;
        return false;
    }
    return true;
}

void ClipLrcList(TLRCList& list, int startMs, int endMs)
{
    const int count = UsedCount(list);
    std::vector<TLRCRcd> kept;
    for (int i = 0; i < count; ++i) {
        const TLRCRcd& item = list.Items[static_cast<size_t>(i)];
        const std::int64_t t = std::int64_t(item.Time) + list.Offset;
        if (startMs <= t && t + 3000 <= endMs)
            kept.push_back(item);
    }
    list.Items = std::move(kept);
    list.Count = static_cast<int>(list.Items.size());
    list.Offset = ClampInt32(std::int64_t(list.Offset) - startMs);
}

void AppendLrcList(TLRCList& dest, const TLRCList& src)
{
    const int count = UsedCount(src);
    const std::int64_t shift = std::int64_t(src.Offset) - dest.Offset;
    std::vector<TLRCRcd> added;
    added.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TLRCRcd& item = src.Items[static_cast<size_t>(i)];
        added.push_back(TLRCRcd{ClampTime(item.Time + shift), item.Text});
    }
    dest.Items.resize(static_cast<size_t>(UsedCount(dest)));
    dest.Items.insert(dest.Items.end(), added.begin(), added.end());
    dest.Count = static_cast<int>(dest.Items.size());
}

void MoveLrcCursor(TLRCList& list, std::int64_t t, std::int64_t offset)
{
    const int count = std::clamp(list.Count, 0, static_cast<int>(list.Items.size()));
    if (count == 0)
        return;
    list.Cursor = std::clamp(list.Cursor, 0, count);
    auto effective = [&](int i) { return static_cast<std::int64_t>(list.Items[static_cast<size_t>(i)].Time) + offset; };
    if (list.Cursor < count && t >= effective(list.Cursor)) {
        while (list.Cursor < count && t >= effective(list.Cursor))
            ++list.Cursor;
    } else if (list.Cursor > 2 && t < effective(list.Cursor - 1)) {
        while (list.Cursor > 0 && t < effective(list.Cursor - 1))
            --list.Cursor;
    }
}
