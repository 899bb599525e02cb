#pragma once
// A picture file from outside that the user chooses (a background, a start or
// end picture, a game's or a book's picture, an embellishment) or that a
// package is about to store is held to the rule the Add command reads photos
// by: the program's picture readers must read it. A picture they refuse (it
// announces more pixels than a picture may have, it is no picture, its header
// or data are damaged) is refused where it is chosen, with one message naming
// the file and the reason, and the chooser keeps what it held; a package
// never stores a picture its player cannot show.
#include <QString>

class QWidget;

// Why the picture readers refuse the file (a sentence), "" when they read it.
// The whole file is read, reduced to a small size, as the Add command reads a
// photo: a few bytes announcing a huge picture cost nothing.
QString PictureFileRefusal(const QString& fileName);

// The one message for a picture refused: the file, then the reason.
QString PictureRefusedText(const QString& fileName, const QString& reason);

// The check of a picture chosen or about to be stored in a package: the
// message naming the picture and why the program refuses it; "" when it
// reads, when the file stands for no still picture (ChosenAsPicture), or
// when there is no such file (the place's own reading names a file that is
// gone).
QString PictureRefusalText(const QString& fileName);

// Whether a chosen file stands for a still picture: its name or its first
// bytes say so. Choosers that take pictures, animations and videos alike hold
// only pictures to the rule; videos and animations have readers of their own.
bool ChosenAsPicture(const QString& fileName);

// Every picture chooser's check of the file the user chose: true when it may
// be taken (PictureRefusalText gives nothing); else the refusal is shown
// over owner and false comes back, and the chooser keeps its previous value.
// A chooser's own words, when given, come first in the message.
bool AcceptChosenPicture(QWidget* owner, const QString& fileName, const QString& lead = QString());
