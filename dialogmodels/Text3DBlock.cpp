/*
 * Copies the eight 3D text lines between a scene record and the dialog's block, field by field in
 * both directions, and turns an extrusion depth into edit text and back. The functions share no
 * state; InvalidDepthText words the message for a text that ReadDepthText turned down.
 */
#include "dialogmodels/Text3DBlock.h"

#include "enhanced/EnhancedRecords.h"

#include <QLocale>

#include <cmath>

T3DTextBlock TextBlockOf(const TAddSceneRcd& r)
{
    T3DTextBlock block;
    for (int i = 0; i < Text3DLineCount; ++i) {
        T3DTextLine& line = block[static_cast<size_t>(i)];
        line.FontName = r.FontName[i].Get();
        line.FontStyle = r.FontStyle[i];
        line.FontCharSet = r.FontCharSet[i];
        line.FontColor = r.FontColor[i];
        line.Text = r.Text[i].Get();
        line.TextSet = r.TextSet[i] != 0;
        line.TextDepth = r.TextDepth[i];
    }
    return block;
}

void StoreTextBlock(const T3DTextBlock& block, TAddSceneRcd& r)
{
    for (int i = 0; i < Text3DLineCount; ++i) {
        const T3DTextLine& line = block[static_cast<size_t>(i)];
        r.FontName[i].Set(line.FontName.left(Text3DMaxChars));
        r.FontStyle[i] = line.FontStyle;
        r.FontCharSet[i] = line.FontCharSet;
        r.FontColor[i] = line.FontColor;
        r.Text[i].Set(line.Text.left(Text3DMaxChars));
        r.TextSet[i] = line.TextSet ? 1 : 0;
        r.TextDepth[i] = line.TextDepth;
    }
}

QString DepthText(float depth)
{
    // Fixed notation keeps the point in the text, so trimming zeros stops there: 10 goes from
    // "10.000" over "10." to "10". A tiny negative such as -0.0001 ends as "-0" and is shown as
    // "0".
    QString text = QString::number(static_cast<double>(depth), 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool ReadDepthText(const QString& text, float& depth)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The bound is checked before the narrowing because a float ends near 3.4e38. On failure depth
    // keeps its old value.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e30)
        return false;
    depth = static_cast<float>(value);
    return true;
}

QString InvalidDepthText(const QString& text)
{
    return QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value");
}
