/*
 * Turns the text dialog's choices into a text layer record, and an image's visible layers into a
 * picture file in the temporary folder. VisibleTextPicture flattens the image without its
 * background and cuts the result; SaveTextPicture encodes a picture as BMP, lets
 * CreateNumberedFile reserve a name and then fills that file. Failures come back as false, with a
 * message from the file functions if the caller passed a string for it.
 */
#include "dialogmodels/TextPicture.h"

#include "album/Settings.h"
#include "imaging/CutBitmap.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/FontSizeText.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFontDatabase>


TTextLayerRcd TextDialogRecord(const QString& text, const QString& fontName, TColor color, const QString& sizeText,
                               bool bold, bool italic, bool underline, bool strikeOut, int wordSpacing,
                               int lineSpacing)
{
    TTextLayerRcd info{};
    SetRecordText(info, CutLayerText(text));
    info.FontName.Set(fontName.left(100));
    info.Color = color;
    info.Size = CapTextSize(GetFontSizeEx(sizeText));
    info.Bold = bold;
    info.Italic = italic;
    info.Underline = underline;
    info.StrikeOut = strikeOut;
    info.Spacing = static_cast<std::int32_t>((static_cast<std::uint32_t>(lineSpacing) << 16) |
                                             (static_cast<std::uint32_t>(wordSpacing) & 0xFFFFu));
    info.Layout = 0;
    info.Smooth = 3;
    info.ArcReverse = 0;
    return info;
}

bool VisibleTextPicture(TkdImageVcl& image, Bitmap& picture)
{
    if (image.LayersCount < 1)
        return false;
    // Layer 0 is hidden only while flattening, so that the alpha shows the text alone. Its former
    // state must be restored before any return below, or the caller's image would stay changed.
    const bool backgroundVisible = image.Layers[0].Visible;
    image.Layers[0].Visible = false;
    Bitmap flat;
    const bool flattened = image.FlattenToBitmap(flat, false);
    image.Layers[0].Visible = backgroundVisible;
    if (!flattened || flat.IsEmpty() || flat.Format() != PixelFormat::pf32bit)
        return false;
    // One pixel with a nonzero alpha byte (the fourth of its four) is enough. A fully transparent
    // result returns false and leaves picture untouched.
    bool visible = false;
    for (int y = 0; y < flat.Height() && !visible; ++y) {
        const std::uint8_t* p = flat.ScanLine(y);
        for (int x = 0; x < flat.Width(); ++x)
            if (p[4 * x + 3] != 0) {
                visible = true;
                break;
            }
    }
    if (!visible)
        return false;
    CutBitmap(flat, 0);
    picture = std::move(flat);
    return true;
}

bool CreateNumberedFile(const QString& folder, const QString& prefix, const QString& ext, int first, int last,
                        QString& fileName, QString* errorText)
{
    const QString base = IncludeTrailingSlash(folder);
    if (base.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("There is no temporary folder.");
        return false;
    }
    for (int n = first; n <= last; ++n) {
        const QString name = base + prefix + QString::number(n) + ext;
        // This test only skips taken names cheaply; the exclusive creation decides. If another
        // process takes the name in between, Exists moves on to the next number, while a real
        // failure ends the search at once.
        if (QFile::exists(name))
            continue;
        QString error;
        switch (CreateFileExclusive(name, &error)) {
        case ExclusiveCreate::Created:
            fileName = name;
            return true;
        case ExclusiveCreate::Exists:
            continue;
        case ExclusiveCreate::Failed:
            if (errorText)
                *errorText = error;
            return false;
        }
    }
    if (errorText)
        *errorText = QStringLiteral("No free file name is left in the temporary folder.");
    return false;
}

bool SaveTextPicture(const Bitmap& picture, QString& fileName, QString* errorText)
{
    QString folder;
    if (!GetTempFolder(folder)) {
        if (errorText)
            *errorText = QStringLiteral("There is no temporary folder.");
        return false;
    }
    // Encoding comes before the name is reserved, so a picture that cannot be encoded leaves no
    // empty file behind.
    const QByteArray bytes = WriteBmpStream(picture, true);
    if (bytes.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The text picture cannot be made.");
        return false;
    }
    QString name;
    if (!CreateNumberedFile(folder, QStringLiteral("~Text"), QStringLiteral(".bmp"), 0, 100000, name, errorText))
        return false;
    QFile file(name);
    // The file already exists from the reservation, so opening must not create one. A short write
    // or failed flush also counts as failure; the reason is read before closing, and the partial
    // file is removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        if (errorText)
            *errorText = WriteFailureText(QStringLiteral("The text picture cannot be written."), name, DeviceReason(file));
        file.close();
        QFile::remove(name);
        return false;
    }
    file.close();
    fileName = name;
    return true;
}

QStringList ScreenFontNames()
{
    QStringList names;
    // On Windows a leading "@" marks the vertical-writing variant of a font; these and
    // one-character names are left out.
    for (const QString& family : QFontDatabase::families())
        if (family.size() > 1 && !family.startsWith(QLatin1Char('@')))
            names << family;
    return names;
}
