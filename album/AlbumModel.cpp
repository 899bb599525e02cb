#include "album/AlbumModel.h"

#include "platform/TextCodec.h"

#include <cstring>
#include <utility>

TAlbumHeader AlbumHeader{};
std::vector<TPhotoHeader1> Photos(MaxPhotos);
int PhotoCount = 0;
QString AlbumFileName;
QString DamagedAlbumFile;
QString AlbumPassword;
bool AlbumModified = false;
int JpegQuality = DefaultJpegQuality;

namespace {

// The program name of the generated work's About window: a fresh start and a
// new or closed album use different texts, each the first 30 characters of a
// longer name.
const char* const StartupProgramName = "Quorvel Photo Album Screensave";
const char* const ClosedProgramName = "Quorvel Zeviz Udova Vavud Scre";

void SetTransitionDefaults(TAlbumHeader& h)
{
    for (int k = 0; k < TransitionCount; ++k) {
        TTransitionEntry& e = h.Transitions[k];
        if (k == 0) {
            e = {0, 0};
            continue;
        }
        const bool disabled = k == 20 || k == 133 || (k >= 168 && k <= 183);
        e.Enabled = disabled ? 0 : 1;
        e.Interval = 1;
    }
}

// Position in s where its last n characters begin, counting a surrogate pair as
// one character; -1 when s holds fewer than n characters.
qsizetype StartOfLastChars(const QString& s, int n)
{
    qsizetype pos = s.size();
    for (int i = 0; i < n; ++i) {
        if (pos <= 0)
            return -1;
        --pos;
        if (pos > 0 && s.at(pos).isLowSurrogate() && s.at(pos - 1).isHighSurrogate())
            --pos;
    }
    return pos;
}

// The first n characters of s, never splitting a surrogate pair.
QString LeftChars(const QString& s, int n)
{
    qsizetype pos = 0;
    for (int i = 0; i < n && pos < s.size(); ++i) {
        if (s.at(pos).isHighSurrogate() && pos + 1 < s.size() && s.at(pos + 1).isLowSurrogate())
            pos += 2;
        else
            ++pos;
    }
    return s.left(pos);
}

constexpr int SuffixChars = 9;  // "$" + eight hex digits

// Where the extension suffix starts in stored, or -1 when it has none.
qsizetype SuffixStart(const QString& stored)
{
    const qsizetype pos = StartOfLastChars(stored, SuffixChars);
    if (pos < 0 || stored.at(pos) != QLatin1Char('$'))
        return -1;
    return pos;
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

} // namespace

bool TAlbumHeader::SetIntroduction(const QString& text)
{
    constexpr int Area = static_cast<int>(sizeof(Introduction.Chars));
    // The text stops before the flag characters, so setting it never changes them.
    bool cut = false;
    const QByteArray bytes = EncodeLocalCut(text, MaxIntroductionBytes, &cut);
    const int n = static_cast<int>(bytes.size());
    std::memcpy(Introduction.Chars, bytes.constData(), static_cast<size_t>(n));
    // Bytes beyond the text are ignored by every reader; zero them, except the
    // flag characters that live there.
    for (int i = n; i < Area; ++i) {
        const int fileOffset = IntroCharsOffset + i;
        if (fileOffset < ClassicExeMarkerOffset || fileOffset > ExitAfterMusicOffset)
            Introduction.Chars[i] = 0;
    }
    Introduction.Len = static_cast<std::uint8_t>(n);
    return !cut;
}

QByteArray HeaderToBytes(const TAlbumHeader& header)
{
    return QByteArray(reinterpret_cast<const char*>(&header), AlbumHeaderSize);
}

bool HeaderFromBytes(const QByteArray& bytes, TAlbumHeader& header)
{
    if (bytes.size() != AlbumHeaderSize)
        return false;
    std::memcpy(&header, bytes.constData(), AlbumHeaderSize);
    return true;
}

void SetStartupHeaderDefaults(TAlbumHeader& h)
{
    // Everything closing an album resets, plus the fields only a fresh start sets.
    h = TAlbumHeader{};
    ResetHeaderOnClose(h);
    h.AlbumDate = NowDateTime();
    h.ProgramName.Set(QString::fromLatin1(StartupProgramName));
    h.RightsNotice.Set(QStringLiteral("Copyright (C)"));
}

void ResetHeaderOnClose(TAlbumHeader& h)
{
    h.Title.Set(QStringLiteral("Quorvel Photo Album"));
    h.TextBackground = 0;
    h.TextBackgroundColor = 0xFFFFFF;
    h.TextFontName.Set(QStringLiteral("Tahoma"));
    h.TextFontSize = 11;
    h.TextFontColor = 0x0000FF;
    h.ProgramName.Set(QString::fromLatin1(ClosedProgramName));
    h.VersionText.Set(QStringLiteral("1.0"));
    h.Reserved1477 = 0;
    h.DisplayLyrics = 1;
    h.LyricsFontName.Set(QStringLiteral("Tahoma"));
    h.LyricsFontSize = 18;
    h.LyricsColor = 0x00FFFF;
    h.LyricsOutline = 1;
    h.LyricsOutlineColor = 0x0000FF;
    h.LyricsOutlineWidth = 1;
    h.LyricsBottomDistance = 30;
    h.PlayerSkin = 1;
    h.DisplayCaption = 1;
    h.CaptionMode = 0;
    h.CaptionMargin = 10;
    h.CaptionFontName.Set(QStringLiteral("Tahoma"));
    h.CaptionFontSize = 16;
    h.CaptionColor = 0xFFFFFF;
    h.CaptionBold = 1;
    h.CaptionOutline = 1;
    h.CaptionOutlineColor = 0;
    h.CaptionOutlineWidth = 1;
    h.CaptionRandomColor = 0;
    h.CaptionShowsMusicName = 1;
    h.AllowExeOutput = 1;
    SetTransitionDefaults(h);
    h.SecondsPerPhoto = 5;
}

void CloseAlbumModel()
{
    // A count outside the table (never expected) must not walk past it.
    const int used = PhotoCount < 0 ? 0 : (PhotoCount > MaxPhotos ? MaxPhotos : PhotoCount);
    for (int i = 0; i < used; ++i)
        Photos[static_cast<size_t>(i)] = TPhotoHeader1{};
    PhotoCount = 0;
    AlbumHeader.PhotoCount = 0;
    ResetHeaderOnClose(AlbumHeader);
    AlbumFileName.clear();
    DamagedAlbumFile.clear();
}

void NewAlbumModel()
{
    CloseAlbumModel();
    AlbumHeader.AlbumDate = NowDateTime();
    AlbumHeader.PasswordProtected = 0;
    // The new album has no password; the previous album's must not linger.
    AlbumPassword.clear();
    AlbumModified = false;
}

bool RemovePhoto(int index)
{
    if (index < 0 || index >= PhotoCount || PhotoCount > MaxPhotos)
        return false;
    for (int i = index; i < PhotoCount - 1; ++i)
        Photos[static_cast<size_t>(i)] = std::move(Photos[static_cast<size_t>(i) + 1]);
    // The slot that fell out of use releases its photo.
    Photos[static_cast<size_t>(PhotoCount) - 1] = TPhotoHeader1{};
    --PhotoCount;
    AlbumHeader.PhotoCount = PhotoCount;
    return true;
}

bool ExchangePhotos(int a, int b)
{
    if (a < 0 || b < 0 || a >= PhotoCount || b >= PhotoCount || PhotoCount > MaxPhotos)
        return false;
    if (a != b)
        std::swap(Photos[static_cast<size_t>(a)], Photos[static_cast<size_t>(b)]);
    return true;
}

int AppendPhoto(TPhotoHeader1&& photo)
{
    if (PhotoCount < 0 || PhotoCount >= MaxPhotos)
        return -1;
    const int index = PhotoCount;
    Photos[static_cast<size_t>(index)] = std::move(photo);
    ++PhotoCount;
    AlbumHeader.PhotoCount = PhotoCount;
    return index;
}

QString DescriptionShownText(const QString& stored)
{
    const qsizetype pos = SuffixStart(stored);
    return pos < 0 ? stored : stored.left(pos);
}

int DescriptionExtension(const QString& stored)
{
    const qsizetype pos = SuffixStart(stored);
    if (pos < 0)
        return 0;
    // The suffix is "$" + eight characters; the '$' is one unit, so the digits
    // are the rest of the string, parsed only when they are exactly eight hex digits.
    const QString digits = stored.mid(pos + 1);
    if (digits.size() != 8)
        return 0;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        if (!IsHexDigit(c))
            return 0;
        const char16_t u = c.unicode();
        const std::uint32_t d = u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
        value = (value << 4) | d;
    }
    return static_cast<std::int32_t>(value);
}

QString ComposeDescription(const QString& memoText, int extensionSeconds, bool alwaysAddSuffix)
{
    QString suffix;
    if (alwaysAddSuffix || extensionSeconds != 0) {
        const auto bits = static_cast<std::uint32_t>(extensionSeconds);
        suffix = QLatin1Char('$') + QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper();
    }
    // The free text gives way, never the suffix: it is cut to what leaves room
    // for the suffix within the record's 255 bytes (and so 255 characters), on a
    // character boundary.
    const int room = MaxDescriptionChars - static_cast<int>(suffix.size());
    QString text = LeftChars(memoText, room);
    if (EncodeLocal(text).size() > room)
        text = DecodeLocal(EncodeLocalCut(text, room));
    return text + suffix;
}

bool SetPhotoDescription(TPhotoHeader1& photo, const QString& memoText, int extensionSeconds,
                         bool alwaysAddSuffix)
{
    return photo.Description.Set(ComposeDescription(memoText, extensionSeconds, alwaysAddSuffix));
}
