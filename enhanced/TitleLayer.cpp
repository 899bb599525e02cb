/*
 * Fills in the embellishment dialog's result for a title picture that starts at 0 and stays for
 * the given seconds, but for at least 1 second.
 */
#include "enhanced/TitleLayer.h"

#include <algorithm>

TSprinkleDialogResult TitleSprinkle(const QString& pictureFile, QSize pictureSize, int seconds)
{
    TSprinkleDialogResult d;
    d.MediaCaption = pictureFile;
    d.PictureSize = pictureSize;
    d.Cb1 = 0;                                      // when play starts
    d.SpinEdit1 = QStringLiteral("0");
    d.Cb2 = TSprinkleDialogResult::TimingCustomIndex;   // at a time of its own
    d.SpinEdit2 = QString::number(std::max(1, seconds));
    d.ComboBox5Lines = {QStringLiteral("Initial status")};
    d.ComboBox5 = 0;
    return d;
}
