#pragma once
// Loading an album template onto the enhanced wizard's model, free of widgets:
// the settings model (the page rules fire from it), the enhanced document
// (music, photo rows, layers, particle effects, additional scenes) and the
// wizard's scene list. What needs a dialog, the scene builders or the
// generated pictures comes in through the hooks, so a load runs headless.
#include "enhanced/EnhancedDocument.h"
#include "templates/TempletIni.h"
#include "templates/TempletKeys.h"
#include "templates/TempletPaths.h"
#include "enhanced/WizardSettings.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TSceneItem;

// Most items a template may give the lists; counts beyond are cut with a
// message.
inline constexpr int TempletSceneMax = 901;
inline constexpr int TempletParticleMax = 901;
inline constexpr int TempletMusicMax = 10000;
// An automatic text is cut to this many characters.
inline constexpr int AutoTextMaxChars = 2000;
// The caption an automatic text gets when it names a photo the album lacks.
inline const QString MustDeleteCaption = QStringLiteral("<mustdelete>");

struct TTempletLoadContext {
    TEnhancedDocument* Document = nullptr;
    TWizardSettings* Settings = nullptr;
    TTempletPathContext Paths;      // program folder and the missing-file question
    int AlbumPhotoCount = 0;        // P of the repetitions
    QSize Screen;                   // the screen the reference window size is chosen for
    bool ScaleFor2160P = false;
    // The wizard's scene list (SceneListSize entries) and its count.
    TSceneItem* SceneList = nullptr;
    int SceneListSize = 0;
    int* SceneListCount = nullptr;

    // Generated pictures of layer captions: an automatic text, a masked picture
    // for layer n (1-based). Both pass the caption through when not set.
    std::function<QString(const QString& spec)> CreateAutoText;
    std::function<QString(const QString& spec, int layer)> CreateMaskBmp;
    // Builds ready-made scene item i over the photos from photoIndex (which it
    // moves past them); false when it did not build.
    // Both lay out against the reference window size the load chose.
    std::function<bool(int& photoIndex, const TSceneItem& item, QSize reference)> BuildScene;
    // Adds the layers of a stored particle effect.
    std::function<void(const TParticleItem& item, QSize reference)> AddParticleItem;
    // The aspect question: 0 cancelled, 1 4:3, 2 16:9.
    std::function<int()> AskAspectRatio;
    // An information box (tips), a warning (counts cut).
    std::function<void(const QString& text)> Inform;
    std::function<void(const QString& text)> Warn;
    // Progress while the layer list is rebuilt: shown at 0 of the layers,
    // advanced before each layer (messages may be processed there), ended
    // after the last; the thumbnail of album photo i.
    std::function<void(int done, int total)> Progress;
    std::function<void()> ProgressEnd;
    std::function<QImage(int photo)> PhotoThumbnail;
    // The mask list's image index of a mask name (getmaskindex).
    std::function<int(const QString& name)> MaskIndex;
    // The caption page's text effects in list order, and what the page does
    // when one is picked (draws the caption with it, may ask for a file).
    QStringList TextEffects;
    std::function<void()> TextEffectChosen;
};

struct TTempletLoadResult {
    int SceneWindowWidth = 960;
    int SceneWindowHeight = 720;
    bool AspectRatioChosen = false;
    int OwnLayers = 0;          // layers the template gave before repetitions
    QStringList Warnings;       // what was cut, as shown
};

// The warning of a count cut to the room there is.
QString TempletCountCutText(const QString& what, int count, int room);

// Applies the template fileName (CurrentTemplateFile := fileName). A missing
// or empty template reads as empty: every key at its default.
TTempletLoadResult LoadTemplet(const QString& fileName, TTempletLoadContext& context);

// The image index of the last row of the mask chooser (its captions in list
// order, their pictures from firstImage on) whose caption equals name without
// regard to case; 0 when none does.
int MaskImageIndex(const QStringList& captions, const QString& name, int firstImage);

