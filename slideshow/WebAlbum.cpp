/*
 * Builds a folder of web pages and pictures from a packed template and a list of photos.
 * TWebTemplateReader checks the header and then unpacks one file at a time in stored order;
 * MakeWebAlbum expands each text file with the album's data, writes per-photo pages once for each
 * photo, and copies other files unchanged. CreatePhotos then makes the photo and zoom pictures,
 * whose numbers from 0 match the links in the pages. The reader must be opened and its header read
 * before files are asked for, and the first failure ends the run with a reason in ErrorText,
 * leaving what was already written.
 */
#include "slideshow/WebAlbum.h"

#include "album/AlbumModel.h"
#include "imaging/GaussianBlur24.h"
#include "imaging/Resample.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QRegularExpression>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

// The position in the table is the effect number used in the album's settings, so the order must
// stay. Entry 0 is the blend, and entry k above it carries Transition = k - 1: effect 5 gives
// Transition=4. Each row pairs a label with the filter text put into pages.
const TWebAlbumFilter WebAlbumFilters[WebAlbumFilterCount] = {
    {"透明度渐变", "blendTrans(Duration=1.0)"},
    {"矩形从大到小", "revealTrans(Duration=1.0,Transition=0)"},
    {"矩形从小到大", "revealTrans(Duration=1.0,Transition=1)"},
    {"圆形从大到小", "revealTrans(Duration=1.0,Transition=2)"},
    {"圆形从小到大", "revealTrans(Duration=1.0,Transition=3)"},
    {"向上推开", "revealTrans(Duration=1.0,Transition=4)"},
    {"向下推开", "revealTrans(Duration=1.0,Transition=5)"},
    {"向右推开", "revealTrans(Duration=1.0,Transition=6)"},
    {"向左推开", "revealTrans(Duration=1.0,Transition=7)"},
    {"垂直形百叶窗", "revealTrans(Duration=1.0,Transition=8)"},
    {"水平形百叶窗", "revealTrans(Duration=1.0,Transition=9)"},
    {"水平棋盘", "revealTrans(Duration=1.0,Transition=10)"},
    {"垂直棋盘", "revealTrans(Duration=1.0,Transition=11)"},
    {"溶解", "revealTrans(Duration=1.0,Transition=12)"},
    {"从上下向中间展开", "revealTrans(Duration=1.0,Transition=13)"},
    {"从中间向上下展开", "revealTrans(Duration=1.0,Transition=14)"},
    {"从两边向中间展开", "revealTrans(Duration=1.0,Transition=15)"},
    {"从中间向两边展开", "revealTrans(Duration=1.0,Transition=16)"},
    {"从右上向左下展开", "revealTrans(Duration=1.0,Transition=17)"},
    {"从右下向左上展开", "revealTrans(Duration=1.0,Transition=18)"},
    {"从左上向右下展开", "revealTrans(Duration=1.0,Transition=19)"},
    {"从左下向右上展开", "revealTrans(Duration=1.0,Transition=20)"},
    {"水平细纹", "revealTrans(Duration=1.0,Transition=21)"},
    {"垂直细纹", "revealTrans(Duration=1.0,Transition=22)"},
    {"随机选取一种特效", "revealTrans(Duration=1.0,Transition=23)"},
};

namespace {

// Zoom pictures fit a square box of this side, before any frame is added.
constexpr int ZoomSide = 156;
constexpr int WebJpegQuality = 90;
// Expanded pages get this break after every line, whatever breaks the template used.
const QString LineBreak = QStringLiteral("\r\n");

// An index without an effect and an effect outside the table both end at the random one. The index
// may be -1, which ExpandAlbumText passes for the last photo of an album without photos.
QString FilterOf(const std::vector<int>& effects, int index)
{
    int effect = WebAlbumRandomEffect;
    if (index >= 0 && index < static_cast<int>(effects.size()))
        effect = effects[static_cast<size_t>(index)];
    if (effect < 0 || effect >= WebAlbumFilterCount)
        effect = WebAlbumRandomEffect;
    return QString::fromUtf8(WebAlbumFilters[effect].Filter);
}

// An index out of range gives an empty name, so an album without photos still expands its
// first-photo placeholder.
QString NameOf(const TWebAlbumInfo& info, int index)
{
    return index >= 0 && index < info.PhotoNames.size() ? info.PhotoNames[index] : QString();
}

// Serves both for the links inside pages and for the names the pages are written under, which
// keeps the two in step.
QString PhotoPage(int n)
{
    return QStringLiteral("photo%1.html").arg(n);
}

// Works on one UTF-16 unit, so a character outside the basic plane would be handled as two. The
// format must take exactly one unsigned value.
QString HexEscaped(QChar c, const char* format)
{
    return QString::asprintf(format, static_cast<unsigned>(c.unicode()));
}

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

// Picks the escaping by the last extension in any letter case: main.min.JS counts as a script. A
// name with no extension or an unlisted one is treated as HTML.
WebTextKind WebTextKindOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QStringLiteral("js"))
        return WebTextKind::Script;
    if (suffix == QStringLiteral("css"))
        return WebTextKind::Style;
    if (suffix == QStringLiteral("txt"))
        return WebTextKind::Plain;
    return WebTextKind::Html;
}

QString EscapeWebText(const QString& text, WebTextKind kind)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source means the ampersands it writes are not escaped again: a < becomes
    // &lt; and not &amp;lt;.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (kind) {
        case WebTextKind::Plain:
            out += c;
            break;
        case WebTextKind::Html:
            // Safe as element text and inside quoted attributes alike.
            switch (u) {
            case u'&': out += QStringLiteral("&amp;"); break;
            case u'<': out += QStringLiteral("&lt;"); break;
            case u'>': out += QStringLiteral("&gt;"); break;
            case u'"': out += QStringLiteral("&quot;"); break;
            case u'\'': out += QStringLiteral("&#39;"); break;
            default: out += c;
            }
            break;
        case WebTextKind::Script:
            // Safe inside any string literal and inside comments: nothing can
            // close the string, the comment or the surrounding script element.
            if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || QStringView(u"\\'\"`<>&/*").contains(c))
                out += HexEscaped(c, "\\u%04x");
            else
                out += c;
            break;
        case WebTextKind::Style:
            // The space after the hex digits ends a CSS escape. Without it, a following letter or
            // digit such as the a in <a would be read as part of the number; here < becomes \3c
            // and a space.
            if (u < 0x20 || u == 0x7F || QStringView(u"\\'\"<>&/*{};()@").contains(c))
                out += HexEscaped(c, "\\%x ");
            else
                out += c;
            break;
        }
    }
    return out;
}

// Defined where QFile is a complete type, because destroying the owned file needs it.
TWebTemplateReader::TWebTemplateReader() = default;
TWebTemplateReader::~TWebTemplateReader() = default;

// Opening again replaces the earlier file and withdraws its header, so NextFile and ReadPreview
// refuse until ReadHeader has succeeded on the new one.
bool TWebTemplateReader::Open(const QString& fileName)
{
    file = std::make_unique<QFile>(fileName);
    headerRead = false;
    next = 0;
    if (!file->open(QIODevice::ReadOnly)) {
        ErrorText = QStringLiteral("cannot open the template");
        return false;
    }
    return true;
}

// The header is read as raw bytes into the structure, so the structure's layout is the file
// format. Seeking to 0 first lets the call be repeated, which starts the files over.
bool TWebTemplateReader::ReadHeader(TWebTemplateHeader& out)
{
    header = TWebTemplateHeader{};
    if (!file || !file->seek(0) || file->read(reinterpret_cast<char*>(&header), sizeof(header)) != sizeof(header)) {
        ErrorText = QStringLiteral("the template's header is cut off");
        return false;
    }
    // The sizes in the header are measured against what the file really holds before they steer a
    // seek or a read. The products are taken in 64 bits so that a large count cannot wrap.
    const qint64 rest = file->size() - qint64(sizeof(header));
    if (header.PreviewSize > rest) {
        ErrorText = QStringLiteral("the template's preview runs past its end");
        return false;
    }
    // Every file takes at least its entry.
    if (header.FileCount > MaxWebTemplateFiles ||
        qint64(header.FileCount) * qint64(sizeof(TWebTemplateEntry)) > rest - qint64(header.PreviewSize)) {
        ErrorText = QStringLiteral("the template's file count does not fit it");
        return false;
    }
    // The caller's header changes only once the checks have passed.
    out = header;
    headerRead = true;
    next = 0;
    // Leaves the position at the first entry, where NextFile expects it.
    return file->seek(qint64(sizeof(header)) + header.PreviewSize);
}

bool TWebTemplateReader::ReadPreview(QByteArray& jpeg)
{
    // May be called before or between the files, but it rewinds to the first entry and restarts
    // the count, so files already read are handed out again.
    if (!headerRead || !file->seek(sizeof(TWebTemplateHeader)))
        return false;
    jpeg = file->read(header.PreviewSize);
    const bool whole = jpeg.size() == qint64(header.PreviewSize);
    file->seek(qint64(sizeof(header)) + header.PreviewSize);
    next = 0;
    return whole;
}

// Reads strictly forward: each entry is followed at once by its packed bytes, and the next entry
// begins right after them.
bool TWebTemplateReader::NextFile(TWebTemplateFile& out)
{
    if (!headerRead || Done())
        return false;
    TWebTemplateEntry entry{};
    if (file->read(reinterpret_cast<char*>(&entry), sizeof(entry)) != sizeof(entry)) {
        ErrorText = QStringLiteral("a template entry is cut off");
        return false;
    }
    // Compared before reading, so a damaged size is reported instead of asking for that much
    // memory.
    if (entry.PackedSize > file->size() - file->pos()) {
        ErrorText = QStringLiteral("a template file runs past its end");
        return false;
    }
    const QByteArray packed = file->read(entry.PackedSize);
    // Counted before the contents are checked, because the position already stands at the next
    // entry. A damaged file is therefore not offered again.
    ++next;
    out = TWebTemplateFile{};
    out.FileName = entry.FileName.Get();
    out.SubFolder = entry.SubFolder.Get();
    out.PerPhoto = entry.PerPhoto != 0;
    // A short read counts as damage, as does a stream that fails to unpack or unpacks past the
    // default limit.
    if (packed.size() != qint64(entry.PackedSize) || !DecompressStream(packed, out.Contents)) {
        ErrorText = QStringLiteral("a template file is damaged");
        return false;
    }
    // A per-photo page is written under generated names and its stored name is not used, so a
    // fixed valid name goes into the check and the folder alone decides.
    if (!NormalizeEntryPath(out.SubFolder, out.PerPhoto ? QStringLiteral("photo.html") : out.FileName,
                            out.RelativeFolder)) {
        ErrorText = QStringLiteral("a template file's name leads outside the album folder");
        return false;
    }
    return true;
}

// Writes the layout the reader expects: header, preview, then for each file its entry and its
// packed contents.
QByteArray WriteWebTemplate(const TWebTemplateHeader& header, const QByteArray& preview,
                            const std::vector<TWebTemplateFile>& files)
{
    TWebTemplateHeader h = header;
    // Size and count come from the arguments, whatever the caller's header says, so they agree
    // with what follows.
    h.PreviewSize = static_cast<std::uint32_t>(preview.size());
    h.FileCount = static_cast<std::uint32_t>(files.size());
    QByteArray out(reinterpret_cast<const char*>(&h), sizeof(h));
    out.append(preview);
    for (const TWebTemplateFile& f : files) {
        // compressBound gives the largest size the packed data can need. compress2 stores the real
        // size in the same variable, and the buffer is then cut to it.
        uLongf packedSize = compressBound(static_cast<uLong>(f.Contents.size()));
        QByteArray packed(static_cast<qsizetype>(packedSize), '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(f.Contents.constData()), static_cast<uLong>(f.Contents.size()), 9);
        packed.resize(static_cast<qsizetype>(packedSize));
        TWebTemplateEntry e{};
        e.PackedSize = static_cast<std::uint32_t>(packed.size());
        e.FileName.Set(f.FileName);
        e.SubFolder.Set(f.SubFolder);
        e.PerPhoto = f.PerPhoto ? 1 : 0;
        out.append(reinterpret_cast<const char*>(&e), sizeof(e));
        out.append(packed);
    }
    return out;
}

// Unpacks a zlib stream of unknown output size through a fixed buffer. Success means the stream
// reached its own end; bytes after that end are ignored. On failure dest is left empty.
bool DecompressStream(const QByteArray& source, QByteArray& dest, qint64 maxBytes)
{
    dest.clear();
    // An empty source counts as an empty file, although zlib itself would find no stream there.
    if (source.isEmpty())
        return true;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
    z.avail_in = static_cast<uInt>(source.size());
    char chunk[65536];
    int result = Z_OK;
    // Z_OK means there is more to do, so the loop goes on until the stream ends or something
    // fails. When a cut-off stream allows no further progress, inflate reports an error and the
    // loop stops there.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof(chunk);
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const qint64 produced = qint64(sizeof(chunk)) - z.avail_out;
        // Tested before the append, so dest does not grow past the limit even briefly. With a
        // limit of 100000, a first chunk of 65536 is kept, and a second full one would make 131072
        // and ends the run.
        if (dest.size() + produced > maxBytes) {
            result = Z_MEM_ERROR;
            break;
        }
        dest.append(chunk, static_cast<qsizetype>(produced));
        if (result == Z_OK && produced == 0 && z.avail_in == 0) {
            result = Z_DATA_ERROR;  // the stream ends early
            break;
        }
    }
    // Reached from each way out of the loop, so zlib's own memory is released on failure too.
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        dest.clear();
        return false;
    }
    return true;
}

bool NormalizeEntryPath(const QString& subFolder, const QString& fileName, QString& relativeFolder)
{
    relativeFolder.clear();
    // The file name has to be one plain name, since the caller appends it to the folder as it
    // stands.
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QLatin1Char(':')) || HasControlCharacter(fileName) || HasControlCharacter(subFolder))
        return false;
    // Drive letters and network paths name places of their own.
    if (subFolder.contains(QLatin1Char(':')))
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Two leading separators are tested here because the split below drops empty parts and would
    // turn a network path into an ordinary folder. A single leading separator is just dropped.
    if (subFolder.size() >= 2 && separators.match(subFolder.left(1)).hasMatch() &&
        separators.match(subFolder.mid(1, 1)).hasMatch())
        return false;
    QStringList parts;
    for (const QString& part : subFolder.split(separators, Qt::SkipEmptyParts)) {
        // A dot part is refused, not resolved, so even a/../b fails although it would stay inside.
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
        parts.append(part);
    }
    relativeFolder = parts.join(QLatin1Char('/'));
    return true;
}

// Finds the pattern in any letter case and copies the text around it unchanged; only the search
// sees lower case.
QString ReplaceAllNoCase(const QString& text, const QString& pattern, const QString& replacement)
{
    // An empty pattern would match at the same position forever.
    if (pattern.isEmpty())
        return text;
    const QString lowerText = text.toLower();
    const QString lowerPattern = pattern.toLower();
    // Lower-casing keeps every character in place for the texts of pages;
    // where it would not, the plain case-insensitive search is used.
    const bool sameLength = lowerText.size() == text.size();
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = sameLength ? lowerText.indexOf(lowerPattern, from)
                                        : text.indexOf(pattern, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // Continues behind the match in the source text. Inserted text is not searched, so a
        // replacement that contains the pattern does not repeat.
        from = at + pattern.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

// Recognises a byte order mark, drops it, and reports the encoding so that EncodeTemplateText can
// write the page back in the same form. Bytes without a mark go through the local decoding.
QString DecodeTemplateText(const QByteArray& bytes, TextEncoding& encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Bom;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    encoding = TextEncoding::Gb18030;
    return DecodeLocal(bytes);
}

// The counterpart of DecodeTemplateText: it puts back the mark that was dropped there, and text
// that had none gets none.
QByteArray EncodeTemplateText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        return QByteArray("\xFE\xFF") + QByteArray(encoder(text));
    }
    case TextEncoding::Gb18030:
        break;
    }
    return EncodeLocal(text);
}

QStringList TemplateLines(const QString& text)
{
    // The two-character break is tried first, so a CR LF pair counts as one break and not as two
    // with an empty line between. The text a CR LF b LF gives the two lines a and b, while an
    // empty text gives no lines.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // A break at the very end closes the last line; it starts no new one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes the page of photo n, counted from 0. Placeholders are matched in any letter case over the
// whole page, after its breaks have been made uniform.
QString ExpandPhotoPage(const QString& text, int n, const TWebAlbumInfo& info)
{
    const auto html = [](const QString& value) { return EscapeWebText(value, WebTextKind::Html); };
    const int count = static_cast<int>(info.PhotoNames.size());
    QString page;
    for (const QString& line : TemplateLines(text))
        page += line + LineBreak;
    // The pairs are applied in turn, so a later pattern also searches values put in earlier.
    // Escaping turns the < of a title or name into &lt;, which keeps text that looks like a
    // placeholder from being expanded. Front and next wrap round: of 5 photos, page 0 has
    // photo4.html in front and page 4 has photo0.html next. The seconds are widened before the
    // multiplication, so 5 gives 5000 and a large value does not overflow.
    const struct {
        const char* Pattern;
        QString Value;
    } replacements[] = {
        {"<%title%>", html(info.Title)},
        {"<%photoname%>", html(NameOf(info, n))},
        {"<%indexhtml%>", QStringLiteral("index.htm")},
        {"<%photoindex%>", QStringLiteral("../photos/%1.jpg").arg(n)},
        {"<%firsthtml%>", PhotoPage(0)},
        {"<%fronthtml%>", PhotoPage(n == 0 ? count - 1 : n - 1)},
        {"<%nexthtml%>", PhotoPage(n >= count - 1 ? 0 : n + 1)},
        {"<%lasthtml%>", PhotoPage(count - 1)},
        {"<%firstphotoeffstring%>", FilterOf(info.Effects, 0)},
        {"<%currphotoeffstring%>", FilterOf(info.Effects, n)},
        {"<%speedtime%>", QString::number(qint64(info.Seconds) * 1000)},
    };
    for (const auto& r : replacements)
        page = ReplaceAllNoCase(page, QString::fromUtf8(r.Pattern), r.Value);
    return page + LineBreak;
}

// Works in two passes: loop lines are first repeated for each photo, then the album-wide
// placeholders are replaced in the whole result, including inside the repeated lines.
QString ExpandAlbumText(const QString& text, const TWebAlbumInfo& info, WebTextKind kind)
{
    const auto escaped = [kind](const QString& value) { return EscapeWebText(value, kind); };
    const int count = static_cast<int>(info.PhotoNames.size());
    QString result;
    for (const QString& line : TemplateLines(text)) {
        // A loop line has six characters in front and two behind, so nine is the shortest with a
        // body. The marker must stand at the very start of the line; other lines are copied.
        if (line.size() < 9 || line.left(6).toLower() != QStringLiteral("[%loop")) {
            result += line + LineBreak;
            continue;
        }
        // Takes off the six and the two. [%loop<%zoomindex%>%] has 21 characters, and the 13 from
        // position 6 are <%zoomindex%>. With three photos this gives zoom/photo0.jpg to
        // zoom/photo2.jpg on three lines; with none the line disappears.
        const QString body = line.mid(6, line.size() - 8);
        for (int k = 0; k < count; ++k) {
            // The number is the table position. It stays 0 when the template does not let effects
            // be chosen or the photo has no entry, unlike FilterOf, which falls back to the random
            // effect.
            const int effect = info.EffectsEditable && k < static_cast<int>(info.Effects.size())
                                   ? info.Effects[static_cast<size_t>(k)]
                                   : 0;
            const struct {
                const char* Pattern;
                QString Value;
            } replacements[] = {
                {"<%htmlindex%>", QStringLiteral("html/photo%1.html").arg(k)},
                {"<%zoomindex%>", QStringLiteral("zoom/photo%1.jpg").arg(k)},
                {"<%photoname%>", escaped(NameOf(info, k))},
                {"<%currphotoid%>", QString::number(k)},
                {"<%currphotoeffid%>", QString::number(effect)},
                {"<%currphotoname%>", escaped(NameOf(info, k))},
            };
            QString item = body;
            for (const auto& r : replacements)
                item = ReplaceAllNoCase(item, QString::fromUtf8(r.Pattern), r.Value);
            result += item + LineBreak;
        }
    }
    // Without photos the last index is -1: the count placeholder shows it as it is, and FilterOf
    // turns it into the random effect. The pattern for the count does not match inside the one for
    // count - 1, because its closing %> is part of the search.
    const struct {
        const char* Pattern;
        QString Value;
    } replacements[] = {
        {"<%title%>", escaped(info.Title)},
        {"<%photocount%>", QString::number(count)},
        {"<%firstphotoname%>", escaped(NameOf(info, 0))},
        {"<%indexhtml%>", QStringLiteral("index.htm")},
        {"<%firsthtml%>", QStringLiteral("html/photo0.html")},
        {"<%firstphoto%>", QStringLiteral("photos/0.jpg")},
        {"<%photocount-1%>", QString::number(count - 1)},
        {"<%speedtime%>", QString::number(qint64(info.Seconds) * 1000)},
        {"<%firstphotoeffstring%>", FilterOf(info.Effects, 0)},
        {"<%lastphotoeffstring%>", FilterOf(info.Effects, count - 1)},
    };
    for (const auto& r : replacements)
        result = ReplaceAllNoCase(result, QString::fromUtf8(r.Pattern), r.Value);
    return result + LineBreak;
}

// Decides between expansion and a byte-for-byte copy in MakeWebAlbum. A picture must not pass
// here, since decoding and encoding it as text would change its bytes.
bool IsTemplateTextFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QStringLiteral("txt") || suffix == QStringLiteral("js") || suffix == QStringLiteral("css") ||
           suffix == QStringLiteral("html") || suffix == QStringLiteral("htm");
}

// Fits a photo into a box in proportion, enlarging a small one too. 4000 x 2000 in 800 x 600 has
// the ratios 5 and 3.33, so the width is 800 and the height 2000 / 5 = 400; 400 x 300 grows to 800
// x 600. A very thin photo keeps at least one pixel: 5000 x 1 in a box of 156 would round to a
// height of 0. Sides of zero or less give an invalid size.
QSize WebPhotoSize(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return QSize();
    const double w = width;
    const double h = height;
    if (w / maxWidth > h / maxHeight)
        return QSize(maxWidth, std::max<int>(1, static_cast<int>(DelphiRound(h / (w / maxWidth)))));
    return QSize(std::max<int>(1, static_cast<int>(DelphiRound(w / (h / maxHeight)))), maxHeight);
}

// 4000 x 3000 becomes 156 x 117.
QSize WebZoomSize(int width, int height)
{
    return WebPhotoSize(width, height, ZoomSide, ZoomSide);
}

// Puts the picture on a coloured ground with a soft shadow at its lower right. The zoom must be
// 24-bit, as its rows are copied at three bytes a pixel.
void FrameZoomPicture(const Bitmap& zoom, std::uint32_t frameColor, Bitmap& framed)
{
    const int w = zoom.Width();
    const int h = zoom.Height();
    // Five pixels are added on each side, so 156 x 117 becomes 166 x 127.
    framed = Bitmap(w + 10, h + 10);
    framed.Fill(frameColor & 0xFFFFFF);
    // The shadow is the frame colour at a quarter of its strength: a channel of 200 gives 50. The
    // mask takes the lowest byte, which is why the callers shift green and blue down first.
    const auto quarter = [](std::uint32_t c) { return static_cast<std::uint8_t>(DelphiRound((c & 0xFF) * 0.25)); };
    const std::uint8_t r = quarter(frameColor);
    const std::uint8_t g = quarter(frameColor >> 8);
    const std::uint8_t b = quarter(frameColor >> 16);
    // The shadow has the picture's size but starts at 7 instead of 5. For a width of 156 it covers
    // columns 7 to 162 and the picture 5 to 160, so two columns and the blurred edge stay visible.
    for (int y = 7; y < h + 7; ++y) {
        std::uint8_t* line = framed.ScanLine(y);
        for (int x = 7; x < w + 7; ++x) {
            line[x * 3] = b;
            line[x * 3 + 1] = g;
            line[x * 3 + 2] = r;
        }
    }
    // Has to come before the picture is copied in, or the picture would be blurred as well.
    GaussianBlur24(framed, 2);
    // The offset of 15 bytes is five pixels, the same margin as the five rows above.
    for (int y = 0; y < h; ++y)
        std::memcpy(framed.ScanLine(y + 5) + 15, zoom.ScanLine(y), static_cast<size_t>(w) * 3);
}

// Finds a name not yet taken but does not create the folder. When the plain name exists, _1, _2
// and so on are tried up to _10000; if all are taken, the plain name is returned although it
// exists.
QString WebAlbumFolder(const QString& parent)
{
    const QString folder = IncludeTrailingSlash(parent) + QStringLiteral("网页相册");
    if (!QFileInfo::exists(folder))
        return folder;
    for (int i = 1; i <= 10000; ++i) {
        const QString candidate = folder + QStringLiteral("_") + QString::number(i);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return folder;
}

bool TWebAlbumMaker::WriteFile(const QString& path, const QByteArray& bytes)
{
    return SaveWholeFile(path, bytes, ErrorText);
}

bool TWebAlbumMaker::MakeFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // An existing folder is no error for create_directories, so the outcome is judged by the error
    // code and by what stands at the path afterwards.
    if (error || !QFileInfo(path).isDir()) {
        const QString why = error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("it is not a folder");
        ErrorText = QStringLiteral("cannot make the folder %1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

bool TWebAlbumMaker::MakeWebAlbum(const QString& folderIn, const QString& templateFile,
                                  const TWebAlbumSettings& settings)
{
    ErrorText.clear();
    // Every path below is built from this one absolute folder, so a relative
    // choice is taken from the working folder once and only once.
    const QString folder = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folderIn)).absoluteFilePath());
    TWebTemplateReader reader;
    TWebTemplateHeader header{};
    // The short circuit keeps the header from being read after a failed open, so ErrorText holds
    // the first reason.
    if (!reader.Open(templateFile) || !reader.ReadHeader(header)) {
        ErrorText = reader.ErrorText;
        return false;
    }
    // The title is cut to 60 characters and stored in the header's field, then read back for the
    // pages, so they show what the field holds. A template that does not allow a change keeps its
    // own title, and likewise its own seconds.
    if (header.TitleEditable)
        header.Title.Set(settings.Title.left(60));
    if (header.SecondsEditable)
        header.Seconds = settings.Seconds;

    TWebAlbumInfo info;
    info.Title = header.Title.Get();
    info.Seconds = header.Seconds;
    info.EffectsEditable = header.EffectsEditable != 0;
    info.Effects = settings.Effects;
    // The order here fixes each photo's number in names, links and picture files.
    for (int i = 0; i < PhotoCount; ++i)
        info.PhotoNames.append(Photos[static_cast<size_t>(i)].Name.Get());

    if (!MakeFolder(folder))
        return false;
    while (!reader.Done()) {
        TWebTemplateFile file;
        if (!reader.NextFile(file)) {
            ErrorText = reader.ErrorText;
            return false;
        }
        // RelativeFolder has already passed NormalizeEntryPath in NextFile, so it can be appended
        // directly. Every subfolder is made before a file goes into it.
        const QString sub = file.RelativeFolder.isEmpty() ? folder : folder + QLatin1Char('/') + file.RelativeFolder;
        if (!MakeFolder(sub))
            return false;
        if (file.PerPhoto) {
            TextEncoding encoding = TextEncoding::Gb18030;
            // Decoded once and expanded anew for each photo from the same text; encoding then
            // holds what was found and is used for writing.
            const QString text = DecodeTemplateText(file.Contents, encoding);
            for (int n = 0; n < PhotoCount; ++n)
                if (!WriteFile(sub + QLatin1Char('/') + PhotoPage(n),
                               EncodeTemplateText(ExpandPhotoPage(text, n, info), encoding)))
                    return false;
        } else if (!IsTemplateTextFile(file.FileName)) {
            if (!WriteFile(sub + QLatin1Char('/') + file.FileName, file.Contents))
                return false;
        } else {
            TextEncoding encoding = TextEncoding::Gb18030;
            const QString text = DecodeTemplateText(file.Contents, encoding);
            // The file name picks the escaping, so a title with a quote is written differently in
            // a script than in a page.
            if (!WriteFile(sub + QLatin1Char('/') + file.FileName,
                           EncodeTemplateText(ExpandAlbumText(text, info, WebTextKindOf(file.FileName)), encoding)))
                return false;
        }
    }
    // The pictures come last, so a broken template is reported before any photo is decoded.
    return CreatePhotos(folder, header, settings);
}

bool TWebAlbumMaker::CreatePhotos(const QString& folder, const TWebTemplateHeader& header,
                                  const TWebAlbumSettings& settings)
{
    const QString photos = folder + QStringLiteral("/photos/");
    const QString zooms = folder + QStringLiteral("/zoom/");
    if (!MakeFolder(photos) || !MakeFolder(zooms))
        return false;
    // Files are numbered from 0 to match the links, while messages and progress count from 1.
    for (int n = 0; n < PhotoCount; ++n) {
        const QByteArray& bytes = Photos[static_cast<size_t>(n)].Photo;
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(bytes)) {
            ErrorText = QStringLiteral("photo %1 cannot be read").arg(n + 1);
            return false;
        }
        // A browser shows a photo turned by its EXIF orientation; the pictures
        // made here carry no EXIF block, so they are turned the same way.
        const int shownW = jpeg.UprightWidth();
        const int shownH = jpeg.UprightHeight();
        const QSize zoomSize = WebZoomSize(shownW, shownH);
        // An invalid QSize has sides of -1 and drops out of the maxima below. With the original
        // kept, the zoom size alone, such as 156 x 117, decides how large the photo is decoded.
        const QSize photoSize =
            settings.KeepOriginalSize ? QSize() : WebPhotoSize(shownW, shownH, settings.Width, settings.Height);
        // Decoded once, as small as both pictures allow.
        const int needW = std::max(zoomSize.width(), photoSize.width());
        const int needH = std::max(zoomSize.height(), photoSize.height());
        Bitmap decoded;
        if (!jpeg.DecodeCovering(decoded, needW, needH, JpegImage::Turn::Upright)) {
            ErrorText = QStringLiteral("photo %1 cannot be decoded").arg(n + 1);
            return false;
        }
        Bitmap zoom;
        if (!ShrinkBicubic24(decoded, zoom, zoomSize.width(), zoomSize.height())) {
            ErrorText = QStringLiteral("photo %1 cannot be scaled").arg(n + 1);
            return false;
        }
        JpegImage out;
        Bitmap framed;
        if (header.ZoomFramed)
            FrameZoomPicture(zoom, header.FrameColor, framed);
        if (!out.Encode(header.ZoomFramed ? framed : zoom, WebJpegQuality)) {
            ErrorText = QStringLiteral("photo %1 cannot be encoded").arg(n + 1);
            return false;
        }
        if (!WriteFile(zooms + QStringLiteral("photo%1.jpg").arg(n), out.Bytes()))
            return false;
        // The original bytes are written without encoding them again, so nothing is lost and the
        // EXIF orientation stays in the file for the browser to apply.
        if (settings.KeepOriginalSize) {
            if (!WriteFile(photos + QStringLiteral("%1.jpg").arg(n), bytes))
                return false;
        } else {
            Bitmap scaled;
            JpegImage photo;
            // Scaled from the decoded photo and not from the zoom, so it keeps the detail the
            // larger size needs.
            if (!ShrinkBicubic24(decoded, scaled, photoSize.width(), photoSize.height()) ||
                !photo.Encode(scaled, WebJpegQuality)) {
                ErrorText = QStringLiteral("photo %1 cannot be scaled").arg(n + 1);
                return false;
            }
            if (!WriteFile(photos + QStringLiteral("%1.jpg").arg(n), photo.Bytes()))
                return false;
        }
        // Called after both files of the photo are written, so the reported number counts finished
        // photos.
        if (Progress)
            Progress(n + 1, PhotoCount);
        // Checked after the progress call, so a callback can set it and take effect at once. The
        // current photo is complete by then, and a stop set during the last photo still makes the
        // run return false.
        if (Stop) {
            ErrorText = QStringLiteral("stopped");
            return false;
        }
    }
    return true;
}
