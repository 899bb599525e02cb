// Pages 1 and 2 of the wizard: the window (or video) size with the display
// area, and the loading animation with its live preview.
#include "wizard/WizardPages.h"

#include "album/ChosenPicture.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageHistory.h"
#include "enhanced/WizardSettings.h"
#include "gl/qzSlideClass.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The drawing of the display area: the desktop with a window frame, the
// photos' share of it and the words "Display area".
class TDisplayAreaBox : public QWidget {
public:
    // The area comes as a callback asked at each paint, so the box keeps no copy of the share:
    // whoever changes the settings needs only to call update() on it.
    TDisplayAreaBox(QWidget* parent, std::function<QRect()> area) : QWidget(parent), area_(std::move(area))
    {
        setObjectName(QStringLiteral("PaintBox1"));
        // DisplayArea measures its rectangle against this width and height, so the size is fixed
        // and no layout can stretch the drawing.
        setFixedSize(169, 129);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TColorBox::DisplayColor(clBackground));
        painter.setPen(palette().color(QPalette::WindowText));
        // A one pixel outline of a QRect is drawn one pixel beyond its width and height. Without
        // the -1 the right and bottom edges would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect inner = area_();
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRect(inner);
        painter.setPen(Qt::red);
        const QString text = QStringLiteral("Display area");
        const QSize size = painter.fontMetrics().size(0, text);
        // drawText takes the baseline, not the top, hence the ascent. With a text 15 high and an
        // ascent of 12 the top lies at (129 - 15) / 2 = 57 and the baseline at 69.
        painter.drawText((width() - size.width()) / 2, (height() - size.height()) / 2 + painter.fontMetrics().ascent(),
                         text);
    }

private:
    std::function<QRect()> area_;
};

const char* const LoadingFilter = "All supported formats|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif";

} // namespace

// ---- Page 1 -----------------------------------------------------------------------

void TWizardPages::BuildWindowSizePage(QWidget* body)
{
    // Builds the controls for both modes at once; ApplyModeControls later shows either Rb6 and Rb7
    // or Panel7. Grid row 0 holds the mode buttons, row 1 the video sizes and rows 2 to 5 the
    // number boxes with the drawing beside them.
    auto* grid = new QGridLayout(body);
    Rb6 = MakeNamed<QRadioButton>(body, QStringLiteral("Rb6"));
    Rb6->setText(QStringLiteral("Full screen"));
    Rb7 = MakeNamed<QRadioButton>(body, QStringLiteral("Rb7"));
    Rb7->setText(QStringLiteral("Window mode"));
    grid->addWidget(Rb6, 0, 0);
    grid->addWidget(Rb7, 0, 1);

    // The video sizes lie over the two mode buttons in video mode.
    Panel7 = MakeNamed<QFrame>(body, QStringLiteral("Panel7"));
    auto* presets = new QGridLayout(Panel7);
    Panel12 = MakeNamed<QLabel>(Panel7, QStringLiteral("Panel12"));
    Panel12->setText(QStringLiteral("Tip: Set the video size as needed."));
    presets->addWidget(Panel12, 0, 0, 1, 2);
    static const char* const captions[] = {"DVD 规格的视频", "SVCD （超级VCD）规格的视频", "VCD 规格的视频",
                                           "VCD 规格的视频（优化边缘）", "3GP 手机视频（优化边缘）", "自定义视频尺寸:"};
    for (int i = 0; i < 6; ++i) {
        // The index gives both the component name and the place: i = 0 makes RadioButton14 in row
        // 1, column 0, and i = 5 makes RadioButton19 in row 3, column 1, right above ComboBox10. A
        // new entry before the last would shift the names that follow it.
        auto* button = MakeNamed<QRadioButton>(Panel7, QStringLiteral("RadioButton%1").arg(14 + i));
        button->setText(QString::fromUtf8(captions[i]));
        VideoSizeButtons[static_cast<size_t>(i)] = button;
        presets->addWidget(button, 1 + i / 2, i % 2);
    }
    ComboBox10 = MakeNamed<QComboBox>(Panel7, QStringLiteral("ComboBox10"));
    presets->addWidget(ComboBox10, 4, 1);
    grid->addWidget(Panel7, 1, 0, 1, 2);

    // Adds one labelled number box in the given row and returns it, so that the caller can keep it
    // in its member. The component name must be that of the settings field, since changes are
    // reported by name.
    const auto spin = [body, grid](const char* name, const char* caption, int row) {
        auto* label = new QLabel(QString::fromUtf8(caption), body);
        auto* box = MakeNamed<QSpinBox>(body, QString::fromLatin1(name));
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    SpinEdit1 = spin("SpinEdit1", "Window size: Width:", 2);
    SpinEdit2 = spin("SpinEdit2", "Height:", 3);
    SpinEdit24 = spin("SpinEdit24", "Embellishments, caption, descriptions and window margins:", 4);
    SpinEdit3 = spin("SpinEdit3", "Display area accounted for the proportion of window:", 5);
    Ck6 = MakeNamed<QCheckBox>(body, QStringLiteral("Ck6"));
    // Hidden, yet still a child of the page body, which the constructor hands to Binder.BindAll.
    Ck6->hide();
    // The lambda reads PaintBox1 through DisplayArea, which works because it runs only when the
    // box is painted, after this assignment.
    PaintBox1 = new TDisplayAreaBox(body, [this] { return DisplayArea(); });
    grid->addWidget(PaintBox1, 2, 2, 4, 1);
    grid->setRowStretch(6, 1);
}

QRect TWizardPages::DisplayArea() const
{
    const TWizardSettings* s = Binder.Settings();
    // Without settings the share counts as 100, so the box can be painted before a model is bound.
    return DisplayAreaRect(PaintBox1->width(), PaintBox1->height(), s ? s->SpinEdit3 : 100);
}

void TWizardPages::SpinEdit3Change()
{
    // The model already copied the share into the video page's box.
    PaintBox1->update();
}

void TWizardPages::ApplyModeControls()
{
    // The mode belongs to the form and can differ from one visit to the next, so Refresh and the
    // entry of page 1 both call this.
    const bool video = Form->Mode() == TWizardMode::Video;
    Panel7->setVisible(video);
    Rb6->setVisible(!video);
    Rb7->setVisible(!video);
}

// ---- Page 2 -----------------------------------------------------------------------

void TWizardPages::BuildLoadingPage(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    Ck7 = MakeNamed<QCheckBox>(body, QStringLiteral("Ck7"));
    Ck7->setText(QStringLiteral("Show loading animation"));
    column->addWidget(Ck7);
    auto* row = new QHBoxLayout;
    Label29 = MakeNamed<QLabel>(body, QStringLiteral("Label29"));
    Label29->setText(QStringLiteral("background color:"));
    CorBox2 = MakeNamed<TColorBox>(body, QStringLiteral("CorBox2"));
    Label30 = MakeNamed<QLabel>(body, QStringLiteral("Label30"));
    Label30->setText(QStringLiteral("Animation file:"));
    Edit2 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit2"));
    Edit2->hide();
    ComboBox21 = MakeNamed<QComboBox>(body, QStringLiteral("ComboBox21"));
    // The path itself lives in the hidden Edit2, while the user sees ComboBox21 with the earlier
    // files. A file picked there runs CorBox2Change, which loads it into the preview.
    TieFileHistory(Edit2, ComboBox21, [this] { CorBox2Change(); });
    BitBtn6 = MakeButton(body, QStringLiteral("BitBtn6"), QStringLiteral("&Browse..."));
    connect(BitBtn6, &QPushButton::clicked, this, &TWizardPages::BitBtn6Click);
    for (QWidget* w : std::initializer_list<QWidget*>{Label29, CorBox2, Label30, ComboBox21, BitBtn6})
        row->addWidget(w);
    // Index 3 is ComboBox21 in the order of the list above, so the path takes the spare width.
    // Inserting a widget before it means changing this number.
    row->setStretch(3, 1);
    column->addLayout(row);
    Label31 = MakeNamed<QLabel>(body, QStringLiteral("Label31"));
    Label31->setText(QStringLiteral("Preview:"));
    column->addWidget(Label31);
    ScrollBox2 = MakeNamed<QFrame>(body, QStringLiteral("ScrollBox2"));
    ScrollBox2->setFixedSize(641, 225);
    column->addWidget(ScrollBox2);
    column->addStretch(1);
}

// byUser is true when a changed setting brings the call and false from Refresh, which wants the
// controls enabled or disabled without the question.
void TWizardPages::Ck7Click(bool byUser)
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    if (byUser && !s->Ck7) {
        const MsgResult answer = ShowMessage(
            Form,
            QStringLiteral("If you do not show loading animation when you open the album, when you need a longer "
                           "load time, the album will have a longer period of time minimizing the run (due to being "
                           "loaded data), and click no response.\n\nAre you sure do not display the loading "
                           "animation?"),
            MsgIcon::Question, MsgButtons::YesNo);
        if (answer == MsgResult::No) {
            // The binder has already stored the unticked box, so a No has to set the field back
            // and then show it. The loop below reads the field again and leaves the controls
            // enabled.
            s->SetChecked(&TWizardSettings::Ck7, true);
            Binder.Refresh();
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Label29, CorBox2, Label30, Edit2, ComboBox21, BitBtn6, Label31})
        w->setEnabled(s->Ck7);
}

void TWizardPages::EnterLoadingPage(bool retry)
{
    // The order matters: CorBox2Change does nothing until the preview runs, and the timer starts
    // last, when colour and picture are in place.
    if (!StartPreview(ScrollBox2, retry))
        return;
    CorBox2Change();
    Preview.StartTimer();
}

void TWizardPages::CorBox2Change()
{
    TWizardSettings* s = Binder.Settings();
    TqzSlideClass* engine = Preview.PreviewSlide.get();
    // Without a running preview there is nothing to update, and nothing is lost: EnterLoadingPage
    // calls this again once the preview has started.
    if (!s || !engine || !Preview.Running())
        return;
    const TColor color = s->CorBox2;
    // The engine wants each channel from 0 to 1: a red of 51 becomes 0.2, and 255 becomes 1.
    engine->ClearColor = {ColorRed(color) / 255.0f, ColorGreen(color) / 255.0f, ColorBlue(color) / 255.0f};
    // With no file, or one that is gone, only the clear colour changes and the engine keeps the
    // background it has.
    if (QFileInfo(s->Edit2).isFile()) {
        Preview.LoadBkimage(s->Edit2, color);
        engine->BackType = 3;
        engine->SetupBackground();
    }
}

void TWizardPages::BitBtn6Click()
{
    TWizardSettings* s = Binder.Settings();
    // An empty std::function throws when called, so a missing dialog counts as nothing chosen.
    if (!s || !ChooseFile)
        return;
    const QString file =
        ChooseFile(QString::fromLatin1(LoadingFilter), DialogStart(s->Edit2, QStringLiteral("Loading animation/")));
    // A cancelled dialog or a refused file leaves the settings, the preview and the history as
    // they were.
    if (file.isEmpty() || !AcceptChosenMedia(Form, file))
        return;
    // The model takes the file first, then the controls show it and the preview loads it from the
    // model. The history entry is made last, from what ComboBox21 holds by then.
    s->ChooseLoadingAnimation(file, ProgramFolder);
    Binder.Refresh();
    CorBox2Change();
    AddFileEditHistory(ComboBox21);
}
