#include "media/LrcFileText.h"

#include "media/TextFiles.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const char* TagName(TLrcTag::Kind kind)
{
    switch (kind) {
    case TLrcTag::Kind::Artist: return "ar:";
    case TLrcTag::Kind::Title: return "ti:";
    case TLrcTag::Kind::Album: return "al:";
    case TLrcTag::Kind::By: return "by:";
    case TLrcTag::Kind::Language: return "la:";
    case TLrcTag::Kind::Key: return "key:";
    case TLrcTag::Kind::Offset: return "offset:";
    default: return "";
    }
}

bool IsNamed(TLrcTag::Kind kind)
{
    return kind != TLrcTag::Kind::Time && kind != TLrcTag::Kind::Other;
}

// The line without the tag: its "[" to its "]".
void RemoveTag(QString& line, const TLrcTag& tag)
{
    line.remove(tag.Open, tag.Close - tag.Open + 1);
}

} // namespace

bool IsSubRipFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return QFileInfo(fileName).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
    TqzStringList lines;
    return lines.LoadFromFile(fileName) && ReadsAsSubRip(fileName, lines);
}

bool TLrcFileText::Load(const QString& fileName, QString* errorText)
{
    Loaded_ = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    // A file that is not text is no lyrics: nothing is ever written into it.
    const QString notText = NotTextReason(bytes);
    if (!notText.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The file \"%1\" cannot be read as lyrics: %2").arg(fileName, notText);
        return false;
    }
    LoadFromBytes(bytes);
    // The program reads it as subtitles: it has no LRC lines to keep.
    QStringList texts;
    for (const Line& line : Lines)
        texts.append(line.Text);
    if (ReadsAsSubRip(fileName, texts)) {
        Loaded_ = false;
        if (errorText)
            *errorText = QStringLiteral("The file \"%1\" holds SubRip subtitles, not LRC lyrics").arg(fileName);
        return false;
    }
    return true;
}

void TLrcFileText::LoadFromBytes(const QByteArray& bytes)
{
    Encoding = TqzStringList::EncodingOf(bytes);
    const qsizetype markSize = TextFileMarkSize(Encoding);
    const qsizetype unit = TextFileUnitSize(Encoding);
    Mark = bytes.left(markSize);
    const QByteArray body = bytes.mid(markSize);
    const qsizetype units = body.size() / unit;
    auto at = [&](qsizetype u) -> char16_t {
        const auto* p = reinterpret_cast<const unsigned char*>(body.constData()) + u * unit;
        if (unit == 1)
            return p[0];
        return Encoding == TextFileEncoding::Utf16LeMark ? char16_t(p[0] | p[1] << 8) : char16_t(p[0] << 8 | p[1]);
    };
    // Text ends at its first NUL character, as every reader of the program
    // reads it; the rest is kept as it is.
    qsizetype end = 0;
    while (end < units && at(end) != 0)
        ++end;
    Tail = body.mid(end * unit);
    Lines.clear();
    auto bytesOf = [&](qsizetype from, qsizetype to) { return body.mid(from * unit, (to - from) * unit); };
    qsizetype start = 0;
    for (qsizetype u = 0; u < end;) {
        const char16_t c = at(u);
        if (c != u'\r' && c != u'\n') {
            ++u;
            continue;
        }
        const qsizetype lineEnd = u;
        u += c == u'\r' && u + 1 < end && at(u + 1) == u'\n' ? 2 : 1;
        const QByteArray text = bytesOf(start, lineEnd);
        Lines.push_back(Line{ReadableText(DecodeTextAs(text, Encoding)), text, bytesOf(lineEnd, u), false});
        start = u;
    }
    if (start < end) {
        const QByteArray text = bytesOf(start, end);
        Lines.push_back(Line{ReadableText(DecodeTextAs(text, Encoding)), text, QByteArray(), false});
    }
    Loaded_ = true;
}

TLRCList TLrcFileText::List(LrcWordTimes wordTimes) const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(Lines.size()));
    for (const Line& line : Lines)
        texts.append(line.Text);
    TLRCList list;
    ParseLrcLines(texts, list, wordTimes);
    return list;
}

QByteArray TLrcFileText::UsualBreak() const
{
    for (const Line& line : Lines)
        if (!line.Break.isEmpty())
            return line.Break;
    return EncodeTextAs(QStringLiteral("\r\n"), Encoding);
}

void TLrcFileText::SetText(std::size_t index, const QString& text)
{
    Lines[index].Text = text;
    Lines[index].Changed = true;
}

void TLrcFileText::Insert(std::size_t index, const QString& text)
{
    Line line{text, QByteArray(), UsualBreak(), true};
    // A file that ends without a line break still does.
    if (index == Lines.size() && !Lines.empty() && Lines.back().Break.isEmpty()) {
        Lines.back().Break = line.Break;
        line.Break.clear();
    }
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void TLrcFileText::Remove(std::size_t index)
{
    if (index + 1 == Lines.size() && index > 0 && Lines[index].Break.isEmpty())
        Lines[index - 1].Break.clear();
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t TLrcFileText::TagLinePlace() const
{
    std::optional<std::size_t> lastTag;
    TLrcLine read;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        ReadLrcLine(Lines[i].Text, LrcWordTimes::Keep, read);
        if (!read.Entries.empty())
            return lastTag ? *lastTag + 1 : i;
        if (std::any_of(read.Tags.begin(), read.Tags.end(), [](const TLrcTag& tag) { return IsNamed(tag.What); }))
            lastTag = i;
    }
    return lastTag ? *lastTag + 1 : Lines.size();
}

std::vector<std::pair<std::size_t, TLrcTag>> TLrcFileText::TagsOf(TLrcTag::Kind kind) const
{
    std::vector<std::pair<std::size_t, TLrcTag>> found;
    TLrcLine read;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        ReadLrcLine(Lines[i].Text, LrcWordTimes::Keep, read);
        for (const TLrcTag& tag : read.Tags)
            if (tag.What == kind)
                found.emplace_back(i, tag);
    }
    return found;
}

void TLrcFileText::PutTag(TLrcTag::Kind kind, const QString& value, const std::vector<std::pair<std::size_t, TLrcTag>>& found)
{
    if (found.empty()) {
        Insert(TagLinePlace(), QLatin1Char('[') + QLatin1String(TagName(kind)) + value + QLatin1Char(']'));
        return;
    }
    const auto& [line, tag] = found.back();
    QString text = Lines[line].Text;
    text.replace(tag.ValueFrom, tag.Close - tag.ValueFrom, value);
    SetText(line, text);
}

void TLrcFileText::SetTag(TLrcTag::Kind kind, const QString& value)
{
    if (!IsNamed(kind))
        return;
    const std::vector<std::pair<std::size_t, TLrcTag>> found = TagsOf(kind);
    const QString now = found.empty() ? QString() : found.back().second.Value(Lines[found.back().first].Text);
    if (now == value)
        return;
    if (!value.isEmpty()) {
        PutTag(kind, value, found);
        return;
    }
    // Every such tag goes, so that no earlier one counts instead; so does a
    // line that held nothing else.
    for (auto it = found.rbegin(); it != found.rend();) {
        const std::size_t line = it->first;
        QString text = Lines[line].Text;
        for (; it != found.rend() && it->first == line; ++it)
            RemoveTag(text, it->second);
        if (text.trimmed().isEmpty())
            Remove(line);
        else
            SetText(line, text);
    }
}

void TLrcFileText::SetOffset(std::int32_t ms)
{
    if (List(LrcWordTimes::Keep).Offset != ms)
        PutTag(TLrcTag::Kind::Offset, QString::number(ms), TagsOf(TLrcTag::Kind::Offset));
}

void TLrcFileText::SetEntries(const std::vector<TLRCRcd>& entries)
{
    using Key = std::pair<std::uint32_t, QString>;
    QHash<Key, int> available;
    for (const TLRCRcd& entry : entries)
        ++available[Key{entry.Time, entry.Text}];
    const QHash<Key, int> wanted = available;

    const std::size_t n = Lines.size();
    std::vector<TLrcLine> read(n);
    std::vector<std::optional<std::uint32_t>> firstTime(n);
    std::vector<std::optional<QString>> changed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QString& line = Lines[i].Text;
        ReadLrcLine(line, LrcWordTimes::Keep, read[i]);
        const std::vector<TLRCRcd>& own = read[i].Entries;
        if (own.empty())
            continue;
        firstTime[i] = std::min_element(own.begin(), own.end(), [](const TLRCRcd& a, const TLRCRcd& b) {
                           return a.Time < b.Time;
                       })->Time;
        std::vector<bool> kept(own.size());
        for (std::size_t k = 0; k < own.size(); ++k) {
            int& left = available[Key{own[k].Time, own[k].Text}];
            kept[k] = left > 0;
            left -= kept[k] ? 1 : 0;
        }
        if (std::all_of(kept.begin(), kept.end(), [](bool k) { return k; }))
            continue;
        // What stays of the line when none of its entries does: its other groups.
        QString groups;
        for (const TLrcTag& tag : read[i].Tags)
            if (tag.What != TLrcTag::Kind::Time && tag.Open >= 0)
                groups += line.mid(tag.Open, tag.Close - tag.Open + 1);
        QString text = line;
        std::vector<TLRCRcd> stays;
        std::size_t k = own.size();
        for (auto tag = read[i].Tags.rbegin(); tag != read[i].Tags.rend(); ++tag) {
            if (tag->What != TLrcTag::Kind::Time)
                continue;
            if (kept[--k])
                stays.insert(stays.begin(), own[k]);
            else
                RemoveTag(text, *tag);
        }
        TLrcLine check;
        ReadLrcLine(text, LrcWordTimes::Keep, check);
        const bool same = check.Entries.size() == stays.size()
                          && std::equal(stays.begin(), stays.end(), check.Entries.begin(),
                                        [](const TLRCRcd& a, const TLRCRcd& b) { return a.Time == b.Time && a.Text == b.Text; });
        if (stays.empty() || !same) {
            // The time tags left would read otherwise without the others
            // (text between them): their entries go on new lines too.
            for (const TLRCRcd& entry : stays)
                ++available[Key{entry.Time, entry.Text}];
            text = groups;
        }
        changed[i] = text;
    }

    // The entries no line keeps, in their order, each after the last line
    // (as the file was) that began no later; before the first lyric line
    // when none did.
    std::vector<std::vector<QString>> after(n + 1);  // after[i + 1]: after line i; after[0]: before the first lyric line
    QHash<Key, int> placed;
    for (const TLRCRcd& entry : entries) {
        const Key key{entry.Time, entry.Text};
        if (placed[key]++ < wanted.value(key) - available.value(key))
            continue;
        std::size_t slot = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (firstTime[i] && *firstTime[i] <= entry.Time)
                slot = i + 1;
        after[slot].push_back(QLatin1Char('[') + LrcTimeToStr(entry.Time) + QLatin1Char(']') + entry.Text);
    }
    std::size_t firstLyric = n;
    for (std::size_t i = 0; i < n; ++i)
        if (firstTime[i]) {
            firstLyric = i;
            break;
        }
    // From the last line back, so that the places of the lines before stay.
    for (std::size_t i = n; i-- > 0;) {
        const std::vector<QString>& next = after[i + 1];
        const bool goes = changed[i] && changed[i]->trimmed().isEmpty();
        // A line that goes gives its place and line break to the first new
        // line after it: a line whose text changed is that line changed.
        const std::size_t first = goes && !next.empty() ? 1 : 0;
        for (std::size_t k = next.size(); k-- > first;)
            Insert(i + 1, next[k]);
        if (first == 1)
            SetText(i, next.front());
        else if (goes)
            Remove(i);
        else if (changed[i])
            SetText(i, *changed[i]);
    }
    const std::size_t before = firstLyric < n ? firstLyric : Lines.size();
    for (std::size_t k = after[0].size(); k-- > 0;)
        Insert(before, after[0][k]);
}

QByteArray TLrcFileText::Bytes() const
{
    QByteArray bytes = Mark;
    for (const Line& line : Lines) {
        bytes += line.Changed ? EncodeTextAs(line.Text, Encoding) : line.Bytes;
        bytes += line.Break;
    }
    bytes += Tail;
    if (TqzStringList::EncodingOf(bytes) == Encoding)
        return bytes;
    // The change would have the text read in another encoding (a file of
    // two bytes grown longer, a GB18030 file left with no byte outside
    // UTF-8): it is written as UTF-8 with a byte-order mark, which reads as
    // nothing else.
    bytes = QByteArray("\xEF\xBB\xBF");
    for (const Line& line : Lines)
        bytes += EncodeTextAs((line.Changed ? line.Text : DecodeTextAs(line.Bytes, Encoding)) + DecodeTextAs(line.Break, Encoding),
                              TextFileEncoding::Utf8Mark);
    return bytes + Tail;
}

bool TLrcFileText::SaveToFile(const QString& fileName, QString* errorText) const
{
    QString error;
    if (SaveWholeFile(fileName, Bytes(), error))
        return true;
    if (errorText)
        *errorText = error;
    return false;
}
