// The wizard's side of loading album templates: the dialogs, the scene
// builders and the pages around the widget-free loader.
#include "wizard/TForm21.h"

#include "album/ChosenPicture.h"
#include "album/AppState.h"
#include "album/MainServices.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/MediaPreparation.h"
#include "media/LyricLookup.h"
#include "wizard/TForm21_Templet.h"
#include "templates/TempletIni.h"
#include "templates/TempletReader.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPageVideo.h"
#include "wizard/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "platform/DialogFilter.h"
#include "platform/FormControls.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QUrl>

namespace {

const QString TempletTitle = QStringLiteral("Browse Templates");
const QString TempletFilterText = QStringLiteral("Album templates (*.albumtemplet)|*.albumtemplet");

QString DamagedTempletText(const QString& file)
{
    return QStringLiteral("Loading template failed! The file is damaged or is not an album template:\r\n\r\n") +
           QDir::toNativeSeparators(file);
}

QString SavedTempletFolder()
{
    return SettingsFolder + QStringLiteral("templet/");
}

QString ShippedTempletFolder()
{
    return ProgramFolder() + QStringLiteral("templet/Enhanced/");
}

}  // namespace

void TForm21::BuildTempletButtons()
{
    const std::pair<QPushButton* TForm21::*, int> buttons[] = {
        {&TForm21::BitBtn5, 1}, {&TForm21::BitBtn9, 2}, {&TForm21::BitBtn1, 3}};
    for (const auto& [member, panel] : buttons) {
        if (!Panel(panel))
            continue;
        const QString name = member == &TForm21::BitBtn5 ? QStringLiteral("BitBtn5")
                             : member == &TForm21::BitBtn9 ? QStringLiteral("BitBtn9")
                                                            : QStringLiteral("BitBtn1");
        // In the page's own button row, at its left end: the page's body
        // lays out its controls by itself and has no room kept for it.
        QPushButton* button = AddRowButton(panel, name, QStringLiteral("&Load a template..."));
        button->hide();
        connect(button, &QPushButton::clicked, this, &TForm21::BitBtn5Click);
        this->*member = button;
    }
}

// The path search of the wizard: the question in a box, the open dialog
// (or the form's scripted one).
static TTempletPathContext WizardTempletPaths(TForm21* form)
{
    TTempletPathContext paths;
    paths.ProgramFolder = ProgramFolder();
    paths.AskLocate = [](const QString& question) {
        return ShowMessage(QApplication::activeWindow(), question, MsgIcon::Question, MsgButtons::YesNo) ==
               MsgResult::Yes;
    };
    // A picture located for the template (the missing file was one, or the
    // file found is) is held to the rule every picture chooser keeps: one the
    // program refuses is named and not taken. Music, lyrics, videos and
    // scenes go to their own readers.
    paths.Locate = [form](const QString& filter, const QString& fileName) {
        const QString located =
            form->LocateFile ? form->LocateFile(filter, fileName) : ChooseOpenFileDialog(form, filter, fileName);
        const bool picture = StillPictureName(fileName) || StillPictureName(located);
        return !picture || AcceptChosenMedia(form, located) ? located : QString();
    };
    return paths;
}

QString TForm21::GetRealFilePath(const QString& path)
{
    return ResolveTempletPath(path, WizardTempletPaths(this));
}

int TForm21::getmaskindex(const QString& name)
{
    if (!PlaybackPage || !PlaybackPage->LV4 || !Document)
        return 0;
    QStringList captions;
    for (int i = 0; i < PlaybackPage->LV4->count(); ++i)
        captions.append(PlaybackPage->LV4->item(i)->text());
    return MaskImageIndex(captions, name, Document->PhotoCount());
}

void TForm21::LoadSet(const QString& fileName)
{
    if (!Document || !Settings)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool windowRendering = Settings->CheckBox24;

    TTempletLoadContext context;
    context.Document = Document;
    context.Settings = Settings;
    context.Paths = WizardTempletPaths(this);
    context.AlbumPhotoCount = Document->PhotoCount();
    context.Screen = screen ? screen->size() : QSize();
    context.ScaleFor2160P = ScaleFor2160P;
    context.SceneList = SceneList.data();
    context.SceneListSize = SceneListSize;
    context.SceneListCount = &SceneListCount;
    context.CreateAutoText = [this](const QString& spec) { return CreateAutoText(spec); };
    // The reader counts layers from 1, the wizard's maker from 0.
    context.CreateMaskBmp = [this](const QString& spec, int layer) { return CreateMaskBmp(spec, layer - 1); };
    context.MaskIndex = [this](const QString& name) { return getmaskindex(name); };
    const TMediaLayerContext album = AlbumMediaLayerContext(SceneWindowWidth, SceneWindowHeight);
    context.PhotoThumbnail = album.PhotoThumbnail;
    // The layer list is rebuilt under the main window's progress bar, the
    // messages processed once per layer. Input waits until the load is done:
    // a command run in the middle would change the layers being rebuilt.
    context.Progress = [](int done, int total) {
        if (MainWindowProgress().Show)
            MainWindowProgress().Show(done, total);
        if (done > 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    context.ProgressEnd = [] {
        if (MainWindowProgress().Hide)
            MainWindowProgress().Hide();
    };
    context.Inform = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Information); };
    context.Warn = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Warning); };
    context.AskAspectRatio = [this] { return ChooseAspectRatio(); };
    if (Pages && Pages->Cb3) {
        for (int i = 0; i < Pages->Cb3->count(); ++i)
            context.TextEffects.append(Pages->Cb3->itemText(i));
        context.TextEffectChosen = [this] { Pages->Cb3Click(); };
    }
    TSceneRandom random;   // seeded from the clock
    auto sceneContext = [this](QSize reference) {
        TMediaLayerContext media = AlbumMediaLayerContext(reference.width(), reference.height());
        media.ActImageInfo = GetActImageInfo;
        return media;
    };
    context.BuildScene = [&](int& photoIndex, const TSceneItem& item, QSize reference) {
        TSceneContext scene(*Document, sceneContext(reference), random);
        scene.Settings = Settings;
        scene.Message = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Error); };
        return BuildScene(scene, photoIndex, item.SceneIndex, item.Option);
    };
    context.AddParticleItem = [&](const TParticleItem& item, QSize reference) {
        TSceneContext scene(*Document, sceneContext(reference), random);
        scene.Settings = Settings;
        AddParticleItemLayers(scene, item);
    };

    const TTempletLoadResult result = LoadTemplet(fileName, context);
    // A template names its music's lyrics as they were when it was saved.
    for (TMusicRow& row : Document->Lv2)
        row.Lyrics = KeptLyricFile(row.Lyrics);
    SceneWindowWidth = result.SceneWindowWidth;
    SceneWindowHeight = result.SceneWindowHeight;
    if (result.AspectRatioChosen)
        AspectRatioChosen = true;
    if (Mode() == TWizardMode::Video)
        TakeListMusicForVideo();
    QApplication::restoreOverrideCursor();
    RefreshAfterTemplet();
    // A template that switches window rendering off meets the page's question.
    if (windowRendering && !Settings->CheckBox24 && VideoPage)
        VideoPage->CheckBox24Click();
}

void TForm21::TakeListMusicForVideo()
{
    TWizardSettings& s = *Settings;
    if (QFileInfo(s.Edit13).isFile())
        return;
    for (const TMusicRow& row : Document->Lv2) {
        const QString music = row.MusicFile();
        if (!QFileInfo(music).isFile())
            continue;
        // The user chose none of it here: what is no lyrics is left out quietly.
        const QString lyrics = TakeLyricFile(row.Lyrics, TLyricTaking::Kept)
                                   ? row.Lyrics
                                   : FindLyricsFile(music, QString(), TLyricLookup::Wizard, TLyricTaking::Kept);
        s.SetText(&TWizardSettings::Edit13, music);
        s.SetText(&TWizardSettings::Edit14, lyrics);
        s.SetChecked(&TWizardSettings::Ck30, QFileInfo(lyrics).isFile());
        s.SetChecked(&TWizardSettings::CheckBox20, true);
        return;
    }
}

void TForm21::RefreshAfterTemplet()
{
    if (Pages)
        Pages->Refresh();
    if (SprinklePage)
        SprinklePage->RefreshRows();
    if (PlaybackPage)
        PlaybackPage->RefreshRows();
}

void TForm21::BitBtn5Click()
{
    if (!Document)
        return;
    const QString saved = SavedTempletFolder();
    const QString folder = QFileInfo(saved).isDir() ? saved : ShippedTempletFolder();
    QString file;
    if (ChooseTemplet) {
        file = ChooseTemplet(TempletTitle, folder, TempletFilterText);
    } else {
        QFileDialog dialog(this, TempletTitle, folder, DialogNameFilters(TempletFilterText));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("albumtemplet"));
        // Both places templates live: the user's saved ones and the shipped ones.
        QList<QUrl> places;
        for (const QString& f : {saved, ShippedTempletFolder()})
            if (QFileInfo(f).isDir())
                places.append(QUrl::fromLocalFile(f));
        dialog.setSidebarUrls(places);
        if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    if (file.isEmpty())
        return;
    // A file with no template settings at all (unreadable, damaged, or some
    // other file) would reset every list of the wizard to nothing.
    if (TTempletIni(file).Empty()) {
        ShowMessage(this, DamagedTempletText(file), MsgIcon::Error);
        return;
    }
    // The load buttons stay: they are the only way to a template in this
    // wizard, and a second template applies over what the first left.
    LoadSet(file);
}

void TForm21::LoadStartTemplet()
{
    if (!Settings)
        return;
    const QString hint = Settings->BitBtn61Hint;
    if (!hint.isEmpty() && QFileInfo(hint).isFile()) {
        LoadSet(hint);
        return;
    }
    for (QPushButton* button : {BitBtn5, BitBtn9, BitBtn1})
        if (button)
            button->show();
}
