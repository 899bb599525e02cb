#pragma once
// The text block of a photo in a slideshow video: its name, photographer,
// shooting time and description, drawn at one of nine places of the frame
// (or a random one), optionally over a half-transparent coloured box. The
// video outputs draw it onto the transition renderer's to-frame once the
// frames of a photo are prepared, so the text comes in with the photo.
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// Text positions (the Cb3 item index).
enum TPhotoTextPosition {
    TextPosRandomExceptCenter = 0,  // "Random 1 (except center)"
    TextPosRandomAll = 1,           // "Random 2 (all)"
    TextPosMiddle = 2,
    TextPosTop = 3,
    TextPosTopLeft = 4,
    TextPosLeft = 5,
    TextPosBottomLeft = 6,
    TextPosBottom = 7,
    TextPosBottomRight = 8,
    TextPosRight = 9,
    TextPosTopRight = 10,
};

// The photo-text settings of the album header.
struct TPhotoTextSettings {
    bool ShowName = false;
    bool ShowPhotographer = false;
    bool ShowShootTime = false;
    bool ShowDescription = false;
    int Position = TextPosBottom;
    bool Background = false;
    TColor BackgroundColor = 0;
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 12;               // points
    TColor FontColor = RgbColor(255, 255, 255);
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    void FromHeader(const TAlbumHeader& header);
};

// The switched-on lines of a photo's block, top to bottom, before the
// description: the name; "Photographer: " + photographer (34 characters in
// all); "Shooting time: " + the time as "yyyy/m/d hh:nn:ss". The description
// (without a trailing "$" + eight hex digits) is returned split into lines.
QStringList PhotoTextLines(const TPhotoHeader1& photo, const TPhotoTextSettings& settings,
                           QStringList& descriptionLines);

// Measures the block in the settings' font: width and height of the whole
// block, and the description's rectangle from (0, 0).
void AcTextRect(const TPhotoHeader1& photo, const TPhotoTextSettings& settings, int& width, int& height,
                QRect& descriptionRect);

// The top-left corner of a w x h block in a W x H frame for the positions 2 to
// 10 (others are taken as "Bottom").
QPoint PhotoTextPlace(int position, int frameWidth, int frameHeight, int w, int h);
// Position 0 becomes one of 3, 4, 6, 7, 8, 10 and 1 one of 2 to 10, at random;
// the others are returned as they are.
int ResolveTextPosition(int position);

// Draws the block of photo onto frame (24 or 32 bits).
void DrawTextAt(const TPhotoHeader1& photo, const TPhotoTextSettings& settings, Bitmap& frame);
// The same for photo photoIndex of Photos; false (nothing drawn) for an index
// outside the album.
bool DrawTextAt(int photoIndex, const TPhotoTextSettings& settings, Bitmap& frame);

// Blends colour half and half into the rectangle (left, top inclusive; right,
// bottom exclusive), clipped to the frame.
void DrawTextBackColor(Bitmap& frame, int left, int top, int right, int bottom, TColor colour);
