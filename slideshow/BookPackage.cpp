/*
 * Builds a book-style album as one player program and reads such a file back to check it. MakeExe
 * turns the wizard's settings into the globals BookSettings and AlbumHeader, then writes in this
 * order: the player head, the album, the desk background, the music table and its files, the book
 * record, the book's pictures with the page sound, the thumbnails, and a trailer of four 32-bit
 * numbers. ReadBookPackage walks the same order for CheckExe, so a change to the writing needs the
 * same change there. The registry methods work from tables that reading and writing share.
 */
#include "slideshow/BookPackage.h"

#include "album/ChosenPicture.h"
#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "album/Settings.h"
#include "imaging/Resample.h"
#include "media/LyricLookup.h"
#include "media/TempFiles.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/OrderedJobs.h"
#include "platform/PictureFile.h"
#include "platform/WriteFailure.h"
#include "slideshow/SlideshowPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

TBookSettingsRcd BookSettings{};

const TPlayerStubLayout BookStubLayout{QStringLiteral("exe2.exe"), QStringLiteral("ext3.dat"), QString(), 4};
const char* const BookCheckFailedText =
    "An error occurred generating album files!\r\n\r\nYou can wait a few seconds, and then try to re-generate the EXE.";
const char* const BookDoneText = "Book-style album has generated.";
const char* const BookRetryText = "Do you want to try again to generate EXE album?";
const char* const BookResetIconText = "Please re-set an icon file!";

namespace {

const char* const BookStubMissingText = "EXE files generated need not be found.";
const char* const BookIconMissingText = "Please set the correct icon file location!";
const char* const BookIconUnusableText = "Please re-select the icon file.";
const char* const GeneratedExeErrorText = "Generated EXE Error!";
// The trailer and the music table hold 32-bit numbers, so a package can be no longer than
// 4294967295 bytes.
constexpr qint64 MaxPackageSize = std::numeric_limits<std::uint32_t>::max();
constexpr int ThumbSide = 32;

// System colours as the book draws them: the window white, the desktop blue.
std::uint32_t ColorToRgb(TColor color)
{
    // A top byte of zero marks a plain colour, which passes unchanged. Otherwise the low byte is
    // the number of a system colour: 0xFF000005 gives white, and a number other than 1 and 5 gives
    // the grey 192, 192, 192.
    if ((color & 0xFF000000u) == 0)
        return color;
    switch (color & 0xFF) {
    case 1:
        return RgbColor(0, 78, 152);
    case 5:
        return RgbColor(255, 255, 255);
    default:
        return RgbColor(192, 192, 192);
    }
}

// The record's size fields are signed 32-bit numbers, hence the cap: a file of 3000000000 bytes is
// recorded as 2147483647. A missing file, or a folder, has size 0.
std::int32_t FileSize(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? static_cast<std::int32_t>(std::min<qint64>(info.size(), std::numeric_limits<std::int32_t>::max()))
                         : 0;
}

void SetFont(const TBookFont& font, ShortStr<50>& name, std::int32_t& size, std::uint32_t& color, std::uint8_t* style)
{
    name.Set(font.Name);
    size = font.Size;
    color = font.Color;
    style[0] = font.Bold;
    style[1] = font.Italic;
    style[2] = font.Underline;
    style[3] = font.StrikeOut;
}

// A shown cover or back cover picture: a file, a built-in picture, or none.
void SetShownPicture(bool& box, const QString& text, std::uint8_t& flag, ShortStr<4>& ext, std::int32_t& size)
{
    flag = box ? 1 : 0;
    if (!box)
        return;
    if (QFileInfo(text).isFile()) {
        ext.Set(BookPictureExt(text));
        size = FileSize(text);
    } else if (text.size() <= 8) {
        // Without a file, the text has to be longer than eight characters to carry a number after
        // them. Otherwise the picture is switched off, in the record and, box being a reference,
        // in the wizard's settings as well.
        flag = 0;
        box = false;
    } else {
        ext.Set(QStringLiteral(".bk"));
        // For a built-in picture size holds its number, not a byte count: a text with 12 after its
        // first eight characters gives 12. Text that is no number gives 0.
        size = text.mid(8).trimmed().toInt();
    }
}

void SetPicture(bool use, const QString& file, std::uint8_t& flag, ShortStr<4>& ext, std::int32_t& size)
{
    // The kind and size are recorded for an unused picture too; only the flag tells whether its
    // bytes are in the package.
    flag = use ? 1 : 0;
    ext.Set(BookPictureExt(file));
    size = FileSize(file);
}

QByteArray BmpFile(const Bitmap& bitmap)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    // Each BMP row fills a multiple of four bytes: 32 pixels need 96 and no filling, 31 pixels
    // need 93 and get 3 bytes more. A 32 by 32 picture thus has 3072 bytes of pixels and, with 54
    // bytes of headers, a file size of 3126.
    const int stride = (w * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * h);
    QByteArray out;
    auto put16 = [&out](int v) { out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF)); };
    auto put32 = [&out](std::uint32_t v) { out.append(U32Bytes(v)); };
    out.append("BM");
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(w));
    put32(static_cast<std::uint32_t>(h));
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // A positive height in the header means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), w * 3);
        out.append(QByteArray(stride - w * 3, '\0'));
    }
    return out;
}

// Always returns false, so that ReadBookPackage can set the reason and leave in one statement.
bool Damaged(QString& errorText, const char* why)
{
    errorText = QString::fromUtf8(why);
    return false;
}

} // namespace

// The record's extension fields hold four characters, so a longer kind is cut: .jpeg would become
// .jpe.
QString BookPictureExt(const QString& fileName)
{
    // A picture under the kind its bytes are, whatever its name says.
    return FileKindExtension(fileName).left(4);
}

void TBookWizardSettings::SetDefaultFiles(const QString& programFolder)
{
    const QString p = IncludeTrailingSlash(programFolder);
    Edit1 = p + QStringLiteral("Background/Design022.jpg");
    Edit10 = p + QStringLiteral("Icon/default.ico");
    Edit2 = p + QStringLiteral("Background/Design026.jpg");
    Edit5 = p + QStringLiteral("Mask/MASK017.bmp");
    Edit7 = p + QStringLiteral("Background/Design001.jpg");
    Edit9 = p + QStringLiteral("Background/Design026.jpg");
    Edit14 = p + QStringLiteral("Mask/MASK017.bmp");
}

namespace {

// The registry table: value name and the setting it holds. Booleans are
// stored as 0 / 1, colours as numbers; each row is read and written alike.
struct TBookRegRow {
    // Exactly one of the four member pointers below is set in a row. Reading and writing test
    // Flag, Text and Color in this order and take Number for granted when all three are null, so a
    // row without a pointer would go through a null one.
    const char* Name;
    bool TBookWizardSettings::* Flag = nullptr;
    QString TBookWizardSettings::* Text = nullptr;
    TColor TBookWizardSettings::* Color = nullptr;
    int TBookWizardSettings::* Number = nullptr;
};

// The values are positional: after the name come Flag, Text, Color and Number, and nullptr fills
// the places before the one used. Renaming a value loses what users have stored under the old
// name.
const TBookRegRow BookRegistry[] = {
    {"UseBkImg", &TBookWizardSettings::Ck1},
    {"DeskBkImg", nullptr, &TBookWizardSettings::Edit1},
    {"DeskColor", nullptr, nullptr, &TBookWizardSettings::CorBox},
    {"ExeIcon", nullptr, &TBookWizardSettings::Edit10},
    {"BookBkCor", nullptr, nullptr, &TBookWizardSettings::CorBox2},
    {"UseBookBkImg", &TBookWizardSettings::Ck3},
    {"BookBkImg", nullptr, &TBookWizardSettings::Edit2},
    {"DrawBookTitFrame", &TBookWizardSettings::Cck2},
    {"BookTitFrameWidth", nullptr, nullptr, nullptr, &TBookWizardSettings::SpinEdit1},
    {"BookTitFrameColor", nullptr, nullptr, &TBookWizardSettings::CorBox3},
    {"ShowBookWriter", &TBookWizardSettings::CK9},
    {"ShowBookImg", &TBookWizardSettings::Cck1},
    {"BookImageUrl", nullptr, &TBookWizardSettings::Edit4},
    {"UseBookImgMask", &TBookWizardSettings::Ck4},
    {"BookImgMaskUrl", nullptr, &TBookWizardSettings::Edit5},
    {"BookInnerBkCor", nullptr, nullptr, &TBookWizardSettings::CorBox4},
    {"UseBookInnerBkImg", &TBookWizardSettings::CcK3},
    {"BookInnerBkImgUrl", nullptr, &TBookWizardSettings::Edit7},
    {"BookFullScreen", &TBookWizardSettings::CheckBox6},
    {"ShowDir", &TBookWizardSettings::CheckBox9},
    {"MaxShow", &TBookWizardSettings::CheckBox10},
    {"ShowsrcButton", &TBookWizardSettings::CheckBox11},
    {"notplaysound", &TBookWizardSettings::CheckBox3},
    {"UseBookBkCrImg", &TBookWizardSettings::CheckBox4},
    {"BookBkCrImg", nullptr, &TBookWizardSettings::Edit9},
    {"ShowBookCrImg", &TBookWizardSettings::CheckBox8},
    {"BookCrImageUrl", nullptr, &TBookWizardSettings::Edit13},
    {"UseBookCrImgMask", &TBookWizardSettings::CheckBox7},
    {"BookCrImgMaskUrl", nullptr, &TBookWizardSettings::Edit14},
};

// The prefix is completed to three value names: BookTit gives BookTitFontname, BookTitFontSize and
// BookTitColor. Bold, italic and the other styles are not stored.
struct TBookFontRow {
    const char* Prefix;
    TBookFont TBookWizardSettings::* Font;
};
const TBookFontRow BookFontRegistry[] = {
    {"BookTit", &TBookWizardSettings::CaptionFont},
    {"BookWriter", &TBookWizardSettings::AuthorFont},
};

} // namespace

// Each value is read with the setting's present content as its default, which is why
// SetDefaultFiles runs first and why a value missing from the registry leaves its setting alone.
// The music list is the exception: it is emptied and built anew.
void TBookWizardSettings::ReadRegistry(const QString& programFolder)
{
    SetDefaultFiles(programFolder);
    const QString section = ApplicationTitle();
    for (const TBookRegRow& row : BookRegistry) {
        const QString name = QString::fromLatin1(row.Name);
        if (row.Flag)
            this->*row.Flag = ReadRegInt(section, name, this->*row.Flag ? 1 : 0) != 0;
        else if (row.Text)
            this->*row.Text = ReadRegString(section, name, this->*row.Text);
        else if (row.Color)
            this->*row.Color = static_cast<TColor>(ReadRegInt(section, name, static_cast<int>(this->*row.Color)));
        else
            this->*row.Number = ReadRegInt(section, name, this->*row.Number);
    }
    for (const TBookFontRow& row : BookFontRegistry) {
        TBookFont& font = this->*row.Font;
        const QString prefix = QString::fromLatin1(row.Prefix);
        font.Name = ReadRegString(section, prefix + QStringLiteral("Fontname"), font.Name);
        font.Size = ReadRegInt(section, prefix + QStringLiteral("FontSize"), font.Size);
        font.Color = static_cast<TColor>(ReadRegInt(section, prefix + QStringLiteral("Color"), static_cast<int>(font.Color)));
    }
    PhotoFont.Color = static_cast<TColor>(ReadRegInt(section, QStringLiteral("BookFontColor"), static_cast<int>(PhotoFont.Color)));
    // Only rows whose music file is still there come back.
    Music.clear();
    const int count = ReadRegInt(section, QStringLiteral("MusicCnt"), 0);
    // The limit of 10000 keeps a nonsensical count in the registry from running the loop for ages.
    // Rows that are left out close up, so positions in Music can differ from the numbers in the
    // registry.
    for (int i = 0; i < count && i < 10000; ++i) {
        const QString path = ReadRegString(section, QStringLiteral("Music%1").arg(i), QString());
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        const QFileInfo info(path);
        Music.push_back(TBookMusic{info.fileName(), IncludeTrailingSlash(info.absolutePath()),
                                   KeptLyricFile(ReadRegString(section, QStringLiteral("MusicLrc%1").arg(i), QString()))});
    }
}

void TBookWizardSettings::WriteRegistry() const
{
    const QString section = ApplicationTitle();
    for (const TBookRegRow& row : BookRegistry) {
        const QString name = QString::fromLatin1(row.Name);
        if (row.Flag)
            WriteRegInt(section, name, this->*row.Flag ? 1 : 0);
        else if (row.Text)
            WriteRegString(section, name, this->*row.Text);
        else if (row.Color)
            WriteRegInt(section, name, static_cast<int>(this->*row.Color));
        else
            WriteRegInt(section, name, this->*row.Number);
    }
    // Edit1 is stored a second time under this name; ReadRegistry takes it from DeskBkImg.
    WriteRegString(section, QStringLiteral("BkImg"), Edit1);
    for (const TBookFontRow& row : BookFontRegistry) {
        const TBookFont& font = this->*row.Font;
        const QString prefix = QString::fromLatin1(row.Prefix);
        WriteRegString(section, prefix + QStringLiteral("Fontname"), font.Name);
        WriteRegInt(section, prefix + QStringLiteral("FontSize"), font.Size);
        WriteRegInt(section, prefix + QStringLiteral("Color"), static_cast<int>(font.Color));
    }
    WriteRegInt(section, QStringLiteral("BookFontColor"), static_cast<int>(PhotoFont.Color));
    WriteRegInt(section, QStringLiteral("MusicCnt"), static_cast<int>(Music.size()));
    // Rows of an earlier, longer list stay in the registry behind the new ones, but MusicCnt keeps
    // ReadRegistry from reaching them.
    for (size_t i = 0; i < Music.size(); ++i) {
        const QString path = Music[i].Path();
        WriteRegString(section, QStringLiteral("Music%1").arg(i), path);
        // A file that is no lyrics never enters the list the other wizards
        // bring back; the user heard of it when adding the music.
        WriteRegString(section, QStringLiteral("MusicLrc%1").arg(i), BookMusicLyrics(path, TLyricTaking::Kept));
    }
}

// Looks for lyrics beside the music under the same base name, and only the last extension is
// replaced: /m/a.b.mp3 leads to /m/a.b.lrc. An empty result means TakeLyricFile did not accept the
// file.
QString BookMusicLyrics(const QString& musicPath, TLyricTaking taking)
{
    const QFileInfo music(musicPath);
    const QString lrc = music.path() + QLatin1Char('/') + music.completeBaseName() + QStringLiteral(".lrc");
    return TakeLyricFile(lrc, taking) ? lrc : QString();
}

void TBookWizardSettings::DropMissingPictures()
{
    // Each pair joins a flag to the picture it switches on. The flags are changed in the settings
    // themselves, so a later FillBookSettings records these pictures as unused.
    for (auto [use, file] : {std::pair{&Ck3, &Edit2}, {&Ck4, &Edit5}, {&Ck1, &Edit1}, {&CheckBox7, &Edit14},
                             {&CheckBox4, &Edit9}})
        if (!QFileInfo(*file).isFile())
            *use = false;
}

// Reads each file's kind and size from disk at the moment of the call, so the files must not
// change between this and the writing. s is not const because SetShownPicture may switch off Cck1
// or CheckBox8.
void FillBookSettings(TBookWizardSettings& s, TBookSettingsRcd& rec)
{
    rec.CoverColor = ColorToRgb(s.CorBox2);
    SetPicture(s.Ck3, s.Edit2, rec.UseCoverBk, rec.CoverBkExt, rec.CoverBkSize);
    rec.CaptionOutlined = s.Cck2;
    rec.OutlineWidth = s.SpinEdit1;
    rec.OutlineColor = ColorToRgb(s.CorBox3);
    SetFont(s.CaptionFont, rec.CaptionFontName, rec.CaptionFontSize, rec.CaptionFontColor, rec.CaptionStyle);
    rec.ShowAuthor = s.CK9;
    SetFont(s.AuthorFont, rec.AuthorFontName, rec.AuthorFontSize, rec.AuthorFontColor, rec.AuthorStyle);
    SetShownPicture(s.Cck1, s.Edit4, rec.ShowCoverPicture, rec.CoverPictureExt, rec.CoverPictureSize);
    SetPicture(s.Ck4, s.Edit5, rec.UseCoverMask, rec.CoverMaskExt, rec.CoverMaskSize);
    rec.InnerColor = ColorToRgb(s.CorBox4);
    SetPicture(s.CcK3, s.Edit7, rec.UseInnerBk, rec.InnerBkExt, rec.InnerBkSize);
    rec.Caption.Set(s.Edit3);
    rec.AutoFlip = s.CheckBox1;
    rec.FlipSeconds = s.SpinEdit2;
    rec.FlipSoundSize = s.CheckBox2 && QFileInfo(s.Edit8).isFile() ? FileSize(s.Edit8) : 0;
    // Stored the other way round from its box, as are NoContentsPage and NoViewOriginal below: a
    // ticked CheckBox3 gives 0.
    rec.PlayFlipSound = s.CheckBox3 ? 0 : 1;
    rec.BackColor = ColorToRgb(s.ColorBox1);
    SetPicture(s.CheckBox4, s.Edit9, rec.UseBackBk, rec.BackBkExt, rec.BackBkSize);
    SetShownPicture(s.CheckBox8, s.Edit13, rec.ShowBackPicture, rec.BackPictureExt, rec.BackPictureSize);
    SetPicture(s.CheckBox7, s.Edit14, rec.UseBackMask, rec.BackMaskExt, rec.BackMaskSize);
    rec.FullScreen = s.CheckBox6;
    rec.NoContentsPage = s.CheckBox9 ? 0 : 1;
    rec.MaximizePhotos = s.CheckBox10;
    rec.NoViewOriginal = s.CheckBox11 ? 0 : 1;
}

// Fills the global AlbumHeader, which ReadBookPackage later gets back from the album part of the
// package. The music count and the background's flag and size decide there how many bytes lie
// before the book record, so this has to run before the album is saved.
void FillBookAlbumHeader(const TBookWizardSettings& s)
{
    TAlbumHeader& h = AlbumHeader;
    h.BackgroundColor = s.CorBox;
    h.ShowPhotoNames = s.Ck5;
    h.ShowPhotographers = s.Ck6;
    h.ShowShootTimes = s.Ck7;
    h.ShowDescriptions = s.Ck8;
    h.PlayPhotoSounds = s.Ck18;
    h.TextFontName.Set(s.PhotoFont.Name);
    h.TextFontSize = s.PhotoFont.Size;
    h.TextFontColor = s.PhotoFont.Color;
    h.TextFontBold = s.PhotoFont.Bold;
    h.TextFontItalic = s.PhotoFont.Italic;
    h.TextFontUnderline = s.PhotoFont.Underline;
    h.TextFontStrikeOut = s.PhotoFont.StrikeOut;
    h.RandomMusicOrder = s.Ck2;
    h.Photographer.Set(s.Edit6);
    h.AllowExeOutput = s.Ck25;
    h.ShowAdPicture = 0;
    h.UseBackgroundPicture = s.Ck1;
    // The kind the desk background's bytes are, whatever its name says (the
    // package stores an upright copy of a turned one, named by its bytes).
    h.BackgroundPictureExt.Set(FileKindExtension(s.Edit1));
    h.BackgroundPictureSize = FileSize(s.Edit1);
    h.MusicFileCount = static_cast<std::int32_t>(s.Music.size());
    h.ShowCompanyName = s.CheckBox5 && !s.Edit11.trimmed().isEmpty();
    h.CompanyName.Set(s.Edit11);
    h.WebAddress.Set(s.Edit12);
}

// The longer side becomes 32 and the other keeps the proportion: 4000 by 3000 has the factors 125
// and 93.75, so the result is 32 by 3000 / 125 = 24. The shorter side is at least 1, as for 10000
// by 100, where 0.32 would round to 0. Sizes of zero or less give the full square.
QSize BookThumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize(ThumbSide, ThumbSide);
    const double w = width;
    const double h = height;
    if (w / ThumbSide >= h / ThumbSide)
        return QSize(ThumbSide, std::max<int>(1, static_cast<int>(DelphiRound(h / (w / ThumbSide)))));
    return QSize(std::max<int>(1, static_cast<int>(DelphiRound(w / (h / ThumbSide)))), ThumbSide);
}

// Gives a BMP file even for bytes that are no photo, because the package needs one thumbnail per
// photo: if loading, decoding or shrinking fails, the crossed box takes its place. MakeExe runs it
// on worker threads, so it works from the bytes it is handed and must not touch Photos or other
// shared data.
QByteArray BookThumbnail(const QByteArray& bytes)
{
    JpegImage jpeg;
    Bitmap decoded;
    Bitmap thumb;
    if (jpeg.LoadFromBytes(bytes)) {
        // The photo as it is shown: turned as its EXIF orientation asks.
        const QSize size = BookThumbnailSize(jpeg.UprightWidth(), jpeg.UprightHeight());
        // Decoded as small as the thumbnail allows: libjpeg scales in the DCT.
        if (jpeg.DecodeCovering(decoded, size.width(), size.height(), JpegImage::Turn::Upright)) {
            if (ShrinkBicubic24(decoded, thumb, size.width(), size.height()))
                return BmpFile(thumb);
        }
    }
    // Not a photo we can show: a white box crossed in red.
    thumb = Bitmap(ThumbSide, ThumbSide);
    thumb.Fill(RgbColor(255, 255, 255));
    {
        // The block ends the painter before BmpFile reads the pixels.
        QPainter painter(&thumb.Image());
        painter.setPen(QPen(QColor(255, 0, 0), 3));
        painter.drawLine(0, 0, ThumbSide, ThumbSide);
        painter.drawLine(0, ThumbSide, ThumbSide, 0);
    }
    return BmpFile(thumb);
}

// Walks the package with pos and accepts it only if each part begins exactly where the one before
// it ends and the last ends at the trailer. c is cleared first and filled on the way, so after a
// failure it holds only what was read until then.
bool ReadBookPackage(QIODevice& device, TBookContents& c, QString& errorText)
{
    c = TBookContents{};
    const qint64 length = device.size();
    std::uint32_t t[4] = {};
    // The last 16 bytes hold, in this order, the offsets of the book record, the album and the
    // album's end, and the length of the whole file.
    if (length < 16 || !device.seek(length - 16) || device.read(reinterpret_cast<char*>(t), 16) != 16)
        return Damaged(errorText, "the file is too short for a book");
    // This shows up a file that was cut short or had bytes added, as the stored length includes
    // the trailer itself.
    if (t[3] != length)
        return Damaged(errorText, "the trailer's length is not the file's length");
    c.R = t[0];
    c.A = t[1];
    c.E = t[2];
    const qint64 end = length - 16;
    // The sum is made with 64 bits, since an offset near 4294967295 plus the record's size would
    // wrap round in 32.
    if (!(c.A < c.E && c.E <= c.R && qint64(c.R) + qint64(sizeof(TBookSettingsRcd)) <= end))
        return Damaged(errorText, "the trailer's offsets are out of order");
    TAlbumHeader header{};
    if (!ReadPackedAlbum(device, c.A, c.E, header, c.PhotoNames, errorText))
        return false;
    qint64 pos = c.E;
    // Moves pos over one part without reading it. An absent part takes no bytes whatever size is
    // recorded, and comparing with limit - pos rather than adding first avoids an overflow.
    auto skip = [&](bool present, qint64 size, qint64 limit) {
        if (!present)
            return true;
        if (size < 0 || size > limit - pos)
            return false;
        pos += size;
        return true;
    };
    if (!skip(header.UseBackgroundPicture, header.BackgroundPictureSize, c.R))
        return Damaged(errorText, "the desk background runs past the book record");
    // An entry takes 20 bytes, so the room left bounds the count before memory is set aside for
    // it: with 100 bytes left, 5 entries pass and 6 do not.
    if (header.MusicFileCount < 0 || header.MusicFileCount > (c.R - pos) / 20)
        return Damaged(errorText, "the music table does not fit");
    c.MusicCount = header.MusicFileCount;
    std::vector<MusicTableEntry> table(static_cast<size_t>(c.MusicCount));
    if (!table.empty() && (!device.seek(pos) || device.read(reinterpret_cast<char*>(table.data()),
                                                              qint64(table.size()) * 20) != qint64(table.size()) * 20))
        return Damaged(errorText, "the music table is cut off");
    pos += qint64(table.size()) * 20;
    // MakeExe leaves both lyric fields at zero, so another value cannot come from a book.
    for (const MusicTableEntry& e : table)
        if (e.HasLyrics != 0 || e.LyricSize != 0 || !skip(true, e.Size, c.R))
            return Damaged(errorText, "a music entry does not fit");
    if (pos != c.R)
        return Damaged(errorText, "the music does not end at the book record");
    if (!device.seek(pos) || device.read(reinterpret_cast<char*>(&c.Record), sizeof(c.Record)) != sizeof(c.Record))
        return Damaged(errorText, "the book record is cut off");
    pos += sizeof(c.Record);
    const TBookSettingsRcd& r = c.Record;
    // For a .bk picture the size field is the number of a built-in one, so it must not be counted
    // as bytes.
    const bool coverFile = r.ShowCoverPicture && r.CoverPictureExt.Get() != QStringLiteral(".bk");
    const bool backFile = r.ShowBackPicture && r.BackPictureExt.Get() != QStringLiteral(".bk");
    if (!skip(r.UseCoverBk, r.CoverBkSize, end) || !skip(coverFile, r.CoverPictureSize, end) ||
        !skip(r.UseCoverMask, r.CoverMaskSize, end) || !skip(r.UseInnerBk, r.InnerBkSize, end) ||
        !skip(r.FlipSoundSize > 0, r.FlipSoundSize, end) || !skip(r.UseBackBk, r.BackBkSize, end) ||
        !skip(backFile, r.BackPictureSize, end) || !skip(r.UseBackMask, r.BackMaskSize, end))
        return Damaged(errorText, "a picture of the book runs past the file");
    for (int i = 0; i < header.PhotoCount; ++i) {
        std::uint32_t size = 0;
        if (pos + 4 > end || !device.seek(pos) || device.read(reinterpret_cast<char*>(&size), 4) != 4)
            return Damaged(errorText, "a thumbnail's size is cut off");
        pos += 4;
        // A BMP with its two headers has at least 54 bytes; its own file size, compared below, is
        // at offset 2.
        if (size < 54 || size > end - pos)
            return Damaged(errorText, "a thumbnail runs past the trailer");
        const QByteArray bmp = device.read(size);
        std::uint32_t declared = 0;
        std::memcpy(&declared, bmp.constData() + 2, 4);
        if (!bmp.startsWith("BM") || declared != size)
            return Damaged(errorText, "a thumbnail is not a whole BMP file");
        c.Thumbnails.push_back(bmp);
        pos += size;
    }
    if (pos != end)
        return Damaged(errorText, "the thumbnails do not end at the trailer");
    return true;
}

TBookExePackage::TBookExePackage() : StubFolder(ProgramFolder()) {}

namespace {

// The book's settings with every picture its orientation turns replaced
// by an upright copy of ours (ChosenPictureBytes), kept in copies for this
// write only: the player draws a picture as its file stores it, the program
// shows it upright. A picture that cannot be copied stays as it is.
TBookWizardSettings WithUprightPictures(const TBookWizardSettings& settings, TTempCopies& copies)
{
    TBookWizardSettings s = settings;
    for (QString* file : {&s.Edit1, &s.Edit2, &s.Edit4, &s.Edit5, &s.Edit7, &s.Edit9, &s.Edit13, &s.Edit14}) {
        if (!QFileInfo(*file).isFile() || !ChosenPictureTurned(*file))
            continue;
        const QByteArray bytes = ChosenPictureBytes(*file, PackagedPhotoMaxSide);
        const QString copy = bytes.isEmpty() ? QString() : copies.New(ReencodedPictureSuffix(*file));
        QFile out(copy);
        if (copy.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            continue;
        // Closing writes out what QFile still buffers, so FillBookSettings finds the copy at its
        // full size afterwards.
        out.close();
        *file = copy;
    }
    return s;
}

} // namespace

// Checks come before writing: the player stub, the icon and the pictures to be stored can each
// refuse the book before WritePlayerPackage is called with body to write the contents. settings
// may come back with Cck1 or CheckBox8 switched off by the first filling.
bool TBookExePackage::MakeExe(const QString& fileName, TBookWizardSettings& settings)
{
    Error = PackageError::None;
    ErrorText.clear();
    if (!QFileInfo(IncludeTrailingSlash(StubFolder) + BookStubLayout.StubName).isFile())
        return Fail(PackageError::StubMissing, QString::fromUtf8(BookStubMissingText));
    const QString icon = ResolveIconFile(settings.Edit10, StubFolder);
    if (icon.isEmpty())
        return Fail(PackageError::IconMissing, QString::fromUtf8(BookIconMissingText));
    QByteArray head;
    PackageError error = PackageError::None;
    if (!MakePlayerHead(BookStubLayout, StubFolder, icon, head, error))
        return Fail(error, QString::fromUtf8(error == PackageError::IconUnusable ? BookIconUnusableText : BookStubMissingText));

    // This first filling serves the test of the pictures, done on the user's own files so that a
    // refusal concerns the path the user knows.
    FillBookSettings(settings, BookSettings);
    FillBookAlbumHeader(settings);
    {
        const TBookSettingsRcd& rec = BookSettings;
        const TBookWizardSettings& s = settings;
        // A picture the player could not show is not stored: the book is
        // refused, naming the picture and why.
        const bool coverPicture = rec.ShowCoverPicture && rec.CoverPictureExt.Get() != QStringLiteral(".bk");
        const bool backPicture = rec.ShowBackPicture && rec.BackPictureExt.Get() != QStringLiteral(".bk");
        for (const auto& [stored, picture] :
             {std::pair<bool, QString>{AlbumHeader.UseBackgroundPicture != 0, s.Edit1}, {rec.UseCoverBk != 0, s.Edit2},
              {coverPicture, s.Edit4}, {rec.UseCoverMask != 0, s.Edit5}, {rec.UseInnerBk != 0, s.Edit7},
              {rec.UseBackBk != 0, s.Edit9}, {backPicture, s.Edit13}, {rec.UseBackMask != 0, s.Edit14}}) {
            const QString refused = stored ? PictureRefusalText(picture) : QString();
            if (!refused.isEmpty())
                return Fail(PackageError::WriteFailed,
                            QString::fromUtf8(GeneratedExeErrorText) + QStringLiteral("\r\n") + refused);
        }
    }
    // The pictures are stored upright, as the program shows them.
    TTempCopies uprightCopies;
    // The copies belong to uprightCopies, which therefore has to live until the package is
    // written. The second filling replaces the kinds and sizes of the originals with those of the
    // copies, whose bytes body appends.
    TBookWizardSettings s = WithUprightPictures(settings, uprightCopies);
    FillBookSettings(s, BookSettings);
    FillBookAlbumHeader(s);
    const TBookSettingsRcd rec = BookSettings;
    // Saved after the second filling, because the header goes into the package with the album.
    TAlbumTempFile album;
    if (!album.Save(fileName))
        return Fail(PackageError::WriteFailed, QStringLiteral("Data written to the album failed: ") +
                                                   QString::fromUtf8(GeneratedExeErrorText) +
                                                   QStringLiteral("\r\n") + album.ErrorText);

    QString failText;
    // Writes everything in the order ReadBookPackage expects. On false, failText is set only if a
    // source file was at fault; it stays empty for a refused write or a package over
    // MaxPackageSize, and the text built from reason is used instead.
    const auto body = [&](QIODevice& out) {
        auto write = [&](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };
        // Copies a whole file of the recorded size, or names what could not be
        // opened; a write the system refused is the package's own failure.
        auto part = [&](bool present, const QString& file, qint64 size, const QString& message) {
            if (!present)
                return true;
            if (!AppendFileBytes(out, file, size)) {
                const auto* written = qobject_cast<const QFileDevice*>(&out);
                if (!written || written->error() == QFileDevice::NoError)
                    failText = message;
                return false;
            }
            return out.pos() <= MaxPackageSize;
        };
        // The offsets are noted as their positions are reached: with a head of 500000 bytes and an
        // album of 2000000, a is 500000 and e is 2500000.
        const std::uint32_t a = static_cast<std::uint32_t>(head.size());
        if (!write(head) || !album.AppendTo(out) || out.pos() > MaxPackageSize)
            return false;
        const std::uint32_t e = static_cast<std::uint32_t>(out.pos());
        if (!part(AlbumHeader.UseBackgroundPicture, s.Edit1, AlbumHeader.BackgroundPictureSize,
                  QStringLiteral("Open the file:") + s.Edit1 + QStringLiteral(" Failed! ")))
            return false;
        // All table entries come before the first music file, so the sizes are taken in a first
        // pass and kept, uncapped, for the copying in the second.
        std::vector<qint64> sizes;
        for (const TBookMusic& m : s.Music) {
            MusicTableEntry entry{};
            entry.Ext.Set(QFileInfo(m.FileName).suffix().isEmpty() ? QString()
                                                                    : QStringLiteral(".") + QFileInfo(m.FileName).suffix());
            const qint64 size = QFileInfo(m.Path()).size();
            entry.Size = static_cast<std::uint32_t>(std::min<qint64>(size, MaxPackageSize));
            sizes.push_back(size);
            if (!write(RecordBytes(entry)))
                return false;
        }
        for (size_t i = 0; i < s.Music.size(); ++i)
            if (!part(true, s.Music[i].Path(), sizes[i],
                      QStringLiteral("Open the file: ") + s.Music[i].Path() + QStringLiteral(" Failed!")))
                return false;
        const std::uint32_t r = static_cast<std::uint32_t>(out.pos());
        if (!write(RecordBytes(rec)))
            return false;
        const bool coverFile = rec.ShowCoverPicture && rec.CoverPictureExt.Get() != QStringLiteral(".bk");
        const bool backFile = rec.ShowBackPicture && rec.BackPictureExt.Get() != QStringLiteral(".bk");
        if (!part(rec.UseCoverBk, s.Edit2, rec.CoverBkSize,
                  QStringLiteral("Open the cover of the background image file: ") + s.Edit2 + QStringLiteral(" Failed!")) ||
            !part(coverFile, s.Edit4, rec.CoverPictureSize,
                  QStringLiteral("Open the cover art file: ") + s.Edit4 + QStringLiteral(" Failed!")) ||
            !part(rec.UseCoverMask, s.Edit5, rec.CoverMaskSize,
                  QStringLiteral("Open the cover art mask file: ") + s.Edit5 + QStringLiteral(" Failed! ")) ||
            !part(rec.UseInnerBk, s.Edit7, rec.InnerBkSize,
                  QStringLiteral("Open internal page background document: ") + s.Edit7 + QStringLiteral(" Failed!")))
            return false;
        // The sound is read whole before a byte of it is written; fewer bytes than recorded mean
        // the file has shrunk or cannot be read, and the book fails with its name.
        if (rec.FlipSoundSize > 0) {
            QFile sound(s.Edit8);
            QByteArray bytes;
            if (!sound.open(QIODevice::ReadOnly) || (bytes = sound.read(rec.FlipSoundSize)).size() != rec.FlipSoundSize) {
                failText = QStringLiteral("Open the sound file: ") + s.Edit8 + QStringLiteral(" Failed!");
                return false;
            }
            if (!write(bytes))
                return false;
        }
        if (!part(rec.UseBackBk, s.Edit9, rec.BackBkSize,
                  QStringLiteral("Open the back cover background document: ") + s.Edit9 + QStringLiteral(" Failed!")) ||
            !part(backFile, s.Edit13, rec.BackPictureSize,
                  QStringLiteral("Open the back cover image file:") + s.Edit13 + QStringLiteral(" Failed! ")) ||
            !part(rec.UseBackMask, s.Edit14, rec.BackMaskSize,
                  QStringLiteral("Open the back cover Figure mask file: ") + s.Edit14 + QStringLiteral(" Failed! ")))
            return false;
        // The thumbnails are drawn on the workers a few photos ahead of the
        // one written, and written in the album's order.
        TOrderedJobs<QByteArray> thumbnails;
        // At least one job has to be started ahead, or TakeOldest would have none to wait for if
        // Limit gave 0.
        const std::size_t ahead = std::max<std::size_t>(1, thumbnails.Limit());
        int started = 0;
        for (int i = 0; i < PhotoCount; ++i) {
            // started runs on across the outer loop, so each photo is started once. The job holds
            // photo by value, independent of the entry in Photos.
            for (; started < PhotoCount && thumbnails.Running() < ahead; ++started) {
                const QByteArray photo = Photos[static_cast<size_t>(started)].Photo;
                thumbnails.Start([photo] { return BookThumbnail(photo); });
            }
            const QByteArray bmp = thumbnails.TakeOldest();
            // The 16 bytes set aside are the trailer's, so that the full length still fits into 32
            // bits.
            if (!write(U32Bytes(static_cast<std::uint32_t>(bmp.size()))) || !write(bmp) || out.pos() > MaxPackageSize - 16)
                return false;
            if (Progress)
                Progress(i + 1, PhotoCount);
        }
        // The length counts the trailer too. The four numbers must keep this order, r, a, e and
        // length, for the reader finds them by position.
        const std::uint32_t length = static_cast<std::uint32_t>(out.pos() + 16);
        return write(U32Bytes(r)) && write(U32Bytes(a)) && write(U32Bytes(e)) && write(U32Bytes(length));
    };
    QString reason;
    if (WritePlayerPackage(fileName, body, error, reason))
        return true;
    if (error == PackageError::CannotOpenTarget)
        return Fail(error, WriteFailureText(QStringLiteral("Open the destination file failed!"), fileName, reason));
    return Fail(error, failText.isEmpty() ? WriteFailureText(QString::fromUtf8(GeneratedExeErrorText), fileName, reason)
                                          : failText);
}

// Reads the written file back with ReadBookPackage. The exact fault found there stays in detail
// and is dropped; the user gets one general text.
bool TBookExePackage::CheckExe(const QString& fileName)
{
    Error = PackageError::None;
    ErrorText.clear();
    const auto walk = [](QIODevice& file) {
        TBookContents contents;
        QString detail;
        return ReadBookPackage(file, contents, detail);
    };
    const PackageCheck check = CheckPlayerPackage(fileName, BookStubLayout, StubFolder, walk);
    if (check == PackageCheck::Good)
        return true;
    if (check == PackageCheck::Missing) {
        // A missing file sets only Error and leaves ErrorText empty, so a caller has to handle
        // this case without a text.
        Error = PackageError::WriteFailed;
        return false;
    }
    return Fail(PackageError::WriteFailed, QString::fromUtf8(BookCheckFailedText));
}
