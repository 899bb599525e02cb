// Pages 4 and 12 of the wizard: what plays before the first photo and after
// the last one (a picture, animation or video on a colour) with an optional
// additional 3D scene whose texts and picture slots the album may replace.
#include "wizard/WizardPages.h"

#include "album/ChosenPicture.h"
#include "album/BalloonTip.h"
#include "dialogs/TForm94.h"
#include "dialogs/TForm95.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedRecords.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageHistory.h"
#include "wizard/WizardPagePlayback.h"
#include "enhanced/WizardSettings.h"
#include "gl/SceneGL.h"
#include "gl/qzSlideClass.h"
#include "platform/FormControls.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cstring>

namespace {

const char* const AnimationFilter =
    "All supported formats|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif;*.avi;*.mpg;*.mpeg;*.asf;*.wmv;*.dat;*.vob;*.flv;*.3gp;"
    "*.mp4;*.qzv;*.mov;*.f4v";
// This text fills row 0 of both scene lists, which is why the code below takes a row above 0 as a
// chosen scene.
const QString NoSceneText = QStringLiteral("Without any additional scenes");
constexpr int PreviewWidth = 400;
constexpr int PreviewHeight = 300;

QString StartScenesFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("Start animation/Additional scenes/");
}

QString EndScenesFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("End animation/Additional scenes/");
}

// Scales each channel from 0..255 to the 0..1 range the engine's clear colour uses: 255 becomes
// 1.0 and 51 becomes 0.2.
std::array<float, 3> ClearColorOf(TColor c)
{
    return {ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ColorBlue(c) / 255.0f};
}

} // namespace

void TWizardPages::BuildStartPage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    CK8 = MakeNamed<QCheckBox>(body, QStringLiteral("CK8"));
    CK8->setText(QStringLiteral("Show start animation"));
    grid->addWidget(CK8, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("background color:"), body), 1, 0);
    CorBox3 = MakeNamed<TColorBox>(body, QStringLiteral("CorBox3"));
    grid->addWidget(CorBox3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Animation file:"), body), 2, 0);
    Edit3 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit3"));
    // The hidden edit holds the path, while the user sees and picks it through ComboBox22, which
    // is tied to it below.
    Edit3->hide();
    ComboBox22 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox22"));
    // A file picked from the history counts as the user's own choice. Tag 1 keeps SceneListClick
    // from replacing it with a built-in scene's video.
    TieFileHistory(Edit3, ComboBox22, [this] {
        if (TWizardSettings* s = Binder.Settings())
            s->BitBtn13Tag = 1;
        CorBox3Change();
    });
    grid->addWidget(ComboBox22, 2, 1);
    BitBtn13 = MakeButton(body, QStringLiteral("BitBtn13"), QStringLiteral("&Browse..."));
    connect(BitBtn13, &QPushButton::clicked, this, &TWizardPages::BitBtn13Click);
    grid->addWidget(BitBtn13, 2, 2);
    Ck9 = MakeNamed<QCheckBox>(body, QStringLiteral("Ck9"));
    Ck9->setText(QStringLiteral("Stretch"));
    grid->addWidget(Ck9, 3, 0);
    auto* hiddenStretch = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox36"));
    hiddenStretch->hide();
    grid->addWidget(new QLabel(QStringLiteral("Add animation:"), body), 4, 0);
    ListBox1 = MakeNamed<QListWidget>(body, QStringLiteral("ListBox1"));
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refilling the list in UpdatePTPW3DList also changes the current row. Without this guard
        // the refill would overwrite the saved scene index.
        if (listFilling_)
            return;
        // Stored before the click handler runs, because SceneListClick reads the row from the
        // settings and not from the list.
        if (TWizardSettings* s = Binder.Settings())
            s->ListBox1ItemIndex = row;
        ListBox1Click();
    });
    grid->addWidget(ListBox1, 5, 0, 1, 2);
    BitBtn81 = MakeButton(body, QStringLiteral("BitBtn81"), QStringLiteral("Set the &texts..."));
    BitBtn84 = MakeButton(body, QStringLiteral("BitBtn84"), QStringLiteral("Set the &photos..."));
    BitBtn81->setEnabled(false);
    BitBtn84->setEnabled(false);
    grid->addWidget(BitBtn81, 6, 0);
    grid->addWidget(BitBtn84, 6, 1);
    connect(BitBtn81, &QPushButton::clicked, this, &TWizardPages::BitBtn81Click);
    connect(BitBtn84, &QPushButton::clicked, this, &TWizardPages::BitBtn84Click);
    ScrollBox3 = MakeNamed<QFrame>(body, QStringLiteral("ScrollBox3"));
    ScrollBox3->setFixedSize(PreviewWidth, PreviewHeight);
    grid->addWidget(ScrollBox3, 0, 3, 8, 1);
    grid->setRowStretch(7, 1);
}

void TWizardPages::BuildEndPage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    CheckBox42 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox42"));
    CheckBox42->setText(QStringLiteral("Show end animation"));
    grid->addWidget(CheckBox42, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Animation file:"), body), 1, 0);
    ComboBox28 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox28"));
    // Editable but read-only: the box can show a path that is not among its entries, yet the user
    // cannot type one.
    ComboBox28->setEditable(true);
    ComboBox28->lineEdit()->setReadOnly(true);
    ComboBox28->setInsertPolicy(QComboBox::NoInsert);
    // Qt emits activated only when the user picks an entry, so a path set by the program does not
    // mark the file as the user's choice.
    connect(ComboBox28, &QComboBox::activated, this, [this](int) {
        if (TWizardSettings* s = Binder.Settings()) {
            s->SetComboText(&TWizardSettings::ComboBox28, ComboBox28->currentText());
            s->BitBtn77Tag = 1;
        }
        ComboBox28Click();
    });
    grid->addWidget(ComboBox28, 1, 1);
    BitBtn77 = MakeButton(body, QStringLiteral("BitBtn77"), QStringLiteral("&Browse..."));
    // Stays off until CheckBox42Click finds the end animation switched on.
    BitBtn77->setEnabled(false);
    connect(BitBtn77, &QPushButton::clicked, this, &TWizardPages::BitBtn77Click);
    grid->addWidget(BitBtn77, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Add animation:"), body), 2, 0);
    ListBox2 = MakeNamed<QListWidget>(body, QStringLiteral("ListBox2"));
    connect(ListBox2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (listFilling_)
            return;
        if (TWizardSettings* s = Binder.Settings())
            s->ListBox2ItemIndex = row;
        ListBox2Click();
    });
    grid->addWidget(ListBox2, 3, 0, 1, 2);
    BitBtn82 = MakeButton(body, QStringLiteral("BitBtn82"), QStringLiteral("Set the texts..."));
    BitBtn83 = MakeButton(body, QStringLiteral("BitBtn83"), QStringLiteral("Set the photos..."));
    BitBtn82->setEnabled(false);
    BitBtn83->setEnabled(false);
    grid->addWidget(BitBtn82, 4, 0);
    grid->addWidget(BitBtn83, 4, 1);
    connect(BitBtn82, &QPushButton::clicked, this, &TWizardPages::BitBtn82Click);
    connect(BitBtn83, &QPushButton::clicked, this, &TWizardPages::BitBtn83Click);
    Panel16 = MakeNamed<QFrame>(body, QStringLiteral("Panel16"));
    Panel16->setFixedSize(PreviewWidth, PreviewHeight);
    grid->addWidget(Panel16, 0, 3, 6, 1);
    grid->setRowStretch(5, 1);
}

// Refills both scene lists from their folders and selects row 0 in each. The row handlers are held
// off by listFilling_ meanwhile, so the scene indexes in the settings keep their values.
void TWizardPages::UpdatePTPW3DList()
{
    listFilling_ = true;
    for (auto [box, folder] : {std::pair{ListBox1, StartScenesFolder(ProgramFolder)},
                               std::pair{ListBox2, EndScenesFolder(ProgramFolder)}}) {
        box->clear();
        box->addItem(NoSceneText);
        box->addItems(AdditionalSceneNames(folder));
        box->setCurrentRow(0);
    }
    listFilling_ = false;
}

// Enables the file and colour controls with the start animation; missing settings count as off.
// The scene list is not among them, so an additional scene can be picked either way.
void TWizardPages::CK8Click()
{
    const TWizardSettings* s = Binder.Settings();
    const bool on = s && s->CK8;
    for (QWidget* w : std::initializer_list<QWidget*>{CorBox3, Ck9, Edit3, ComboBox22, BitBtn13})
        w->setEnabled(on);
}

void TWizardPages::CheckBox42Click()
{
    const TWizardSettings* s = Binder.Settings();
    BitBtn77->setEnabled(s && s->CheckBox42);
}

// Shows a file behind the preview. The type goes to the engine's BackType: the callers pass 4 for
// a stretched picture and 3 otherwise. Does nothing unless the preview is running, and any
// exception is swallowed so that a file that fails to load does not end the wizard.
void TWizardPages::LoadAnimation(const QString& file, int type)
{
    TWizardSettings* s = Binder.Settings();
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    if (!s || !engine || !Preview.Running())
        return;
    try {
        // Set before the file is checked, so a new colour reaches the engine even when there is no
        // file to load.
        engine->ClearColor = ClearColorOf(s->CorBox3);
        if (!QFileInfo(file).isFile())
            return;
        Preview.LoadBkimage(file, s->CorBox3);
        // The engine pointer was taken before the load. If the load left no preview slide, that
        // pointer must not be used any more.
        if (!Preview.PreviewSlide)
            return;
        engine->BackType = type;
        engine->SetupBackground();
    } catch (...) {
    }
}

// Reloads the start page's background from the settings, then the additional scene if one is
// chosen. It serves colour changes, files from the history, built-in scene videos and entering the
// page.
void TWizardPages::CorBox3Change()
{
    const TWizardSettings* s = Binder.Settings();
    if (!s || !Preview.Running())
        return;
    LoadAnimation(s->Edit3, s->Ck9 ? 4 : 3);
    if (s->ListBox1ItemIndex > 0)
        refPTDHAddScene();
}

void TWizardPages::BitBtn13Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !ChooseFile)
        return;
    const QString file =
        ChooseFile(QString::fromLatin1(AnimationFilter), DialogStart(s->Edit3, QStringLiteral("Start animation/")));
    if (file.isEmpty() || !AcceptChosenMedia(Form, file))
        return;
    // Marks the file as the user's own, so choosing a built-in scene later leaves it alone.
    s->BitBtn13Tag = 1;
    s->SetText(&TWizardSettings::Edit3, file);
    // A video switches Stretch on in the settings as well, so later reloads through CorBox3Change
    // use type 4 too.
    const bool video = PreviewMediaKindOf(file) == TPreviewMediaKind::Video;
    if (video)
        s->SetChecked(&TWizardSettings::Ck9, true);
    // Brings the controls in line with the new path and Stretch setting before the history entry
    // is taken from ComboBox22.
    Binder.Refresh();
    AddFileEditHistory(ComboBox22);
    // The condition groups as (video or Ck9) ? 4 : 3, so a still picture without Stretch gets 3. A
    // .swf file is stored and added to the history but not loaded into the preview.
    if (!file.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        LoadAnimation(file, video || s->Ck9 ? 4 : 3);
}

// Shows the end page's file from the settings, always with type 4, and reloads the chosen scene.
// Callers must store the path in the settings first; if it is not an existing file, nothing
// changes, and the scene is not reloaded either.
void TWizardPages::ComboBox28Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !QFileInfo(s->ComboBox28.Text).isFile())
        return;
    if (PreviewMediaKindOf(s->ComboBox28.Text) == TPreviewMediaKind::Video) {
        s->SetChecked(&TWizardSettings::Ck9, true);
        Binder.Refresh();
    }
    LoadAnimation(s->ComboBox28.Text, 4);
    if (s->ListBox2ItemIndex > 0)
        refPWDHAddScene();
}

void TWizardPages::BitBtn77Click()
{
    TWizardSettings* s = Binder.Settings();
    if (!s || !ChooseFile)
        return;
    const QString file = ChooseFile(QString::fromLatin1(AnimationFilter),
                                    DialogStart(s->ComboBox28.Text, QStringLiteral("End animation/")));
    if (file.isEmpty() || !AcceptChosenMedia(Form, file))
        return;
    // Same meaning as BitBtn13Tag on the start page: from now on a built-in scene does not replace
    // this file.
    s->BitBtn77Tag = 1;
    s->SetComboText(&TWizardSettings::ComboBox28, file);
    Binder.Refresh();
    AddFileEditHistory(ComboBox28);
    ComboBox28Click();
}

void TWizardPages::ListBox1Click()
{
    SceneListClick(true);
}

void TWizardPages::ListBox2Click()
{
    SceneListClick(false);
}

// Handles a new scene choice for the start or the end page: drops the old scene, may bring in the
// scene's own video, stores the scene file as the hint, clears the old replacements and lets
// RefreshAddScene load it. The row must already be in the settings.
void TWizardPages::SceneListClick(bool start)
{
    TWizardSettings* s = Binder.Settings();
    if (!s || listFilling_)
        return;
    // Freed before the row is looked at, so choosing the first row leaves the preview without a
    // scene and both buttons off.
    if (Preview.PreviewSlide)
        Preview.PreviewSlide->FreeOpeningScene();
    (start ? BitBtn81 : BitBtn82)->setEnabled(false);
    (start ? BitBtn84 : BitBtn83)->setEnabled(false);
    QListWidget* list = start ? ListBox1 : ListBox2;
    const int index = start ? s->ListBox1ItemIndex : s->ListBox2ItemIndex;
    // Row 0 is the entry for no scene and -1 means no selection. The upper bound catches a saved
    // index from a longer list, such as 7 when only 5 rows exist.
    if (index <= 0 || index >= list->count())
        return;
    const QString name = list->item(index)->text();
    // The built-in scenes bring their video unless the user chose a file.
    const QString video = BuiltInSceneVideo(name, ProgramFolder);
    // Only a tag of 1 blocks the built-in video. The click handlers called here load the video
    // through the settings, which is why the path is stored first.
    if (!video.isEmpty() && (start ? s->BitBtn13Tag : s->BitBtn77Tag) != 1) {
        if (start) {
            s->SetText(&TWizardSettings::Edit3, video);
            Binder.Refresh();
            CorBox3Change();
        } else {
            s->SetComboText(&TWizardSettings::ComboBox28, video);
            Binder.Refresh();
            ComboBox28Click();
        }
    }
    const QString folder = start ? StartScenesFolder(ProgramFolder) : EndScenesFolder(ProgramFolder);
    // An empty result ends the choice here, before the hint and the replacement flags are touched.
    const QString scene = AdditionalSceneFile(folder + name + QStringLiteral(".addscene"));
    if (scene.isEmpty())
        return;
    (start ? s->ListBox1Hint : s->ListBox2Hint) = scene;
    TAddSceneRcd& record = start ? Doc().PTAddScene : Doc().PWAddScene;
    // The flags belong to the slots of the scene chosen before. Left set, they would put its texts
    // and pictures into the new scene. Only the flags are cleared here; the picture numbers in
    // PhotoID stay.
    std::memset(record.TextSet, 0, sizeof record.TextSet);
    std::memset(record._3DPhotoSet, 0, sizeof record._3DPhotoSet);
    RefreshAddScene(start);
}

void TWizardPages::refPTDHAddScene()
{
    RefreshAddScene(true);
}

void TWizardPages::refPWDHAddScene()
{
    RefreshAddScene(false);
}

// The dialog gets 1 for the start page or 2 for the end page and works on the document's own
// record. The scene is reloaded only when the dialog reports true.
void TWizardPages::SetAddSceneTexts(bool start)
{
    if (!Form->Document)
        return;
    TAddSceneRcd& record = start ? Doc().PTAddScene : Doc().PWAddScene;
    if (RunAddSceneTextDialog(Form, start ? 1 : 2, record))
        RefreshAddScene(start);
}

// Offers the playback list's rows as replacement pictures. Captions come from the document and
// icons from the list widget; without a playback page the icon list stays empty.
void TWizardPages::SetAddScenePhotos(bool start)
{
    if (!Form->Document)
        return;
    HideBalloonTip();
    QStringList captions;
    for (const TPlaybackRow& row : Doc().LV1)
        captions.append(row.Caption);
    // The thumbnails the playback list shows.
    QList<QIcon> icons;
    if (const TWizardPagePlayback* playback = Form->PlaybackPage)
        for (int i = 0; i < playback->LV1->topLevelItemCount(); ++i)
            icons.append(playback->LV1->topLevelItem(i)->icon(0));
    TAddSceneRcd& record = start ? Doc().PTAddScene : Doc().PWAddScene;
    if (RunAddScenePhotoDialog(Form, record, captions, icons))
        RefreshAddScene(start);
}

// Loads the scene named by the page's hint into the running preview, applies the record's
// replacements and starts it. It is the common end of choosing a scene, changing its texts or
// photos and reloading the background. Without settings the name is empty, fails the file test and
// nothing happens.
void TWizardPages::RefreshAddScene(bool start)
{
    const TWizardSettings* s = Binder.Settings();
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    const QString scene = s ? (start ? s->ListBox1Hint : s->ListBox2Hint) : QString();
    if (!engine || !Preview.Running() || !QFileInfo(scene).isFile())
        return;
    TAddSceneRcd& record = start ? Doc().PTAddScene : Doc().PWAddScene;
    // The start and end pages share these engine arrays, so each load must first fill them from
    // its own record or the other page's pictures would remain chosen.
    for (size_t i = 0; i < AddScenePictureSlots; ++i) {
        engine->ChosenPhotoFlags[i] = record._3DPhotoSet[i] != 0;
        engine->ChosenPhotoIndex[i] = record.PhotoID[i];
    }
    engine->LoadOpeningScene(scene);
    QPushButton* texts = start ? BitBtn81 : BitBtn82;
    QPushButton* photos = start ? BitBtn84 : BitBtn83;
    // Turned off before the result is known, so a scene that does not load leaves no button for
    // editing it.
    texts->setEnabled(false);
    photos->setEnabled(false);
    if (!engine->OpeningScene)
        return;
    const TAddSceneOffer offer = SyncAddScene(*engine->OpeningScene, record);
    // Each button follows what the scene offers: one with 2 texts and no picture slots enables
    // only the texts button.
    texts->setEnabled(offer.Texts > 0);
    photos->setEnabled(offer.Pictures > 0);
    engine->RestartOpeningScene();
    engine->OpeningScenePlaying = true;
}

// Prepares page 4. Coming from pages 1 to 3 counts as forward: only then is a missing file
// replaced by a default and are the engine limits taken over. From any other page the stored path
// stays as it is.
void TWizardPages::EnterStartPage(int from)
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    const bool forward = from == 3 || from == 2 || from == 1;
    if (forward && !QFileInfo(s->Edit3).isFile()) {
        // The picture is the fallback; the album video takes its place when it is installed.
        QString file = ProgramFolder + QStringLiteral("Start animation/JPEG animation1_128x128_1000.jpg");
        const QString album = ProgramFolder + QStringLiteral("Start animation/My Album.avi");
        if (QFileInfo(album).isFile())
            file = album;
        s->SetText(&TWizardSettings::Edit3, file);
        Binder.Refresh();
    }
    if (!StartPreview(ScrollBox3, forward))
        return;
    if (forward)
        TakeOverEngineLimits();
    // Must follow StartPreview, since CorBox3Change returns at once while the preview is not
    // running.
    CorBox3Change();
    Preview.StartTimer();
    if (from == 3)
        PlayGuidedTip(QStringLiteral("ShowAboutPianTou"), QStringLiteral("007.mp3"));
}

// Prepares page 12. Pages 15 and 9 lead forward into it, 13 and 14 lead back. Both ways fill in
// the default video when the stored file is missing, but only the forward way resets the media
// callbacks and takes over the engine limits.
void TWizardPages::EnterEndPage(int from)
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    const bool forward = from == 15 || from == 9;
    const bool back = from == 13 || from == 14;
    if ((forward || back) && !QFileInfo(s->ComboBox28.Text).isFile()) {
        s->SetComboText(&TWizardSettings::ComboBox28, ProgramFolder + QStringLiteral("End animation/End1.avi"));
        Binder.Refresh();
    }
    if (!StartPreview(Panel16, forward))
        return;
    Preview.StartTimer();
    // Comes after StartPreview, because loading the file and the scene needs a running preview.
    ComboBox28Click();
    if (forward) {
        // The sound tools of the pages before may have put their own
        // converter callbacks in place.
        Form->UpdateMediaEvent();
        TakeOverEngineLimits();
    }
}

// Stops the preview on every way out, even without settings. The rest applies only to page 14,
// where ComboBox25 is preset.
void TWizardPages::LeaveEndPage(int to)
{
    TWizardSettings* s = Binder.Settings();
    Preview.Stop();
    if (!s || (to != 13 && to != 14))
        return;
    // The ratio is tested by cross-multiplying whole numbers, which avoids rounding: 1280 x 720
    // gives 11520 on both sides and matches, while 1366 x 768 gives 12288 against 12294 and leaves
    // the combo alone.
    if (to == 14) {
        // A 16:9 window makes a 16:9 video; without GPU scaling the video
        // takes scan lines.
        if (s->SpinEdit1 > 0 && s->SpinEdit2 * 16 == s->SpinEdit1 * 9)
            s->SetComboIndex(&TWizardSettings::ComboBox25, 1);
        // Comes second on purpose: without GPU scaling, index 3 replaces the index 1 that a 16:9
        // window may just have set.
        if (!s->CheckBox39Enabled) {
            s->SetComboIndex(&TWizardSettings::ComboBox25, 3);
            Preview.ShowGPUToolTip();
        }
    }
}
