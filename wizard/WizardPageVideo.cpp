// The video page of the enhanced album wizard.
#include "wizard/WizardPageVideo.h"

#include "dialogs/TForm18.h"
#include "dialogs/TForm90.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/CaptionPicture.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/PictureLoader.h"
#include "wizard/TForm21.h"
#include "enhanced/TimelineMarks.h"
#include "enhanced/VideoRenderQuality.h"
#include "wizard/WizardPageBinder.h"
#include "wizard/WizardPageHistory.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPages.h"
#include "album/AppState.h"
#include "album/MainServices.h"
#include "album/Settings.h"
#include "album/kdImageView.h"
#include "media/LyricForms.h"
#include "media/LyricsPreview.h"
#include "media/TqzWaveMix.h"
#include "enhanced/WizardSettings.h"
#include "media/LyricLookup.h"
#include "media/MusicPreparation.h"
#include "media/SoundTools.h"
#include "media/TForm98.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/OutputName.h"
#include "platform/WizardControls.h"
#include "gl/EglOffscreenTarget.h"
#include "platform/ShowInFolder.h"
#include "playerwindow/Tqz3DAlbumForm1.h"
#include "platform/ToolSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Makes the control as a child of the given parent, so Qt deletes it with the page. The text is
// used only for check boxes, push buttons and labels; for other controls, a line edit among them,
// it is dropped.
template <typename T>
T* Named(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(name);
    // The branch has to be constexpr: a combo box or spin box has no matching setText, so an
    // ordinary if would not compile for them.
    if constexpr (std::is_same_v<T, QCheckBox> || std::is_same_v<T, QPushButton> || std::is_same_v<T, QLabel>)
        w->setText(text);
    return w;
}

// The action belongs to the menu. Nothing is connected to its triggered signal here, because
// callers compare the action returned by the menu's exec with the stored pointers.
QAction* Item(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The page's words for a music it cannot use.
const char* const BadMusicText = "You set the background sound file format is not correct, do not work correctly, "
                                 "please reset it qualified the background sound file.";

// Red and cyan glasses, the sign of the colour anaglyph choices.
QPixmap AnaglyphGlassesPicture()
{
    // Two lenses 15 wide cover x 2 to 17 and 23 to 38, and the line at y 8 bridges the gap between
    // them. The pen of width 2 adds one pixel around each lens, which still fits the width of 40.
    QPixmap picture(40, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawRoundedRect(QRectF(2, 4, 15, 12), 3, 3);
    painter.setBrush(QColor(30, 170, 220));
    painter.drawRoundedRect(QRectF(23, 4, 15, 12), 3, 3);
    painter.drawLine(QPointF(17, 8), QPointF(23, 8));
    return picture;
}


// The AVI options dialog opens on the page's AVI values (a template's, or the
// last export's), so a first export keeps them unless the user changes them.
// The page may hold a list's text in the wording of an older file.
void SelectAviOption(QComboBox* box, const TComboState& state,
                     std::initializer_list<std::pair<const char*, int>> otherWords = {})
{
    // The page's text is matched whole but without regard to case. The other words are tried only
    // while nothing has matched, so a direct match wins and later words cannot override an earlier
    // one.
    int index = box->findText(state.Text.trimmed(), Qt::MatchFixedString);
    for (const auto& [word, item] : otherWords)
        if (index < 0 && state.Text.trimmed() == QString::fromUtf8(word))
            index = item;
    // A text that matches nothing leaves the dialog's own choice standing instead of clearing the
    // box.
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Fills the dialog from the page before it is shown. Each value that is missing, unknown or blank
// leaves the dialog's default in place, so a page without AVI values still opens a usable dialog.
void ShowPageAviOptions(TForm98& dialog, const TWizardSettings& s)
{
    SelectAviOption(dialog.ComboBox6, s.ComboBox6);
    SelectAviOption(dialog.ComboBox7, s.ComboBox7);
    SelectAviOption(dialog.ComboBox8, s.ComboBox8);
    // Both older wordings for one channel select item 0 and both for two channels select item 1.
    // The numbers are positions in the dialog's list and must follow it if its order changes.
    SelectAviOption(dialog.ComboBox9, s.ComboBox9, {{"单通道", 0}, {"单声道", 0}, {"双通道", 1}, {"双声道", 1}});
    SelectAviOption(dialog.ComboBox27, s.ComboBox27, {{"合成方式1", 0}, {"合成方式2", 1}});
    // Both sides must be positive; with only one of them set, the dialog keeps its own size.
    if (s.SpinEdit9 > 0 && s.SpinEdit10 > 0) {
        // Sides of 640 and 480 are looked up as "640 x 480". A size that is not listed selects the
        // last entry of the list.
        const QString size = QStringLiteral("%1 x %2").arg(s.SpinEdit9).arg(s.SpinEdit10);
        const int listed = dialog.ComboBox5->findText(size);
        dialog.ComboBox5->setCurrentIndex(listed >= 0 ? listed : dialog.ComboBox5->count() - 1);
        // The sides are set after the list choice, so the page's numbers stand whatever a change
        // of the list may have put in these boxes.
        dialog.SpinEdit9->setValue(s.SpinEdit9);
        dialog.SpinEdit10->setValue(s.SpinEdit10);
    }
    if (!s.Edit9.trimmed().isEmpty())
        dialog.Edit9->setText(s.Edit9.trimmed());
}

} // namespace

// Builds the controls, places them in the grid, connects the handlers and installs default dialogs
// in the hooks. Nothing is tied to the settings yet; that happens in BindControls, so Refresh does
// nothing until then.
TWizardPageVideo::TWizardPageVideo(TForm21& wizard) : QObject(&wizard), wizard_(wizard)
{
    QWidget* body = wizard.PageBody(14);
    // The grid starts without a parent so that an existing column layout can adopt it at its top.
    // Without such a column this grid is deleted and a new one is installed on the body directly.
    auto* grid = new QGridLayout;
    if (auto* column = qobject_cast<QVBoxLayout*>(body->layout()))
        column->insertLayout(0, grid);
    else
        delete grid, grid = new QGridLayout(body);

    CheckBox20 = Named<QCheckBox>(body, QStringLiteral("CheckBox20"), QStringLiteral("Add background music:"));
    ComboBox24 = Named<QComboBox>(body, QStringLiteral("ComboBox24"));
    // Editable, so a path can be typed as well as picked from the history.
    ComboBox24->setEditable(true);
    Edit13 = Named<QLineEdit>(body, QStringLiteral("Edit13"));
    // This hidden field holds the music's path for the rest of the page. The visible combo box
    // mirrors it through Edit13Change and ComboBox24Change.
    Edit13->hide();
    BitBtn65 = Named<QPushButton>(body, QStringLiteral("BitBtn65"), QStringLiteral("&Browse..."));
    Ck30 = Named<QCheckBox>(body, QStringLiteral("Ck30"), QStringLiteral("Add lyrics file:"));
    Edit14 = Named<QLineEdit>(body, QStringLiteral("Edit14"));
    BitBtn69 = Named<QPushButton>(body, QStringLiteral("BitBtn69"), QStringLiteral("B&rowse..."));
    Button14 = Named<QPushButton>(body, QStringLiteral("Button14"), QStringLiteral("Set lyrics font..."));
    CheckBox22 = Named<QCheckBox>(body, QStringLiteral("CheckBox22"), QStringLiteral("Extend video by music"));
    CheckBox26 = Named<QCheckBox>(body, QStringLiteral("CheckBox26"), QStringLiteral("Remove excess music by video"));
    CheckBox27 = Named<QCheckBox>(body, QStringLiteral("CheckBox27"), QStringLiteral("Extend music by video"));
    CheckBox44 = Named<QCheckBox>(body, QStringLiteral("CheckBox44"), QStringLiteral("Remove excess Video by music"));
    ComboBox25 = Named<QComboBox>(body, QStringLiteral("ComboBox25"));
    ComboBox25->addItems({QStringLiteral("4:3"), QStringLiteral("16:9"), QStringLiteral("16:10"),
                          QStringLiteral("Scan lines")});
    ChkPT3D = Named<QCheckBox>(body, QStringLiteral("ChkPT3D"), QStringLiteral("normal screen"));
    ChkLR3D = Named<QCheckBox>(body, QStringLiteral("ChkLR3D"), QStringLiteral("Left-right format 3D video"));
    ChkTB3D = Named<QCheckBox>(body, QStringLiteral("ChkTB3D"), QStringLiteral("Top-bottom format 3D video"));
    // The colour anaglyph choices with their picture and the depth button
    // form one group, which the program and screensaver modes show on the
    // generate page.
    StereoOptions = Named<QWidget>(body, QStringLiteral("StereoOptions"));
    Image1 = Named<QLabel>(StereoOptions, QStringLiteral("Image1"));
    Image1->setPixmap(AnaglyphGlassesPicture());
    ChkBlue3D = Named<QCheckBox>(StereoOptions, QStringLiteral("ChkBlue3D"));
    ChkGreen3D = Named<QCheckBox>(StereoOptions, QStringLiteral("ChkGreen3D"));
    ChkYellow3D = Named<QCheckBox>(StereoOptions, QStringLiteral("ChkYellow3D"));
    Button17 = Named<QPushButton>(StereoOptions, QStringLiteral("Button17"), QStringLiteral("3D setting"));
    auto* stereoRow = new QHBoxLayout(StereoOptions);
    stereoRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Image1, ChkBlue3D, ChkGreen3D, ChkYellow3D})
        stereoRow->addWidget(w);
    stereoRow->addStretch(1);
    stereoRow->addWidget(Button17);
    // The three check boxes were made without text; this gives them their video wording.
    // PlaceStereoOptions changes it when the group moves.
    NameStereoOptions(true);
    StaticText1 = Named<QLabel>(body, QStringLiteral("StaticText1"), QStringLiteral("Video length:"));
    Label68 = Named<QLabel>(body, QStringLiteral("Label68"), QStringLiteral("<a href=\"#\">Add multiple music</a>"));
    Label147 = Named<QLabel>(body, QStringLiteral("Label147"), QStringLiteral("<a href=\"#\">Sound synthesis tool</a>"));

    // The row number goes up in the last addWidget of each grid row, so a control added to a row
    // must come before that increment.
    int row = 0;
    grid->addWidget(CheckBox20, row, 0);
    grid->addWidget(ComboBox24, row, 1);
    grid->addWidget(BitBtn65, row, 2);
    grid->addWidget(Label68, row++, 3);
    grid->addWidget(Ck30, row, 0);
    grid->addWidget(Edit14, row, 1);
    grid->addWidget(BitBtn69, row, 2);
    grid->addWidget(Button14, row++, 3);
    grid->addWidget(CheckBox22, row, 0);
    grid->addWidget(CheckBox26, row++, 1);
    grid->addWidget(CheckBox27, row, 0);
    grid->addWidget(CheckBox44, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("VCD/DVD Aspect Ratio:"), body), row, 0);
    grid->addWidget(ComboBox25, row++, 1);
    grid->addWidget(ChkPT3D, row, 0);
    grid->addWidget(ChkLR3D, row, 1);
    grid->addWidget(ChkTB3D, row++, 2);
    // This slot is the group's home on the video page. stereoSlot_ remembers where the group is
    // now, and PlaceStereoOptions relies on both.
    videoStereoSlot_ = new QVBoxLayout;
    videoStereoSlot_->addWidget(StereoOptions);
    grid->addLayout(videoStereoSlot_, row++, 0, 1, 4);
    stereoSlot_ = videoStereoSlot_;
    grid->addWidget(StaticText1, row, 0, 1, 3);
    grid->addWidget(Label147, row++, 3);

    // The group is never shown by this code, but its controls carry the frame size, frame rate and
    // antialiasing values that the export commands set and read through the settings.
    HiddenGroup = Named<QWidget>(body, QStringLiteral("HiddenGroup"));
    HiddenGroup->hide();
    ComboBox5 = Named<QComboBox>(HiddenGroup, QStringLiteral("ComboBox5"));
    ComboBox5->addItems(VideoFrameSizeItems());
    SpinEdit9 = Named<QSpinBox>(HiddenGroup, QStringLiteral("SpinEdit9"));
    SpinEdit10 = Named<QSpinBox>(HiddenGroup, QStringLiteral("SpinEdit10"));
    for (QSpinBox* side : {SpinEdit9, SpinEdit10})
        side->setSingleStep(VideoFrameSideStep);
    Edit9 = Named<QLineEdit>(HiddenGroup, QStringLiteral("Edit9"));
    // Edit9KeyPress: digits are the only characters typed.
    AcceptTypedCharacters(Edit9, FrameRateKeyAccepted);
    SpinButton1 = Named<QWidget>(HiddenGroup, QStringLiteral("SpinButton1"));
    auto* up = Named<QToolButton>(SpinButton1, QStringLiteral("SpinButton1Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = Named<QToolButton>(SpinButton1, QStringLiteral("SpinButton1Down"));
    down->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout(SpinButton1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    CheckBox23 = Named<QCheckBox>(HiddenGroup, QStringLiteral("CheckBox23"), QStringLiteral("消除锯齿（速度慢）"));
    CheckBox24 = Named<QCheckBox>(HiddenGroup, QStringLiteral("CheckBox24"), QStringLiteral("使用Windows 窗口渲染视频"));
    auto* hidden = new QHBoxLayout(HiddenGroup);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboBox5, SpinEdit9, SpinEdit10, Edit9, SpinButton1, CheckBox23, CheckBox24})
        hidden->addWidget(w);
    grid->addWidget(HiddenGroup, row++, 0, 1, 4);
    connect(up, &QToolButton::clicked, this, &TWizardPageVideo::SpinButton1UpClick);
    connect(down, &QToolButton::clicked, this, &TWizardPageVideo::SpinButton1DownClick);
    connect(ComboBox5, &QComboBox::activated, this, &TWizardPageVideo::ComboBox5Click);

    PopupMenu3 = new QMenu(body);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // The heading is disabled, so it cannot be picked and exec does not return it.
    QAction* heading = PopupMenu3->addAction(QStringLiteral("Please select the video format"));
    heading->setEnabled(false);
    PopupMenu3->addSeparator();
    VCD1 = Item(PopupMenu3, QStringLiteral("VCD1"), QStringLiteral("&VCD specifications MPG video..."));
    SVCDVCD1 = Item(PopupMenu3, QStringLiteral("SVCDVCD1"), QStringLiteral("&SVCD specifications MPG video..."));
    DVD1 = Item(PopupMenu3, QStringLiteral("DVD1"), QStringLiteral("&DVD specifications MPG video..."));
    PopupMenu3->addSeparator();
    N3GP1 = Item(PopupMenu3, QStringLiteral("N3GP1"), QStringLiteral("&3GP Video..."));
    MP41 = Item(PopupMenu3, QStringLiteral("MP41"), QStringLiteral("&MP4 Video..."));
    WMV1 = Item(PopupMenu3, QStringLiteral("WMV1"), QStringLiteral("&WMV Video..."));
    FLV1 = Item(PopupMenu3, QStringLiteral("FLV1"), QStringLiteral("Custom M&PG video ..."));
    MOV1 = Item(PopupMenu3, QStringLiteral("MOV1"), QStringLiteral("M&OV Video..."));
    AVI1 = Item(PopupMenu3, QStringLiteral("AVI1"), QStringLiteral("&AVI Video..."));

    PopupMenu8 = new QMenu(body);
    PopupMenu8->setObjectName(QStringLiteral("PopupMenu8"));
    N33 = Item(PopupMenu8, QStringLiteral("N33"), QStringLiteral("Set Font..."));
    N35 = Item(PopupMenu8, QStringLiteral("N35"), QStringLiteral("Set Color..."));
    // The button passes itself as sender, which makes Button14Click open the menu. The menu's font
    // command passes N33 instead and goes straight to the font dialog.
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(Button14); });
    connect(wizard.BitBtn67, &QPushButton::clicked, this, &TWizardPageVideo::BitBtn67Click);
    connect(Edit13, &QLineEdit::textChanged, this, &TWizardPageVideo::Edit13Change);
    connect(ComboBox24, &QComboBox::currentTextChanged, this, &TWizardPageVideo::ComboBox24Change);
    // A music typed or picked from the history is taken as a browsed one is.
    TakeTypedFile(ComboBox24, [this](const QString& music) { return TakeMusic(music, true); });
    TakeTypedFile(Edit14, [this](const QString& lyrics) { return TakeLyrics(lyrics); });
    // The clicked signal comes from the user only. Ticks set by TakeMusic and N24Click do not fire
    // it, and those methods refresh the length line themselves.
    connect(CheckBox20, &QCheckBox::clicked, this, [this] { RefVideoInfo(false); });
    connect(BitBtn65, &QPushButton::clicked, this, &TWizardPageVideo::BitBtn65Click);
    connect(BitBtn69, &QPushButton::clicked, this, &TWizardPageVideo::BitBtn69Click);
    // Both links open the same tool.
    connect(Label68, &QLabel::linkActivated, this, [this] { N24Click(); });
    connect(Label147, &QLabel::linkActivated, this, [this] { N24Click(); });
    ChooseMusicFile = [this](const QString& filter, const QString& folder) {
        return ChooseFileWithDialog(&wizard_, filter, folder, false, QString());
    };
    // This copies the hook as it is now. Replacing ChooseMusicFile later does not change the
    // lyrics chooser.
    ChooseLyricsFile = ChooseMusicFile;
    // Succeeds only when the tool was accepted and its result is usable music. The file name is
    // handed back in either case, so a caller must test the return value before using it.
    RunSoundSynthesisTool = [this](const QStringList& marks, int limitMs, QString& musicFile) {
        TqzWaveMix tool(&wizard_);
        tool.CloseAfterSave = true;
        tool.ComboBox1->addItems(marks);
        // The limit is in milliseconds; N24Click passes the current video length.
        tool.MaxLength = limitMs;
        tool.LimitLength = true;
        const bool ok = ExecModal(tool) == QDialog::Accepted && IsMusicFile(tool.ResultFile);
        musicFile = tool.ResultFile;
        return ok;
    };
    connect(Button17, &QPushButton::clicked, this, &TWizardPageVideo::Button17Click);

    // exec blocks until the menu closes and returns the picked action, or null when the user
    // leaves the menu. The hook lets a caller supply the pick without showing a menu.
    ChooseVideoFormat = [](QMenu* menu, const QPoint& pos) { return menu->exec(pos); };
    ChooseLyricFontItem = [](QMenu* menu, const QPoint& pos) { return menu->exec(pos); };
    // The options go in by reference and are filled by the dialog. A false result means cancelled,
    // and MakeMuxed then stops before it changes the page's size or rate. A largest side of 0 or
    // less leaves MaxVideoSize as it was.
    ChooseVideoOptions = [this](TVideoOptionsKind kind, TVideoFileOptions& options, bool wide) {
        // The export draws offscreen, so the largest offscreen frame, not the
        // screen, bounds the sizes the dialog accepts.
        if (const int side = EglOffscreenTarget::LargestFrameSide(); side > 0)
            MaxVideoSize = side;
        return chosenOptions_.Ask(&wizard_, kind, options, wide, !wizard_.OffscreenOutputAvailable);
    };
    ChooseCompressor = [this](TqzAviClass& writer, int& mergeMethod) {
        // An MPEG-4 (Xvid) encoder is preselected, merged by a stream copy;
        // without one Motion JPEG at quality 85 and the AVI writer's merge.
        bool xvid = false;
        // One matching entry anywhere in the list is enough; the order of the list does not
        // matter.
        for (const TAviCompressorInfo& info : AviCompressorList())
            xvid = xvid || info.Codec == TAviCodec::Mpeg4Xvid;
        writer.CompressOptions.Codec = xvid ? TAviCodec::Mpeg4Xvid : TAviCodec::Mjpeg;
        writer.CompressOptions.Quality = 85;
        // The user may pick another codec than the preselected one, so the merge method is worked
        // out after this dialog. Changing from Xvid to Motion JPEG, for example, gives 0 and not
        // 1.
        if (!writer.ChooseCompressor(&wizard_))
            return false;
        mergeMethod = writer.CompressOptions.Codec == TAviCodec::Mpeg4Xvid ? 1 : 0;
        return true;
    };
    // Runs one export inside a modal form: the request says what to draw, the loop how many frames
    // at which rate and into which file. The call returns when the form closes.
    RunFrameLoop = [this](const TFrameSourceRequest& request, TAlbumVideoExport& loop) {
        // The renderer's form shows the progress and the Stop link.
        Tqz3DAlbumForm1 form(&wizard_);
        form.DataFileName = request.DataFile;
        form.ExportFrameCount = loop.ExportFrameCount;
        form.FrameRate = loop.FrameRate;
        form.FrameRateInHundredths = loop.FrameRateInHundredths;
        form.FixedOutputSize = request.FixedOutputSize;
        form.FixedOutputWidth = request.FixedOutputWidth;
        form.FixedOutputHeight = request.FixedOutputHeight;
        form.OutputFileName = loop.OutputFileName;
        form.LyricFileName = request.LyricFile;
        // The quality comes from the settings at this moment, not from the copy that PrepareExport
        // took.
        const TVideoRenderQuality quality = VideoRenderQualityFrom(*wizard_.Settings);
        form.MemorySaving = quality.MemorySaving;
        form.NearestFilter = quality.NearestFilter;
        form.RenderAntiAlias = quality.AntiAlias;
        form.RenderInWindow = wizard_.Settings->CheckBox24;
        form.ReadPixelsCapture = wizard_.Settings->CheckBox29;
        // Starts as Cancel, so a form that closes before its export loop has run counts as
        // cancelled.
        TAlbumExportResult result = TAlbumExportResult::Cancel;
        // The lambda refers to local variables. That holds because ExecModal does not return until
        // the form is done with it.
        form.ExportLoop = [&](Tqz3DAlbumForm1& f) { result = f.RunExport(loop); };
        ExecModal(form);
        return result;
    };
}

TWizardPageVideo::~TWizardPageVideo() = default;

TWizardSettings& TWizardPageVideo::Settings() const
{
    return *wizard_.Settings;
}

// Shows the settings in the controls. Handlers that write a setting directly call this afterwards,
// since the control would otherwise keep its old value.
void TWizardPageVideo::Refresh()
{
    if (binder_)
        binder_->Refresh();
}

// To be called once, after construction. A second call would connect the size and window handlers
// again, and each change would then run them twice. Qt runs slots in the order they were
// connected, which is why the binder goes first.
void TWizardPageVideo::BindControls(TWizardBinder& binder)
{
    binder_ = &binder;
    binder.BindAll(wizard_.PageBody(14));
    // After the binder: these read the settings the change has just reached.
    connect(SpinEdit9, &QSpinBox::valueChanged, this, &TWizardPageVideo::SpinEdit9Change);
    connect(SpinEdit10, &QSpinBox::valueChanged, this, &TWizardPageVideo::SpinEdit10Change);
    connect(CheckBox24, &QCheckBox::clicked, this, &TWizardPageVideo::CheckBox24Click);
}

// Asks for confirmation when the user turns window rendering off; turning it on needs none. The
// setting already has its new value here, so answering No has to put the tick back and refresh the
// box.
void TWizardPageVideo::CheckBox24Click()
{
    if (Settings().CheckBox24)
        return;
    const QString question =
        QStringLiteral("如果不使用Windows窗口渲染，会比较耗内存，而且速度极慢，所以建议您使用Windows窗口渲染。\r\n\r\n"
                       "您确定不使用Windows窗口渲染吗？");
    // No is the default button, so pressing Enter keeps window rendering on.
    if (ShowMessage(&wizard_, question, MsgIcon::Question, MsgButtons::YesNo, MsgDefault::No) == MsgResult::No) {
        Settings().SetChecked(&TWizardSettings::CheckBox24, true);
        Refresh();
    }
}

// ---- Frame rate and frame size -------------------------------------------------------

void TWizardPageVideo::SpinButton1DownClick()
{
    // The new rate is worked out from the setting's text, not the editor's, and Refresh then
    // brings it to the editor.
    Settings().SetText(&TWizardSettings::Edit9, FrameRateDown(Settings().Edit9));
    Refresh();
}

void TWizardPageVideo::SpinButton1UpClick()
{
    Settings().SetText(&TWizardSettings::Edit9, FrameRateUp(Settings().Edit9));
    Refresh();
}

// Runs for a pick by the user only, because activated is not sent when code changes the list.
// SetRenderSize can therefore select the custom entry without coming back here.
void TWizardPageVideo::ComboBox5Click()
{
    TWizardSettings& s = Settings();
    // The current sides are the starting values; the lookup replaces them when the entry stands
    // for a fixed size.
    int width = s.SpinEdit9, height = s.SpinEdit10;
    if (VideoFrameSizeOf(ComboBox5->currentIndex(), width, height)) {
        s.SetValue(&TWizardSettings::SpinEdit9, width);
        s.SetValue(&TWizardSettings::SpinEdit10, height);
        SpinEdit9Change();
    } else {
        // An entry without a size of its own opens both side boxes for typing and leaves the
        // current numbers alone.
        SpinEdit9->setEnabled(true);
        SpinEdit10->setEnabled(true);
    }
    Refresh();
}

// Decides antialiasing anew from the screen size and the frame size, then refreshes the page. Both
// sides share this handler because the decision needs the two together. With no screen it returns
// early and does not refresh.
void TWizardPageVideo::SpinEdit9Change()
{
    TWizardSettings& s = Settings();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize area = screen->size();
    const bool on =
        SupersamplingForFrameSize(area.width(), area.height(), s.SpinEdit9, s.SpinEdit10, s.CheckBox23Tag == 1);
    // Written only when the value differs, so an unchanged tick is not set again.
    if (s.CheckBox23 != on)
        s.SetChecked(&TWizardSettings::CheckBox23, on);
    Refresh();
}

void TWizardPageVideo::SpinEdit10Change()
{
    SpinEdit9Change();
}

// Puts a frame size into the settings for an export. With customEntry the size list moves to its
// custom entry, since the size need not be in the list; the AVI command passes false and leaves
// the list as it was.
void TWizardPageVideo::SetRenderSize(int width, int height, bool customEntry)
{
    TWizardSettings& s = Settings();
    if (customEntry) {
        s.SetComboText(&TWizardSettings::ComboBox5, ComboBox5->itemText(VideoFrameSizeCustom));
        s.ComboBox5.ItemIndex = VideoFrameSizeCustom;
    }
    s.SetValue(&TWizardSettings::SpinEdit9, width);
    s.SetValue(&TWizardSettings::SpinEdit10, height);
    // Called directly, so antialiasing follows the new size even if no spin box reported a change.
    SpinEdit9Change();
}

// ---- Small handlers ------------------------------------------------------------------

void TWizardPageVideo::Edit13Change()
{
    // The comparison stops the two fields from answering each other for ever. A new path in one
    // sets the other, whose handler then finds both equal and ends there.
    if (ComboBox24->currentText() != Edit13->text())
        ComboBox24->setEditText(Edit13->text());
}

void TWizardPageVideo::ComboBox24Change()
{
    // The music is taken when the user has chosen or finished typing it
    // (TakeMusic), not at each key: a name on its way is no music yet.
    if (Edit13->text() != ComboBox24->currentText())
        Edit13->setText(ComboBox24->currentText());
}

// The common path for music that is typed, picked or browsed. It returns false with the page
// unchanged when the music is refused, and BitBtn65Click writes its history only after true.
bool TWizardPageVideo::TakeMusic(const QString& music, bool showAdvice)
{
    // A music refused leaves the music before it with its lyrics and tick.
    if (RefuseSource(&wizard_, MusicRefusal(QString::fromUtf8(BadMusicText), music)))
        return false;
    // A music taken: the last music's lyrics are gone before this one's are
    // looked up, and so before a refusal of them is told.
    Edit14->clear();
    // The tick goes with the cleared lyrics, so the old choice is not left ticked with an empty
    // path.
    Ck30->setChecked(false);
    Edit13->setText(music);
    // The music's own karaoke file comes first: the lookup's first candidate.
    Edit14->setText(FindLyricsFile(music, QString(), TLyricLookup::Wizard));
    // When no lyrics are found the path names no file, and the box stays unticked.
    Ck30->setChecked(QFileInfo(Edit14->text()).isFile());
    CheckBox20->setChecked(true);
    // Comes after the path and the tick because the length depends on both. It may still untick
    // the music if the file holds almost no sound, or open the synthesis tool if showAdvice is set
    // and the lengths differ widely.
    RefVideoInfo(showAdvice);
    return true;
}

// Refused lyrics leave the former file and its tick as they are. The tick is set here, so choosing
// a file also turns lyrics on.
bool TWizardPageVideo::TakeLyrics(const QString& lyrics)
{
    if (!TakeLyricFile(lyrics, TLyricTaking::Chosen))
        return false;
    Edit14->setText(lyrics);
    Ck30->setChecked(true);
    return true;
}

// Returns the text that the global function of the same name writes into its argument. The leading
// :: in the call is needed, since the plain name would find this member first.
QString TWizardPageVideo::FormatPlayTime(int ms)
{
    QString text;
    ::FormatPlayTime(ms, text);
    return text;
}

// Works out the length from the document, the settings and the music. It changes nothing, so the
// length line, the synthesis tool and the export can all call it and agree on the result.
TVideoLength TWizardPageVideo::VideoLength() const
{
    const TWizardSettings& s = *wizard_.Settings;
    TVideoLengthInput input = AlbumLengthInput(wizard_.Document, s);
    // The music's length counts only when music is ticked and the file is usable; otherwise the
    // input keeps its own default.
    if (s.CheckBox20 && IsMusicFile(s.Edit13))
        input.MusicLengthMs = GetAudioLength(s.Edit13);
    input.ExtendVideoByMusic = s.CheckBox22;
    input.CutVideoByMusic = s.CheckBox44;
    return AcAviFrameCount(input);
}

// The other page's line is copied after the refresh has finished, so it also shows what a nested
// refresh or the synthesis tool changed.
void TWizardPageVideo::RefVideoInfo(bool showAdvice)
{
    RefreshLengthLine(showAdvice);
    // The playback page shows the same line.
    if (wizard_.PlaybackPage)
        wizard_.PlaybackPage->StaticText2->setText(StaticText1->text());
}

void TWizardPageVideo::RefreshLengthLine(bool showAdvice)
{
    // An appear or disappear time the user emptied reads " s" and counts as
    // 1.5 s; the row and the list say so before the length is taken. The
    // editor stays empty, so what the user types next replaces the time.
    if (TEnhancedDocument* doc = wizard_.Document) {
        // A time such as "2 s" from which the number was deleted leaves exactly this text: the
        // unit with its leading space.
        const QString bare = QStringLiteral(" s");
        for (std::size_t i = 0; i < doc->LV1.size(); ++i) {
            TPlaybackRow& row = doc->LV1[i];
            // Rows with both times filled in are skipped; one emptied time is enough for the row
            // to be read again.
            if (row.ShowTM != bare && row.HideTM != bare)
                continue;
            ReadPlaybackRow(row);
            // The playback page may not exist yet, or its list may hold fewer rows than the
            // document, so the index is checked before the row is shown.
            if (wizard_.PlaybackPage && static_cast<int>(i) < wizard_.PlaybackPage->LV1->topLevelItemCount())
                wizard_.PlaybackPage->ShowPlaybackRowBehindEditors(static_cast<int>(i));
        }
    }
    // Taken after the loop above, so the repaired times are already part of the length.
    const TVideoLength length = VideoLength();
    QString text = QStringLiteral("Video length: ") + FormatPlayTime(length.AlbumLengthMs);
    const TWizardSettings& s = Settings();
    // A folder, or a file that holds no sound, is no music.
    if (s.CheckBox20 && IsMusicFile(s.Edit13)) {
        const int audio = GetAudioLength(s.Edit13);
        // Less than 10 ms counts as no sound. The music is unticked and the line is built once
        // more; that second pass skips this branch because the tick is gone, so the nesting ends
        // there.
        if (audio < 10) {
            ShowMessage(&wizard_, QString::fromUtf8(BadMusicText), MsgIcon::Error);
            Settings().SetChecked(&TWizardSettings::CheckBox20, false);
            Refresh();
            RefVideoInfo(false);
            // The inner call has already written the line. Going on would put the text of the
            // rejected music over it.
            return;
        }
        text += QStringLiteral("  Audio length: ") + FormatPlayTime(audio);
        StaticText1->setText(text);
        // The advice needs a gap of more than 16 seconds either way. An album of 60 s with music
        // of 90 s differs by 30000 ms and asks; with music of 70 s it differs by 10000 ms and does
        // not.
        if (showAdvice && std::abs(length.AlbumLengthMs - audio) > 16000
            && ShowMessage(&wizard_,
                           QStringLiteral("Do you want to use the \"Sound synthesis tool\" production or processing "
                                          "background music?\r\n\r\nTip: Use the \"Sound synthesis tool\" allows "
                                          "multiple background music is a synthesis, and can produce a natural "
                                          "transition effects."),
                           MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
            N24Click();
        // Returns here because the tool may have brought new music and rewritten the line, while
        // the text held in this call is still the old one.
        return;
    }
    StaticText1->setText(text);
}

// Starts in the folder of the music last taken, or of the current one when nothing is remembered.
// If that file no longer exists the folder is empty and the dialog picks its own start.
void TWizardPageVideo::BitBtn65Click()
{
    const QString remembered = ReadRegString(QStringLiteral("History"), QStringLiteral("SetMusicfile"), Edit13->text());
    const QString folder = QFileInfo(remembered).isFile() ? QFileInfo(remembered).absolutePath() : QString();
    const QString music = ChooseMusicFile ? ChooseMusicFile(QStringLiteral("MP3和Wav文件|*.mp3;*.wav"), folder) : QString();
    // A cancelled dialog and refused music both end here, so only music that was taken is
    // remembered and added to the history.
    if (music.isEmpty() || !TakeMusic(music, true))
        return;
    WriteRegString(QStringLiteral("History"), QStringLiteral("SetMusicfile"), music);
    AddFileEditHistory(ComboBox24);
}

void TWizardPageVideo::BitBtn69Click()
{
    // The dialog keeps the name of its last synced lyrics only.
    QString& kept = wizard_.LyricsDialogFile;
    if (!kept.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive))
        kept.clear();
    // The start is either the kept file itself or the folder of the current lyrics.
    const QString start = !kept.isEmpty() ? kept : QFileInfo(Edit14->text()).absolutePath();
    const QString lyrics = ChooseLyricsFile
                               ? ChooseLyricsFile(QStringLiteral("All supported formats (*.lrc;*.qzklok;*.ksc)|*.lrc;"
                                                                 "*.qzklok;*.ksc|Synchronized lyrics files (*.lrc)|*.lrc|"
                                                                 "Kara OK song lyrics (*.qzklok;*.ksc)|*.qzklok;*.ksc"),
                                                  start)
                               : QString();
    // The kept name is dropped only when other lyrics were taken. After a cancel or a refusal it
    // stays as the next starting point.
    if (TakeLyrics(lyrics))
        kept.clear();
}

// Opens the synthesis tool with the album's time marks and length, then takes its result as the
// background music. Both links on the page and the advice question lead here.
void TWizardPageVideo::N24Click()
{
    TWizardSettings& s = *wizard_.Settings;
    TTimelineOptions options;
    options.ShowStartAnimation = s.CK8;
    options.StartAnimation = s.Edit3;
    // The opening animation takes time only if it is ticked and its file exists; otherwise the
    // marks start at 0.
    options.StartAnimationMs = s.CK8 && QFileInfo::exists(s.Edit3) ? AcPTDHTM(s) : 0;
    options.HideTogether = s.CheckBox30;
    options.ShowEndAnimation = s.CheckBox42;
    options.EndAnimation = s.ComboBox28.Text;
    QStringList marks;
    if (wizard_.Document)
        marks = AlbumTimelineMarks(*wizard_.Document, options);
    QString music;
    // Without a hook, ok is false and the page keeps its music. The call still reaches the refresh
    // at the end.
    const bool ok = RunSoundSynthesisTool && RunSoundSynthesisTool(marks, VideoLength().VideoLengthMs, music);
    // The tool installs its own converter callbacks.
    wizard_.UpdateMediaEvent();
    // The result is not put through TakeMusic, whose advice question could open the tool again.
    // The default hook has already checked that the file is usable music.
    if (ok) {
        Edit13->setText(music);
        Edit14->setText(FindLyricsFile(music, QString(), TLyricLookup::Wizard));
        CheckBox20->setChecked(true);
        if (QFileInfo(Edit14->text()).isFile())
            Ck30->setChecked(true);
    }
    // Runs after a cancel too. Passing false keeps the advice question from leading straight back
    // into this method.
    RefVideoInfo(false);
}

// Offers to synchronize the lyrics, but only when both lyrics and music are ticked and both files
// are usable. The path may be changed by the offer, so it is written back. Export commands call
// this before PrepareExport, which copies the settings.
void TWizardPageVideo::CheckMusic()
{
    if (!Ck30->isChecked() || !QFileInfo(Edit14->text()).isFile() || !CheckBox20->isChecked()
        || !IsMusicFile(Edit13->text()))
        return;
    QString lyricFile = Edit14->text();
    OfferLyricsSync(&wizard_, Edit13->text(), lyricFile);
    Edit14->setText(lyricFile);
}

// ---- Generate video ------------------------------------------------------------------------

bool TWizardPageVideo::CheckPage()
{
    // A short temporary drive is a warning only: a smaller album still fits.
    QString temp;
    // With no temporary folder the free space is given as -1. Otherwise the exporter's own
    // FreeBytes hook is asked if it is set, and the disk if not.
    const std::int64_t tempFree =
        !GetTempFolder(temp) ? -1 : Export.FreeBytes ? Export.FreeBytes(temp) : GetPathDiskFree(temp);
    // The command is fetched first and tested, then called by the second pair of brackets. The
    // page check goes on afterwards whatever the user did there.
    if (AskTempFolderSpace(&wizard_, tempFree) && MainWindowTempFolderCommand())
        MainWindowTempFolderCommand()();
    TWizardSettings& s = *wizard_.Settings;
    if (s.Edit1.trimmed().isEmpty()) {
        s.Edit1 = QStringLiteral("Quorvel Photo Album");
        s.Ck1 = false;
    }
    // A missing opening animation or background picture only loses its tick. A picture that exists
    // but cannot be read stops the export below.
    if (!QFileInfo::exists(s.Edit3))
        s.CK8 = false;
    if (!QFileInfo::exists(s.Edit4))
        s.Ck12 = false;
    if (s.Ck12 && !Checkpicfile(s.Edit4)) {
        ShowMessage(&wizard_,
                    QStringLiteral("You set the background image file, the file may be corrupted or incorrectly "
                                   "formatted and unreadable correct, replace it with another background image."),
                    MsgIcon::Error);
        return false;
    }
    // A music that is none is named with the reason before anything is made.
    if (CheckBox20->isChecked()) {
        const QString text = QStringLiteral("Please set the right background music file location.");
        // An empty path gets the plain message alone. The test of none comes first in the
        // condition below, so the user is not told a second time by RefuseSource.
        const bool none = Edit13->text().trimmed().isEmpty();
        if (none)
            ShowMessage(&wizard_, text, MsgIcon::Error);
        if (none || RefuseSource(&wizard_, MusicRefusal(text, Edit13->text()))) {
            Edit13->setFocus();
            return false;
        }
    }
    if (Ck30->isChecked() && !QFileInfo::exists(Edit14->text())) {
        ShowMessage(&wizard_, QStringLiteral("Please set the correct synchronized lyrics file location."),
                    MsgIcon::Error);
        Edit14->setFocus();
        return false;
    }
    // A lyrics file under 6 bytes is treated as having no lyrics: the tick goes without a message
    // and the export continues.
    if (Ck30->isChecked() && QFileInfo(Edit14->text()).size() < 6)
        Ck30->setChecked(false);
    return true;
}

// Starts an export: the page is checked first, and only then is the format menu offered. A failed
// check has already told the user why, so this simply returns.
void TWizardPageVideo::BitBtn67Click()
{
    // The page shows the settings as they are now, whatever set them meanwhile.
    Refresh();
    if (!CheckPage())
        return;
    QPushButton* button = wizard_.BitBtn67;
    const QPoint pos = button->mapToGlobal(QPoint(0, button->height()));
    QAction* chosen = ChooseVideoFormat ? ChooseVideoFormat(PopupMenu3, pos) : nullptr;
    // The menu only picks the format and the command runs here, once: the
    // items' own triggered signals are left unconnected, since the menu fires
    // them as well when the user picks one.
    const std::pair<QAction*, void (TWizardPageVideo::*)()> commands[] = {
        {VCD1, &TWizardPageVideo::VCD1Click}, {SVCDVCD1, &TWizardPageVideo::SVCDVCD1Click},
        {DVD1, &TWizardPageVideo::DVD1Click}, {N3GP1, &TWizardPageVideo::N3GP1Click},
        {MP41, &TWizardPageVideo::MP41Click}, {WMV1, &TWizardPageVideo::WMV1Click},
        {FLV1, &TWizardPageVideo::FLV1Click}, {MOV1, &TWizardPageVideo::MOV1Click},
        {AVI1, &TWizardPageVideo::AVI1Click}};
    // The action is looked up by its address. Leaving the menu gives null, which matches no entry,
    // so nothing runs. A new format needs both its menu item and a line in this table.
    for (const auto& [action, command] : commands)
        if (chosen && action == chosen) {
            (this->*command)();
            return;
        }
}

// Asks for the output file and returns an empty string when the user cancels. The writer, filter
// and extension are remembered because AskOtherOutput may need to ask again later, in the middle
// of an export.
QString TWizardPageVideo::ChooseOutput(TWriter writer, const QString& filter, const QString& ext)
{
    outputWriter_ = writer;
    outputFilter_ = filter;
    outputExt_ = ext;
    const QString proposed = GetOkFileName(Settings().Edit1) + ext;
    const QString chosen = wizard_.ChooseSaveFile ? wizard_.ChooseSaveFile(filter, ext, proposed) : QString();
    return WithOutputExt(chosen);
}

// Turns the dialog's answer into the final name, using what ChooseOutput remembered. Callers read
// an empty result as a stop.
QString TWizardPageVideo::WithOutputExt(const QString& chosen) const
{
    return TakeOutputName(&wizard_, outputWriter_, chosen, outputExt_, outputFilter_);
}

// Called by the exporter through its hook. It shows the warning and proposes the same file name
// again. On a cancel the path is untouched and false is returned.
bool TWizardPageVideo::AskOtherOutput(const QString& warning, QString& path)
{
    ShowMessage(&wizard_, warning, MsgIcon::Warning);
    const QString chosen = wizard_.ChooseSaveFile
                               ? wizard_.ChooseSaveFile(outputFilter_, outputExt_, QFileInfo(path).fileName())
                               : QString();
    const QString made = WithOutputExt(chosen);
    if (made.isEmpty())
        return false;
    // The caller's path and VideoOutFile are changed together, so both name the file that is
    // written in the end.
    path = made;
    VideoOutFile = path;
    return true;
}

// Hands the exporter its settings and all its callbacks. It has to come after the size, the rate
// and the lyrics are final, because the settings are copied here and later changes on the page do
// not reach that copy.
void TWizardPageVideo::PrepareExport(TWriter writer)
{
    TWizardSettings& s = Settings();
    // Unusable music is unticked before the settings are copied, so the export does not try to mix
    // it in.
    if (!IsMusicFile(s.Edit13))
        s.SetChecked(&TWizardSettings::CheckBox20, false);
    Refresh();
    Export.Settings = VideoExportSettingsFrom(s, wizard_.Document);
    Export.FrameCount = [this] { return VideoLength(); };
    // Writes the album data to the given file. Without a document it fails with a text of its own.
    // The lambda uses the wizard's document at the time of the export, not the one open now.
    Export.SaveAlbumInfo = [this](const QString& dat, QString& error) {
        if (!wizard_.Document) {
            error = QStringLiteral("No album.");
            return false;
        }
        // The writer unticks "Show caption" when the frame sink draws the
        // caption; the page keeps the user's choice for the next export.
        const bool captionShown = wizard_.Settings->Ck1;
        TAlbumDataWriter writer(*wizard_.Document, *wizard_.Settings);
        writer.ScreenPixelsPerInch = VideoPixelsPerInch;
        const bool ok = wizard_.RunAlbumDataWriter(writer, dat, 1);
        // The tick is restored only if it was on before the writer ran, is off now, and the title
        // has text to show.
        if (captionShown && !wizard_.Settings->Ck1 && !wizard_.Settings->Edit1.trimmed().isEmpty())
            wizard_.Settings->SetChecked(&TWizardSettings::Ck1, true);
        error = writer.ErrorText;
        Export.DataWriteReason = writer.WriteReason;
        // The window size comes from the header the writer has just made and replaces the values
        // in the copied settings.
        Export.Settings.AlbumWidth = writer.Header.WindowWidth;
        Export.Settings.AlbumHeight = writer.Header.WindowHeight;
        return ok;
    };
    // Without the wizard's pages the folders are not known, and an empty bitmap is returned.
    Export.MakeCaptionImage = [this] {
        TWizardPages* pages = wizard_.Pages;
        if (!pages)
            return Bitmap();
        return CaptionPicture(*wizard_.Settings, pages->ProgramFolder, pages->EditorFolder);
    };
    // A frame source set on the page takes the place of the form: the loop hook is then passed as
    // null, so the exporter never gets both.
    Export.RunFrameLoop = MakeFrameSource ? nullptr : RunFrameLoop;
    Export.MakeFrameSource = MakeFrameSource;
    Export.ChooseCompressor = ChooseCompressor;
    Export.OnMessage = [this](const QString& text, TExportMessage kind) {
        ShowMessage(&wizard_, text, kind == TExportMessage::Error ? MsgIcon::Error : MsgIcon::Information);
    };
    // The format is captured by value, because the callback is used after this method has
    // returned.
    Export.OnWriteFailure = [this, writer](const QString& text) { ShowWriteFailure(&wizard_, writer, text); };
    Export.OnQuestion = [this](const QString& text) {
        return ShowMessage(&wizard_, text, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
    };
    Export.OnAdvice = [this](const QString& text) { ShowAdviceDialog(&wizard_, text); };
    Export.OnStatus = [this](const QString& text) {
        if (wizard_.Label67)
            wizard_.Label67->setText(text);
    };
    Export.OnProgress = [this](int position, int maximum) {
        // The page's bar; a maximum of 0 only empties it.
        QProgressBar* bar = wizard_.PB2;
        if (!bar)
            return;
        // A range of 0 to 0 would turn the bar into Qt's busy indicator, so the range is set only
        // for a real maximum. The position is kept within it: 120 of 100 shows as 100.
        if (maximum > 0)
            bar->setRange(0, maximum);
        bar->setValue(std::clamp(position, 0, bar->maximum()));
    };
    // Handles waiting events during the long work, so the window keeps painting and responding.
    Export.Pump = [] { QApplication::processEvents(); };
    Export.ShowGeneratedFile = wizard_.ShowGeneratedFile;
    Export.OpenGeneratedFolder = wizard_.OpenGeneratedFolder;
    Export.AskOtherOutput = [this](const QString& warning, QString& path) { return AskOtherOutput(warning, path); };
    Export.Enb = [this](bool enabled) { wizard_.EnableAfterWork(enabled); };
}

// Makes one of the three disc videos. The kind is also the index into each table below, so it must
// be 0, 1 or 2 and the tables must keep the same order.
void TWizardPageVideo::MakeDisc(int kind)
{
    TWizardSettings& s = Settings();
    // The two split-frame 3D formats force the fourth aspect choice, "Scan lines", over whatever
    // the user had selected.
    if (s.ChkLR3D || s.ChkTB3D)
        s.SetComboIndex(&TWizardSettings::ComboBox25, 3);
    Refresh();
    Export.State.ResampleFrames = false;
    static const char* const Filters[3] = {
        "VCD MPG video file specifications (*.mpg;*.mpeg)|*.mpg;*.mpeg",
        "SVCD MPG video file specifications (*.mpg;*.mpeg)|*.mpg;*.mpeg",
        "DVD MPG video file specifications (*.mpg;*.mpeg)|*.mpg;*.mpeg"};
    static constexpr TWriter DiscWriters[3] = {TWriter::EnhancedVcd, TWriter::EnhancedSvcd, TWriter::EnhancedDvd};
    const QString out = ChooseOutput(DiscWriters[kind], QString::fromLatin1(Filters[kind]), QStringLiteral(".mpg"));
    if (out.isEmpty())
        return;
    // These are the frame sizes of the finished file. The pictures may be drawn at another size,
    // which is worked out below.
    static constexpr QSize Frames[3] = {{352, 288}, {480, 576}, {720, 576}};
    SetRenderSize(Frames[kind].width(), Frames[kind].height(), true);
    s.SetText(&TWizardSettings::Edit9, QStringLiteral("25"));
    CheckMusic();
    float pixelAspect = 1.0f;
    // The clamp covers a list with nothing selected: -1 becomes 0, which is 4:3. The function
    // returns the size to draw at and gives the shape of a pixel through its last argument.
    const QSize render = DiscRenderSize(kind, std::clamp(s.ComboBox25.ItemIndex, 0, 3), pixelAspect);
    SetRenderSize(render.width(), render.height(), true);
    // Antialiasing is turned on for discs unless the tag holds another value than 0. This follows
    // SetRenderSize, which decides the tick anew and could undo it.
    if (!s.CheckBox23 && s.CheckBox23Tag == 0)
        s.SetChecked(&TWizardSettings::CheckBox23, true);
    VideoOutFile = out;
    PrepareExport(DiscWriters[kind]);
    Export.State.PixelAspectX = pixelAspect;
    Export.State.PixelAspectY = 1.0f;
    static constexpr int Video[3] = {1150000, 2516000, 9000000};
    // The exporter gets the disc's frame size here, while the settings hold the drawing size. For
    // SVCD that means 480 by 576 at 25 frames, 2516000 for video, and 224000 at 44100 for sound.
    Export.MakeMPEG(out, s.Edit13, s.CheckBox20, kind, Frames[kind].width(), Frames[kind].height(), 25, Video[kind],
                    kind == VideoKindDvd ? 384000 : 224000, kind == VideoKindDvd ? 48000 : 44100);
}

// The common path for 3GP, MP4, WMV, MPG and MOV: output name, options dialog, settings, then
// export. A cancel in either dialog leaves the page's frame size and rate as they were.
void TWizardPageVideo::MakeMuxed(int kind, TVideoOptionsKind optionsKind, const QString& filter, const QString& ext)
{
    Export.State.ResampleFrames = false;
    // The last branch takes every kind not named before it, so a new format without its own line
    // would be written as 3GP.
    const TWriter writer = kind == VideoKindMp4   ? TWriter::EnhancedMp4
                           : kind == VideoKindWmv ? TWriter::EnhancedWmv
                           : kind == VideoKindMpg ? TWriter::EnhancedMpg
                           : kind == VideoKindMov ? TWriter::EnhancedMov
                                                  : TWriter::Enhanced3gp;
    const QString out = ChooseOutput(writer, filter, ext);
    if (out.isEmpty())
        return;
    TWizardSettings& s = Settings();
    TVideoFileOptions options;
    // The second side divided by the first must be exactly 0.5625: 1920 by 1080 is wide, while
    // 1366 by 768 gives about 0.5622 and is not. The test for a positive first side prevents a
    // division by zero.
    const bool wide = s.SpinEdit1 > 0 && double(s.SpinEdit2) / s.SpinEdit1 == 0.5625;
    if (!ChooseVideoOptions || !ChooseVideoOptions(optionsKind, options, wide))
        return;
    SetRenderSize(options.Width, options.Height, true);
    s.SetText(&TWizardSettings::Edit9, QString::number(options.Fps));
    Refresh();
    CheckMusic();
    VideoOutFile = out;
    PrepareExport(writer);
    Export.State.PixelAspectX = Export.State.PixelAspectY = 1.0f;
    int actualKind = kind;
    // For 3GP the kind passed in is only a starting value; the audio codec chosen in the dialog
    // decides between the two 3GP kinds.
    if (optionsKind == TVideoOptionsKind::Phone3gp)
        actualKind = options.AudioCodec == 1 ? VideoKind3gpWb : VideoKind3gpNb;
    // Rounded, not cut, because the rate may have a fraction. 12.2 should give 12200, while a
    // plain cast could fall to 12199.
    const int audioBitrate = static_cast<int>(DelphiRound(options.AudioKbps * 1000.0L));
    // 3GP sound is always passed with a rate of 8000; the other formats use the rate chosen in the
    // dialog.
    Export.MakeMPEG(out, s.Edit13, s.CheckBox20, actualKind, options.Width, options.Height, options.Fps,
                    options.VideoKbps * 1000, audioBitrate,
                    optionsKind == TVideoOptionsKind::Phone3gp ? 8000 : options.SampleRate);
}

void TWizardPageVideo::VCD1Click() { MakeDisc(VideoKindVcd); }
void TWizardPageVideo::SVCDVCD1Click() { MakeDisc(VideoKindSvcd); }
void TWizardPageVideo::DVD1Click() { MakeDisc(VideoKindDvd); }

void TWizardPageVideo::N3GP1Click()
{
    MakeMuxed(VideoKind3gpNb, TVideoOptionsKind::Phone3gp, QStringLiteral("3GP Video (*.3gp)|*.3gp"),
              QStringLiteral(".3gp"));
}

void TWizardPageVideo::MP41Click()
{
    MakeMuxed(VideoKindMp4, TVideoOptionsKind::Mp4, QStringLiteral("MP4 Video (*.mp4)|*.mp4"), QStringLiteral(".mp4"));
}

void TWizardPageVideo::WMV1Click()
{
    MakeMuxed(VideoKindWmv, TVideoOptionsKind::Wmv, QStringLiteral("WMV Video (*.wmv)|*.wmv"), QStringLiteral(".wmv"));
}

// Despite its name this command makes an MPG file, as its menu text says.
void TWizardPageVideo::FLV1Click()
{
    MakeMuxed(VideoKindMpg, TVideoOptionsKind::Mpg, QStringLiteral("mpg Video (*.mpg)|*.mpg"), QStringLiteral(".mpg"));
}

// MOV has no options kind of its own here and uses the MP4 dialog; only the writer and the
// extension differ.
void TWizardPageVideo::MOV1Click()
{
    MakeMuxed(VideoKindMov, TVideoOptionsKind::Mp4, QStringLiteral("MOV Video (*.mov)|*.mov"), QStringLiteral(".mov"));
}

// Differs from the other formats in that its options live in the page's settings. The dialog opens
// on them and writes them back, so the next export starts from this one's choices.
void TWizardPageVideo::AVI1Click()
{
    Export.State.ResampleFrames = false;
    const QString out = ChooseOutput(TWriter::EnhancedAvi, QStringLiteral("AVI Video (*.avi)|*.avi"), QStringLiteral(".avi"));
    if (out.isEmpty())
        return;
    TWizardSettings& s = Settings();
    TForm98 options(&wizard_);
    ShowPageAviOptions(options, s);
    if (ExecModal(options) != QDialog::Accepted)
        return;
    // The dialog's choices become the page's AVI options for this export.
    const auto take = [](TComboState& state, const QComboBox* box) {
        state.Text = box->currentText();
        state.ItemIndex = box->currentIndex();
    };
    // The choices go into the settings only after the dialog was accepted. They are written
    // directly, so the Refresh below is needed to show them.
    take(s.ComboBox6, options.ComboBox6);
    take(s.ComboBox7, options.ComboBox7);
    take(s.ComboBox8, options.ComboBox8);
    take(s.ComboBox9, options.ComboBox9);
    take(s.ComboBox27, options.ComboBox27);
    SetRenderSize(options.SpinEdit9->value(), options.SpinEdit10->value(), false);
    s.SetText(&TWizardSettings::Edit9, options.Edit9->text());
    Refresh();
    CheckMusic();
    VideoOutFile = out;
    PrepareExport(TWriter::EnhancedAvi);
    Export.State.PixelAspectX = Export.State.PixelAspectY = 1.0f;
    // Only the path is passed. Size, rate and codec choices reach the exporter through the
    // settings copied in PrepareExport, which is why that call comes after them.
    Export.MakeAVI(out);
}

// Does two jobs, told apart by the sender. For the button it opens the menu and runs the pick; for
// anything else it opens the font dialog on the document's lyrics font.
void TWizardPageVideo::Button14Click(QObject* sender)
{
    if (sender == Button14) {
        const QPoint pos = Button14->mapToGlobal(QPoint(0, Button14->height()));
        // As with the formats' menu, the pick runs its command here, once:
        // the menu fires an item's triggered signal itself, so those signals
        // stay unconnected.
        QAction* chosen = ChooseLyricFontItem ? ChooseLyricFontItem(PopupMenu8, pos) : nullptr;
        // This calls back into the present method with N33 as sender, which skips the menu, so the
        // nesting goes one level deep.
        if (chosen && chosen == N33)
            N33Click();
        else if (chosen && chosen == N35)
            N35Click();
        return;
    }
    if (wizard_.Document && wizard_.Pages)
        wizard_.Pages->ChooseDocumentFont(wizard_.Document->LyricFont);
}

void TWizardPageVideo::N33Click()
{
    Button14Click(N33);
}

// The dialog works on a copy of the colour, and the document is changed only when the user
// accepts.
void TWizardPageVideo::N35Click()
{
    if (!wizard_.Document || !wizard_.Pages || !wizard_.Pages->ChooseColor)
        return;
    TColor color = wizard_.Document->LyricFont.Color;
    if (wizard_.Pages->ChooseColor(color))
        wizard_.Document->LyricFont.Color = color;
}

// The same three boxes serve video and the other modes, so only the end of their text changes, for
// example "Red-blue 3D video" and "Red-blue 3D mode".
void TWizardPageVideo::NameStereoOptions(bool video)
{
    const QString kind = video ? QStringLiteral(" 3D video") : QStringLiteral(" 3D mode");
    ChkBlue3D->setText(QStringLiteral("Red-blue") + kind);
    ChkGreen3D->setText(QStringLiteral("Red-green") + kind);
    ChkYellow3D->setText(QStringLiteral("Yellow-blue") + kind);
}

// Moves the 3D group to the given page, or back to the video page when given null. Asking for the
// place it already has does nothing, so this can be called on every mode change.
void TWizardPageVideo::PlaceStereoOptions(QBoxLayout* generatePage)
{
    QBoxLayout* target = generatePage ? generatePage : videoStereoSlot_;
    if (target == stereoSlot_)
        return;
    // The same controls move, so they stay bound to the same settings.
    stereoSlot_->removeWidget(StereoOptions);
    // Adding the group to a layout on another page also gives it a new parent widget.
    target->addWidget(StereoOptions);
    stereoSlot_ = target;
    NameStereoOptions(!generatePage);
    // Qt hides a widget when its parent changes, so the group has to be shown again.
    StereoOptions->show();
}

// The dialog edits a copy of the five depth values, and they go back to the document together
// after it is accepted. A new depth value has to be added both before and after the dialog, or the
// user's change would be lost.
void TWizardPageVideo::Button17Click()
{
    TEnhancedDocument* document = wizard_.Document;
    if (!document)
        return;
    TDepthValues values;
    values.Back3DValue = document->Back3DValue;
    values.Photo3DValue = document->Photo3DValue;
    values.Sprinkle3DValue = document->Sprinkle3DValue;
    values.Scene3DValue = document->Scene3DValue;
    values.Lrc3DValue = document->Lrc3DValue;
    if (!RunDepthDialog(&wizard_, values, wizard_.Mode() == TWizardMode::Video))
        return;
    document->Back3DValue = values.Back3DValue;
    document->Photo3DValue = values.Photo3DValue;
    document->Sprinkle3DValue = values.Sprinkle3DValue;
    document->Scene3DValue = values.Scene3DValue;
    document->Lrc3DValue = values.Lrc3DValue;
}
