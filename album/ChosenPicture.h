#pragma once
// A picture file from outside that the user chooses (a background, a start or
// end picture, a loading or scrolling picture, a game's or a book's picture,
// an embellishment, a particle or scene picture, a Flash picture) or that a
// package is about to store is held to the rule the Add command reads photos
// by, and is read by it: the program's picture readers must read it, and it
// stands as the album's photos stand, turned by its orientation (EXIF, or a
// TIFF's own). A file they refuse (it announces more pixels than a picture
// may have, it is no picture - a text file of any name among them -, its
// header or data are damaged) is refused where it is chosen, with one
// message naming the file and the reason, and the chooser keeps what it
// held; a package never stores a picture its player cannot show.
#include "album/PictureRoutines.h"
#include "platform/PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class Bitmap;
class QWidget;

// The kinds of still picture the program takes: the one list every place
// that takes a picture asks - the Add command's dialog, the choosers, the
// wizards' previews, the sizes of scrolling and layer pictures, what a
// package stores and under which kind. What a file is, its bytes tell
// (PictureKindOfFile); its name counts only where there is nothing else
// (a file dialog's patterns) or its bytes are no picture of the list.
struct PictureKind {
    const char* Suffix;        // lower case, without the dot: "jpg"
    PictureFileKind Kind;      // the format such a file holds
    // Whether the enhanced album's player draws a file of this kind from its
    // own bytes (BMP, JPEG, GIF); a picture of any other kind is stored
    // converted to a BMP, as the player reads no other.
    bool PlayerDrawsAsStored;
};
const std::vector<PictureKind>& PictureKinds();
// The kind of the list whose suffix the name ends with (".png" or
// "photo.PNG"); null for every other name.
const PictureKind* PictureKindOfName(const QString& fileName);
// Whether the name is a still picture's of the list.
bool PictureKindName(const QString& fileName);
// The list as name patterns for file dialogs: "*.jpg", "*.jpeg", ...
QStringList PictureNamePatterns();

// The kind of the list the file's bytes are (PictureFileKindOf), whatever
// its name says: a PNG named "photo.jpg", "card.dat" or "photo" is a PNG;
// null when they are none of the list (the file is gone, or holds no picture
// of these kinds). Of a kind with two suffixes, the first ("jpg", "tif").
const PictureKind* PictureKindOfFile(const QString& fileName);

// The kind of the list a place takes the file for: the kind its bytes are
// (PictureKindOfFile); of a file whose bytes are none of the list (damaged,
// gone, or no picture at all), the kind its name says, so that it is read -
// and refused - as the picture it claims to be; null for any other file.
const PictureKind* PictureKindTaken(const QString& fileName);

// The extension a place picks a file's reader by, in lower case with its
// dot: of a file taken for a picture of the list (PictureKindTaken), its
// kind's (".jpg", ".png", ".bmp", ".gif", ".tif", ".webp"), whatever its name
// says; of any other file (a video, a sound, the program's own animations
// and scenes) its name's own extension, "" when it has none.
QString FileKindExtension(const QString& fileName);

// The one reading of a chosen picture: ReadPictureDrawn turning it upright
// by its orientation (the EXIF orientation of a JPEG, PNG or WebP, a TIFF's
// own), as the album's photos are read.
bool ReadChosenPicture(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture,
                       QString* why = nullptr, QSize* stored = nullptr);

// The bytes a package stores for a chosen picture its player draws as it
// finds it: the file's own bytes when no orientation turns them, else
// the picture upright (ReadChosenPicture, within maxSide), encoded again: a
// PNG as a PNG, every other kind as a JPEG at the program's quality. Empty,
// with why, when the file cannot be read.
QByteArray ChosenPictureBytes(const QString& fileName, int maxSide, QString* why = nullptr);

// A BMP that a place draws as its player does (an embellishment's picture or
// frame sheet, a Flash picture, a scene's texture, a picture a mask cuts),
// read as its stream holds it: its rows, palette and, of 32 bits, its fourth
// byte as the player takes them, no side over maxSide. A BMP holds no
// orientation to turn. False, picture unchanged, with why (the BMP reader's
// reason) when it cannot be read.
bool ReadChosenBmp(const QString& fileName, Bitmap& picture, int maxSide, QString* why = nullptr);

// The name ending for what ChosenPictureBytes stores of the file when it
// encodes the picture again (the file turned): ".png" for a PNG, ".jpg" for
// every other kind, so that a package names its bytes by what they are; ""
// when it stores the file's own bytes.
QString ReencodedPictureSuffix(const QString& fileName);

// Whether the picture in fileName is turned or mirrored by its orientation
// (PictureOrientation: EXIF, or a TIFF's own): what ChosenPictureBytes stores of it is then no longer the
// file's own bytes.
bool ChosenPictureTurned(const QString& fileName);

// Why the picture readers refuse the file (a sentence), "" when they read it
// and it is a picture of the list (PictureKindOfFile); a picture of another
// kind is refused too, as no place a chooser feeds takes it. The whole file
// is read, reduced to a small size, as the Add command reads a photo: a few
// bytes announcing a huge picture cost nothing.
QString PictureFileRefusal(const QString& fileName);

// The one message for a picture refused: the file, then the reason.
QString PictureRefusedText(const QString& fileName, const QString& reason);

// The check of a still picture chosen or about to be stored in a package:
// the message naming the file and why the program refuses it, whatever its
// name says (a folder too); "" when it reads, or when there is no such file
// (the place's own reading names a file that is gone).
QString PictureRefusalText(const QString& fileName);

// Whether a file's name is a still picture's: the kinds of the list and the
// names a picture may carry that the program reads by content only (".jpe",
// ".jfif", ".wmf", ".emf"). A place that takes files of every kind (a
// template's missing file located) holds such a file to the picture rule.
bool StillPictureName(const QString& fileName);

// Whether a file chosen where pictures, videos and animations are all taken
// goes to a reader of its own: a video, a Flash movie, a sound, a scene or a
// `.bmpex` animation by its name, unless its first bytes say it is a picture.
bool ChosenForOwnReader(const QString& fileName);

// PictureRefusalText for a place that also takes videos and animations:
// those (ChosenForOwnReader) are left to their own readers; a folder is none.
QString MediaRefusalText(const QString& fileName);

// Every still-picture chooser's check of the file the user chose: true when
// it may be taken (PictureRefusalText gives nothing); else the refusal is
// shown over owner and false comes back, and the chooser keeps its previous
// value. A chooser's own words, when given, come first in the message.
bool AcceptChosenPicture(QWidget* owner, const QString& fileName, const QString& lead = QString());

// The same check for a chooser that also takes videos and animations
// (MediaRefusalText).
bool AcceptChosenMedia(QWidget* owner, const QString& fileName, const QString& lead = QString());
