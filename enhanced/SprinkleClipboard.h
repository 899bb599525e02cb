#pragma once
// The embellishment clipboard: one layer travels as a block of its own format,
// so layers can be copied between albums and between running instances.
#include "enhanced/EnhancedDocument.h"

#include <QString>

class QMimeData;

// The clipboard format of a layer block.
QString SprinkleClipboardFormat();

// Puts layer index on the system clipboard beside what is already there; false
// when there is no such layer or no clipboard.
bool CopySprinkleToClipboard(const TEnhancedDocument& document, int index);
// Appends the layer on the system clipboard. 0 with an empty errorText when
// the clipboard holds no layer; 0 with errorText when the block is not a layer
// or the document has no room; otherwise the new layer's number.
int PasteSprinkleFromClipboard(TEnhancedDocument& document, const TMediaLayerContext& context, QString& errorText);
// The same on given clipboard data.
int PasteSprinkleFromMimeData(TEnhancedDocument& document, const QMimeData* data, const TMediaLayerContext& context,
                              QString& errorText);
