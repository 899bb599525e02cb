/*
 * Derives a dialog default from the screen's shape and brings typed durations into one form.
 */
#include "dialogmodels/SmallDialogRules.h"

#include <QLocale>

#include <cmath>

bool ScreenSuggestsWide(QSize screen)
{
    if (screen.width() <= 0 || screen.height() <= 0)
        return false;
    // 1920 x 1080 gives 0.5625 and counts as wide; 1280 x 800 gives 0.625 and does not.
    const double r = double(screen.height()) / screen.width();
    return r >= 0.5525 && r <= 0.5725;
}

QString RepairDurationText(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return QStringLiteral("1.5");
    // The shortest text that reads back as the same number.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
