/*
 * Turns positions, timing indexes, time values and file names into the forms the enhanced
 * document's fields hold; the functions keep no state, and only SetLayerTimingDelays changes its
 * argument.
 */
#include "enhanced/EnhancedTables.h"

#include "album/ChosenPicture.h"
#include "enhanced/EnhancedRecords.h"
#include "platform/DelphiMath.h"

#include <QFileInfo>

std::int32_t PackPos(double x, double y)
{
    return PackPosThousandths(static_cast<int>(DelphiRound(static_cast<long double>(x) * 1000)),
                              static_cast<int>(DelphiRound(static_cast<long double>(y) * 1000)));
}

QString TimingText(int index)
{
    if (index == TimingAtStart)
        return QStringLiteral("When start playing");
    if (index < TimingAtStart || index == TimingCustom)
        return QStringLiteral("Specify a custom time");
    // From 2 on, even indexes are appearances and odd ones disappearances: 6 gives (6 - 2) / 2 + 1
    // = photo 3 appearing, 7 the same photo disappearing.
    const int photoNumber = (index - 2) / 2 + 1;
    return QStringLiteral("When the ") + QString::number(photoNumber)
        + ((index % 2 == 0) ? QStringLiteral("th photo appear") : QStringLiteral("th photo disappear"));
}

QStringList TimingList(int photoCount)
{
    QStringList list;
    list.reserve(2 + 2 * std::max(0, photoCount));
    for (int i = 0; i < 2 + 2 * std::max(0, photoCount); ++i)
        list.append(TimingText(i));
    return list;
}

void SetLayerTimingDelays(TSprinkleRcd& layer)
{
    layer.HideRelative = layer.HideTimeValue < 0 ? 1 : 0;
    if (layer.HideRelative)
        layer.HideDelay = layer.HideTimeValue;
    // A negative ShowTimeValue counts only with a photo event; at the start or a custom time,
    // ShowEvent and ShowDelay keep what they held.
    layer.ShowRelative = (layer.ShowTime > TimingCustom && layer.ShowTimeValue < 0) ? 1 : 0;
    if (layer.ShowRelative) {
        layer.ShowEvent = layer.ShowTime;
        layer.ShowDelay = layer.ShowTimeValue;
    }
}

QString SprinkleExt(const QString& fileName)
{
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return FileKindExtension(path).left(5);
}
