/*
 * Converts a karaoke lyrics file (.qzklok or .ksc) into an LRC file that keeps one start time per
 * line. A path enters Edit1 by browsing or typing, and both ways go through TakeSource, which has
 * ReadSource judge the file first. The convert button has the file read again before it asks for a
 * target name, then ConvertTo reads it once more, builds the text with LrcLines and writes it. No
 * parsed lyrics are kept between these calls, so the path in Edit1 and the state of Ck1 at that
 * moment decide the result.
 */
#include "media/TForm73.h"

#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/TextFiles.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "media/LyricLookup.h"
#include "platform/OutputName.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

TForm73::TForm73(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form73"));
    setWindowTitle(QStringLiteral("卡拉OK歌词转同步歌词"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("卡拉OK歌词文件:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("浏览(&B)..."));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("转换为LRC文件"));
    QFont bold = BitBtn2->font();
    bold.setBold(true);
    BitBtn2->setFont(bold);
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("关闭退出"));
    Ck1 = MakeNamed<QCheckBox>(this, QStringLiteral("Ck1"));
    Ck1->setText(QStringLiteral("每行歌词唱完时自动消失"));
    // Passed to LrcLines as blankLines: while it is checked, a blank entry is written at a line's
    // end time where there is a gap.
    Ck1->setChecked(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(BitBtn1, 1, 1);
    grid->addWidget(Ck1, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(480, 150);
    FitDialogToContent(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm73::BitBtn1Click);
    // A file typed into the box is refused as a browsed one is.
    TakeTypedFile(Edit1, [this](const QString& file) { return TakeSource(file); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm73::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm73::BitBtn1Click()
{
    const QString file = ChooseFile(this, QStringLiteral("卡拉OK歌词文件 (*.qzklok;*.ksc)|*.qzklok;*.ksc"),
                                    Edit1->text(), false, QString());
    // An empty name means nothing was chosen, and the box keeps its path.
    if (!file.isEmpty())
        TakeSource(file);
}

bool TForm73::TakeSource(const QString& file)
{
    // A file that holds no karaoke lyrics is refused here, and the one chosen
    // before stays.
    TqzKLOKRcd rcd;
    // Only the verdict of ReadSource matters here; the lyrics read into rcd are dropped on return.
    return TakeChosenSource(this, Edit1, file, ReadSource(file, rcd));
}

QStringList TForm73::LrcLines(const TqzKLOKRcd& rcd, bool blankLines)
{
    // The offset goes into its own tag and is not added to the line times below.
    QStringList lines{QStringLiteral("[ti:") + rcd.Title + QLatin1Char(']'),
                      QStringLiteral("[ar:") + rcd.Artist + QLatin1Char(']'),
                      QStringLiteral("[al:") + rcd.Album + QLatin1Char(']'),
                      QStringLiteral("[offset:%1]").arg(rcd.Offset)};
    // The smaller of the stated count and the lines really held, so that no index runs past the
    // end of Lines.
    const int count = std::min<int>(rcd.LineCount, static_cast<int>(rcd.Lines.size()));
    for (int i = 0; i < count; ++i) {
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(i)];
        // Times as every LRC writer of the program writes them.
        auto time = [](std::int32_t ms) { return LrcTimeToStr(static_cast<std::uint32_t>(std::max(ms, 0))); };
        // A negative time is raised to 0 first, since the cast to unsigned would turn it into a
        // huge one.
        lines.append(QLatin1Char('[') + time(line.BeginTime) + QLatin1Char(']') + line.Text);
        // The display is blanked between a line and the next: a blank at the
        // moment the next line begins, or after it, would share its time or
        // blank it while it is sung.
        const bool gapAfter = i + 1 == count || line.EndTime < rcd.Lines[static_cast<size_t>(i) + 1].BeginTime;
        // With a line ending at 4800 ms and the next beginning at 5000, a blank is written at
        // 4800; if it ends at 5000 or later, none is. The last line always counts as having a gap,
        // and that test comes first so the line after it is never looked up.
        if (blankLines && gapAfter)
            lines.append(QLatin1Char('[') + time(line.EndTime) + QStringLiteral("] "));
    }
    return lines;
}

TSourceRefusal TForm73::ReadSource(const QString& source, TqzKLOKRcd& rcd) const
{
    // Clears what an earlier read left in the caller's record, so old lines can't pass the
    // LineCount test below.
    rcd = TqzKLOKRcd{};
    // A file that is no lyrics the program reads is refused with the reason.
    const QString problem = LyricFileProblem(source);
    if (!problem.isEmpty())
        return {QStringLiteral("指定的文件内没有找到任何合法的卡拉OK歌词内容！"), source, problem};
    // Lower-cased so that "SONG.KSC" is matched too; for any other extension no loader runs.
    const QString ext = QFileInfo(source).suffix().toLower();
    if (ext == QLatin1String("qzklok"))
        LoadKLOKFile(rcd, source);
    else if (ext == QLatin1String("ksc"))
        LoadKscFile(rcd, source);
    // The loaders' outcome is judged by the lines they delivered, and an empty refusal means the
    // file is accepted.
    if (rcd.LineCount > 0)
        return {};
    return {QStringLiteral("指定的文件内没有找到任何合法的卡拉OK歌词内容！"), source, QString()};
}

// Returns false when the source is refused or the write fails, and true only after the file is
// written and the user told.
bool TForm73::ConvertTo(const QString& target)
{
    TqzKLOKRcd rcd;
    if (RefuseSource(this, ReadSource(Edit1->text(), rcd)))
        return false;
    TqzStringList lines;
    lines.append(LrcLines(rcd, Ck1->isChecked()));
    if (!lines.SaveToFile(target)) {
        ShowWriteFailure(this, TWriter::KaraokeToLrc, lines.ErrorText);
        return false;
    }
    ShowMessage(this, QStringLiteral("卡拉OK歌词文件已成功转换为同步歌词文件。"), MsgIcon::Information);
    return true;
}

void TForm73::BitBtn2Click()
{
    // Only checks that the path names an existing file; its content is judged by ReadSource below.
    if (Edit1->text().isEmpty() || !QFileInfo(Edit1->text()).isFile()) {
        ShowMessage(this, QStringLiteral("请首先设置正确的卡拉OK歌词文件位置！"), MsgIcon::Error);
        BitBtn1->setFocus();
        return;
    }
    // The karaoke file is read before the LRC file's name is asked for.
    TqzKLOKRcd rcd;
    // The name offered is the source's with its extension changed, so "song.ksc" suggests
    // "song.lrc". The record filled here serves the check alone, as ConvertTo reads into its own.
    const QString target = ChooseOutputAfterSource(
        this, [&] { return ReadSource(Edit1->text(), rcd); },
        [this] {
            return TakeOutputName(this, TWriter::KaraokeToLrc,
                                  ChooseFile(this, QStringLiteral("同步歌词文件 (*.lrc)|*.lrc"),
                                             ChangeFileExt(Edit1->text(), QStringLiteral(".lrc")), true,
                                             QStringLiteral(".lrc")),
                                  QStringLiteral(".lrc"));
        });
    // Without a target name nothing is converted.
    if (!target.isEmpty())
        ConvertTo(target);
}
