/*
 * Moves one layer through the system clipboard as a block of bytes that the document itself writes
 * and reads. Copying checks the layer number, which starts at 1, and pasting from the clipboard is
 * the mime data variant fed with the clipboard's current content.
 */
#include "enhanced/SprinkleClipboard.h"

#include "enhanced/EnhancedRecords.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString SprinkleClipboardFormat()
{
    return QString::fromLatin1(SprinkleClipboardFormatName);
}

bool CopySprinkleToClipboard(const TEnhancedDocument& document, int index)
{
    if (index < 1 || index > document.SprinkleCount())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The clipboard is not emptied: the formats already on it stay beside the layer.
    auto* data = new QMimeData;
    // The old data belongs to the clipboard and goes away when setMimeData takes over the new
    // object, so its formats are copied before that call. An earlier layer block is skipped
    // because the new one replaces it.
    if (const QMimeData* current = clipboard->mimeData())
        for (const QString& format : current->formats())
            if (format != SprinkleClipboardFormat())
                data->setData(format, current->data(format));
    data->setData(SprinkleClipboardFormat(), document.CopyLayerBlock(index));
    clipboard->setMimeData(data);
    return true;
}

int PasteSprinkleFromMimeData(TEnhancedDocument& document, const QMimeData* data, const TMediaLayerContext& context,
                              QString& errorText)
{
    errorText.clear();
    // Having no layer to paste is not an error, so the text stays empty and the caller can keep
    // quiet.
    if (!data || !data->hasFormat(SprinkleClipboardFormat()))
        return 0;
    return document.PasteLayerBlock(data->data(SprinkleClipboardFormat()), context, &errorText);
}

int PasteSprinkleFromClipboard(TEnhancedDocument& document, const TMediaLayerContext& context, QString& errorText)
{
    errorText.clear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return 0;
    return PasteSprinkleFromMimeData(document, clipboard->mimeData(), context, errorText);
}
