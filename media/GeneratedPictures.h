#pragma once
// Pictures the wizards make for entries of their settings files and templates
// that name no file but a recipe: automatic texts, worded from the album's
// photos and title and drawn as a text layer with an optional layer style,
// and pictures cut out by a mask. Each is saved as a temporary 32-bit BMP
// with alpha whose path stands in for the entry. The wizards differ only in
// the rules they pass (default font, folders, the words for empty values, the
// time form, ...); the making is one.
#include "imaging/kdLayerRecords.h"
#include "platform/Bitmap.h"
#include "platform/ShortStr.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct TPhotoHeader1;

// Marks an entry that cannot be made: its layer or row is dropped.
inline const QString MustDeleteName = QStringLiteral("<mustdelete>");

// Photo numbers an automatic text may name (1-based).
inline constexpr int MaxAutoTextPhoto = 20000;

// What differs between the wizards that make these pictures.
struct TGeneratedPictureRules {
    // --- Automatic texts
    QString DefaultFont;     // when the entry names none
    QString DefaultSize;     // a size text (GetFontSizeEx) when the entry names none
    QString StyleFolder;     // below the program folder, ending in "/": where a style name is found
    QString NoMemo;          // what stands for an empty description,
    QString NoName;          // name
    QString NoPhotographer;  // and photographer
    // The shooting time: %1 the year (four digits), %2 the month, %3 the day
    // (both without leading zeros), %4 the time as hh:mm:ss.
    QString TimeForm;
    // A photo's value replaces its tag trimmed of blanks; otherwise as it is
    // stored (blanks decide only whether it counts as empty).
    bool TrimValues = false;
    // The text is laid out in half the client area: client width x half the
    // height (horizontal), half the width x 1,200 (vertical); otherwise the
    // client width x its height, or x 1,200.
    bool HalfDocument = false;
    // Transparent pixels kept around the text when it is cropped (CutBitmap).
    int CropMargin = 0;

    // --- Masked pictures
    QString MaskFolder;         // below the program folder, ending in "/"
    // An album photo entry: PhotoPrefix, PhotoNumberSkip characters, the
    // photo number (1-based).
    QString PhotoPrefix;
    int PhotoNumberSkip = 0;
    // The bicubic resampler for 24-bit pictures.
    bool (*Resample24)(const Bitmap& src, Bitmap& dst, int width, int height) = nullptr;

    // A new temporary file name with the extension (".bmp"); false when none
    // can be had.
    std::function<bool(const QString& ext, QString& fileName)> NewTempName;
};

// What an entry may name: the album and where the wizard lays text out.
struct TGeneratedPictureContext {
    const std::vector<TPhotoHeader1>* Photos = nullptr;  // entries 0 .. PhotoCount - 1 are used
    int PhotoCount = 0;
    QString AlbumTitle;
    QString ProgramFolder;  // ending in "/"
    int ClientWidth = 800;  // the wizard's client area
    int ClientHeight = 600;
};

// The context of the open album (Photos, PhotoCount, AlbumHeader's title).
TGeneratedPictureContext OpenAlbumPictureContext(const QString& programFolder, int clientWidth, int clientHeight);

// The fields of the layer a masked picture stands for, which follow the new
// picture: its extension and file size, and its zoom (reset to 1 when the
// picture is scaled).
struct TMaskedLayerFields {
    ShortStr<5>& Ext;
    std::int32_t& Size;
    float& ZoomX;
    float& ZoomY;
};

// A text drawn as a text layer of a transparent document of docWidth x
// docHeight, centred, with the layer style of styleFile when that file exists
// (its effects rebuilt), flattened without the background and cropped to its
// visible pixels with cropMargin (32-bit). False when nothing can be drawn.
bool RenderTextPicture(const TTextLayerRcd& info, int docWidth, int docHeight, const QString& styleFile,
                       Bitmap& picture, int cropMargin = 0);

// Cuts picture out by the grey levels of an 8-bit mask file resampled to its
// size: a 32-bit picture has its alpha scaled by the mask (rounded), any
// other becomes 32-bit with the mask as alpha. False (picture unchanged) when
// the mask cannot be read.
bool ApplyMaskFile(const QString& maskFile, Bitmap& picture);

// The text part of an automatic-text entry (after "autotext:", up to the
// next "$") with its tags filled in: "<br>" a line break (CR LF), "<memoN>",
// "<titleN>", "<pszN>", "<pstimeN>" photo N's description, name,
// photographer and shooting time (N from 1 to MaxAutoTextPhoto, tags found
// without regard to case, kinds in that order and numbers rising, as a
// search of every number would find them), then "<albumtitle>"; cut to the
// characters a text layer holds. False when a tag names a photo beyond the
// album.
bool ExpandAutoText(const QString& entry, const TGeneratedPictureRules& rules, const TGeneratedPictureContext& context,
                    QString& text);

// The text layer an automatic-text entry asks for: the expanded text and the
// options size: (to "#"), font: (to "@", at most 100 characters), color: (to
// "%", a decimal colour), fontbold, fontitalic, fontunderline,
// fontstrikeout and vertical (layout 6), supersampling 3. Each value runs
// from its keyword (found without regard to case) to its end character after
// it, or to the end; an absent or empty value takes the default. styleFile
// becomes the style: value when a file of that name exists, else program
// folder + StyleFolder + value + ".style"; "" without style:.
TTextLayerRcd AutoTextRecord(const QString& entry, const QString& text, const TGeneratedPictureRules& rules,
                             const TGeneratedPictureContext& context, QString& styleFile);

// An automatic-text entry made into a text picture: the path of its
// temporary BMP, or MustDeleteName when the text names a photo the album does
// not hold or nothing can be drawn or saved.
QString MakeAutoTextPicture(const QString& entry, const TGeneratedPictureRules& rules,
                            const TGeneratedPictureContext& context);

// The picture part of a masked-picture entry: the text before "|addmask:"
// (found without regard to case), or the whole entry without it.
QString MaskedPicturePart(const QString& entry);

// A masked-picture entry (picture "|addmask:" mask name): the picture (a
// picture file of any kind the program reads, PictureKinds, by what its
// bytes are whatever its name says, upright as every picture from outside
// stands, a BMP as its stream holds it; an animated GIF is no picture to
// cut, and keeps its own file and its frames; or
// album photo ((N - 1) mod the photo count) for PhotoPrefix + N, upright as
// the album shows it) shrunk by the layer's zoom below 1 and into 1,024 x 1,024,
// cut out by program folder + MaskFolder + name + ".bmp" and saved as a
// temporary BMP, whose path it returns; the layer's Ext and Size follow it.
// The picture part as it stands when the mask, the picture or the save fails
// (the zoom may already be reset then).
QString MakeMaskedPicture(const QString& entry, TMaskedLayerFields layer, const TGeneratedPictureRules& rules,
                          const TGeneratedPictureContext& context);
