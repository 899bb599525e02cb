#pragma once
// The rules of the small setting dialogs, without widgets.
#include <QSize>
#include <QString>

// The aspect ratio a screen suggests: 16:9 when height ÷ width lies in
// 0.5525 .. 0.5725, else 4:3.
bool ScreenSuggestsWide(QSize screen);
// A duration in seconds as the batch dialog keeps it: the shortest decimal
// text of its value (C locale), "1.5" when the text is not a finite number.
QString RepairDurationText(const QString& text);
