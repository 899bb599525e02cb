/*
 * Edits stereo depth for five groups, each as a direction and a percentage. DepthGroupsOf and
 * DepthValuesOf convert between the caller's TDepthValues and this per-group form, so the dialog
 * itself handles only directions and percentages. RunDepthDialog loads the values, runs the dialog
 * and writes them back only on OK.
 */
#include "dialogs/TForm90.h"

#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TForm90::TForm90(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form90"));
    setWindowTitle(QStringLiteral("3D effect settings"));
    static const char* const captions[DepthGroupCount] = {"Background Settings", "普通场景照片设置",
                                                          "Embellishment settings", "3D场景设置", "Lyrics Settings"};
    auto* column = new QVBoxLayout(this);
    for (int g = 0; g < DepthGroupCount; ++g) {
        // Control numbers start at 1 while g starts at 0: g = 2 makes GroupBox3, RadioButton5,
        // RadioButton6 and SpinEdit3. The arrays use the control numbers too, except GroupBox,
        // which is indexed by g itself.
        auto* box = MakeNamed<QGroupBox>(this, QStringLiteral("GroupBox%1").arg(g + 1));
        // Some captions are Chinese, so they must be read as UTF-8; Latin-1 would garble them.
        box->setTitle(QString::fromUtf8(captions[g]));
        auto* label = new QLabel(QStringLiteral("深度，调整为默认设置的百分之:"), box);
        // With the group box as parent, each pair is exclusive by itself; under one common parent,
        // checking a button would clear those of the other groups.
        auto* into = MakeNamed<QRadioButton>(box, QStringLiteral("RadioButton%1").arg(2 * g + 1));
        into->setText(QStringLiteral("深入屏幕"));
        auto* out = MakeNamed<QRadioButton>(box, QStringLiteral("RadioButton%1").arg(2 * g + 2));
        out->setText(QStringLiteral("跳出屏幕"));
        QSpinBox* spin = MakeSpin(box, QStringLiteral("SpinEdit%1").arg(g + 1), 0, 10000, 100);
        auto* row = new QHBoxLayout(box);
        row->addWidget(into);
        row->addWidget(out);
        row->addWidget(label);
        row->addWidget(spin);
        column->addWidget(box);
        GroupBox[static_cast<size_t>(g)] = box;
        RadioButton[static_cast<size_t>(2 * g + 1)] = into;
        RadioButton[static_cast<size_t>(2 * g + 2)] = out;
        SpinEdit[static_cast<size_t>(g + 1)] = spin;
    }
    Label6 = MakeNamed<QLabel>(this, QStringLiteral("Label6"));
    Label6->setText(QStringLiteral("<a href=\"#\">恢复默认值</a>"));
    Label6->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label6, &QLabel::linkActivated, this, &TForm90::Label6Click);
    column->addWidget(Label6);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // Gives each pair a checked button from the start, even if SetValues is not called.
    ShowGroups(DefaultDepthGroups());
    resize(666, 368);
}

void TForm90::ShowGroups(const std::array<TDepthGroup, DepthGroupCount>& groups)
{
    for (int g = 0; g < DepthGroupCount; ++g) {
        const TDepthGroup& group = groups[static_cast<size_t>(g)];
        // Group 1 checks button 3 for into the screen and button 4 for out of it; the partner
        // clears itself.
        RadioButton[static_cast<size_t>(group.Into ? 2 * g + 1 : 2 * g + 2)]->setChecked(true);
        SpinEdit[static_cast<size_t>(g + 1)]->setValue(group.Percent);
    }
}

void TForm90::SetValues(const TDepthValues& values, bool videoMode)
{
    // The lyrics group is only hidden: it is still filled here and still read by Values.
    GroupBox[DepthLyrics]->setVisible(!videoMode);
    ShowGroups(DepthGroupsOf(values));
}

// Only the "into" button is read, since unchecked means that its partner is checked.
TDepthValues TForm90::Values() const
{
    std::array<TDepthGroup, DepthGroupCount> groups;
    for (int g = 0; g < DepthGroupCount; ++g)
        groups[static_cast<size_t>(g)] = TDepthGroup{SpinEdit[static_cast<size_t>(g + 1)]->value(),
                                                     RadioButton[static_cast<size_t>(2 * g + 1)]->isChecked()};
    return DepthValuesOf(groups);
}

// Changes the controls alone, so a Cancel afterwards still leaves the caller's depths as they
// were.
void TForm90::Label6Click()
{
    ShowGroups(DefaultDepthGroups());
}

bool RunDepthDialog(QWidget* owner, TDepthValues& values, bool videoMode)
{
    TForm90 dialog(owner);
    dialog.SetValues(values, videoMode);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}
