#pragma once
// The repetitions a hand-made template may ask for, so that one made for a
// few photos fits an album of any size: photo rows that cycle
// ("PhotoInfoLoop"), single layers repeated once per photo ("Loop1".."Loop10"
// with "SprinkleLoop<L>..." keys) and photo-anchored layers copied forward
// along the album ("Loop", "LoopStart", "LoopEnd"). None adds a layer past the
// document's room: what does not fit is cut with a warning.
#include "enhanced/EnhancedDocument.h"
#include "templates/TempletIni.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// Reads the layer keys a repetition carries after prefix ("SprinkleLoop1").
using TTempletLayerRead = std::function<void(const QString& prefix, TSprinkleEntry& layer)>;

// Rows from applied on take the values of entry (row mod applied) when the
// template sets "PhotoInfoLoop"; maskIndex gives a mask name's image index.
void ApplyPhotoInfoLoop(const TTempletIni& ini, TEnhancedDocument& document, int applied,
                        const std::function<int(const QString&)>& maskIndex);

// Appends photoCount copies of each repeated layer, copy j tied to photo
// j + 1, with its caption ("[loopid]" in any case replaced by j + 1) and the
// event texts. Returns the layers added.
int AddRepeatedLayers(const TTempletIni& ini, TEnhancedDocument& document, int photoCount,
                      const TTempletLayerRead& read, QStringList& warnings);

// Copies the layers tied to photo events (both ShowTime and HideTime above 1)
// forward pass by pass until the album's last photo. Returns the layers added.
int ContinueAnchoredLayers(const TTempletIni& ini, TEnhancedDocument& document, int photoCount,
                           const std::function<QImage(int photo)>& photoThumbnail, QStringList& warnings);

// The warning of repetitions cut at the document's room.
QString RepetitionCutText();
