#pragma once
// The album title of a ready-made template as an embellishment: the title
// picture shown from the start of play for a number of seconds, centred at
// its own size.
#include "enhanced/SprinkleEditing.h"

#include <QSize>
#include <QString>

TSprinkleDialogResult TitleSprinkle(const QString& pictureFile, QSize pictureSize, int seconds);
