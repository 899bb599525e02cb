#include "platform/FormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

int SetColumns(QAbstractItemView* list, const QStringList& headers, const QList<int>& widths)
{
    QHeaderView* header = nullptr;
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
        tree->setHeaderLabels(headers);
        header = tree->header();
    } else if (auto* table = qobject_cast<QTableWidget*>(list)) {
        if (table->columnCount() < headers.size())
            table->setColumnCount(static_cast<int>(headers.size()));
        table->setHorizontalHeaderLabels(headers);
        header = table->horizontalHeader();
    }
    if (!header)
        return 0;
    int total = 0;
    for (int column = 0; column < headers.size(); ++column) {
        const int asked = column < widths.size() ? widths[column] : header->sectionSize(column);
        header->resizeSection(column, std::max(asked, header->sectionSizeHint(column)));
        total += header->sectionSize(column);
    }
    return total;
}

QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QString CaptionText(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text.append(caption[i]);
    }
    return text;
}

int CaptionWidth(const QString& caption)
{
    // Title bars draw their caption in the window manager's own (often bold)
    // font, beside the window icon and up to three buttons.
    constexpr int TitleBarAllowance = 140;
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + TitleBarAllowance;
}

void FitDialogToContent(QWidget* dialog)
{
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const int width = qMax(dialog->minimumSizeHint().width(), CaptionWidth(dialog->windowTitle()));
    if (dialog->minimumWidth() < width && dialog->maximumWidth() >= width)
        dialog->setMinimumWidth(width);
    dialog->adjustSize();
}

bool ForwardMouseEvent(QEvent* event, const MouseHandler& down, const MouseHandler& move, const MouseHandler& up)
{
    const MouseHandler* handler = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress: handler = &down; break;
    case QEvent::MouseMove: handler = &move; break;
    case QEvent::MouseButtonRelease: handler = &up; break;
    default: return false;
    }
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    (*handler)(p.x(), p.y());
    return true;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* box = MakeNamed<QCheckBox>(parent, name);
    box->setText(caption);
    box->setChecked(checked);
    return box;
}

QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high, int value)
{
    auto* spin = MakeNamed<QSpinBox>(parent, name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* box = MakeNamed<QComboBox>(parent, name);
    box->addItems(items);
    return box;
}

void SetComboIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QLineEdit* MakeDecimalEdit(QWidget* parent, const QString& name, const QString& text, bool negative)
{
    auto* edit = MakeNamed<QLineEdit>(parent, name);
    const QString keys = negative ? QStringLiteral("[-0-9.]*") : QStringLiteral("[0-9.]*");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(keys), edit));
    edit->setText(text);
    return edit;
}

namespace {

class TypedCharacterFilter : public QObject {
public:
    TypedCharacterFilter(QWidget* edit, std::function<bool(QChar)> accepted)
        : QObject(edit), accepted_(std::move(accepted))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Ctrl with a letter is a command (select all, copy, paste), whatever
        // text the key carries; editing keys carry none or a control code.
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier))
            return false;
        const QString text = key->text();
        return std::any_of(text.begin(), text.end(), [this](QChar c) { return c.isPrint() && !accepted_(c); });
    }

private:
    std::function<bool(QChar)> accepted_;
};

} // namespace

void AcceptTypedCharacters(QWidget* edit, std::function<bool(QChar)> accepted)
{
    // An editable combo box takes the keys itself and hands them on to its
    // line edit directly, past the line edit's filters.
    if (auto* box = qobject_cast<QComboBox*>(edit); box && box->lineEdit())
        new TypedCharacterFilter(box->lineEdit(), accepted);
    new TypedCharacterFilter(edit, std::move(accepted));
}

bool DecimalNumberCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

void KeepOneLineHeight(QLabel* label)
{
    const QString text = label->text();
    int height = 0;
    for (const QString& sample : {QStringLiteral("Ready"), QStringLiteral("就绪")}) {
        label->setText(sample);
        height = std::max(height, label->sizeHint().height());
    }
    label->setText(text);
    label->setMinimumHeight(height);
}

namespace {

// Follows one path box: what it held before the user began to type, and
// whether the user has typed since the last file was taken. Enter in the box
// is the box's own: it takes the path as leaving the box does, and goes no
// further, so no button of the form is pressed by it.
class TypedFileTaker : public QObject {
public:
    TypedFileTaker(QLineEdit* edit, QWidget* box, std::function<bool(const QString&)> take)
        : QObject(edit), Edit(edit), Take(std::move(take)), Current(edit->text())
    {
        edit->installEventFilter(this);
        if (box != edit)
            box->installEventFilter(this);
        // The text before the first typed change is the one to give back. A
        // typed change comes as textEdited and textChanged, the toolkit
        // deciding their order: Current may already be the new text.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            Previous = Current;
            Current = text;
        });
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!Typing)
                Before = Current == text ? Previous : Current;
            Typing = true;
        });
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (Typing)
                Run(Edit->text());
        });
    }

    // The user typed and left the box, or picked text from its list (which
    // the box shows by then: the text it showed before is the previous one).
    // Any path that is there goes to the box's take, which refuses what is
    // no file of its kind (a folder too) as its Browse does; a name that
    // names nothing is left as typed, for the step that uses the box to name.
    void Run(const QString& text)
    {
        const QString before = Typing ? Before : Current == text ? Previous : Current;
        Typing = false;
        if (!Take || !QFileInfo::exists(text) || Take(text) || Edit->text() != text)
            return;
        Edit->setText(before);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The box handles the key itself (the typed path is taken), and the
        // key is spent there.
        watched->event(event);
        event->accept();
        return true;
    }

private:
    QLineEdit* Edit;
    std::function<bool(const QString&)> Take;
    QString Current, Previous, Before;
    bool Typing = false;
};

} // namespace

void TakeTypedFile(QWidget* box, std::function<bool(const QString&)> take)
{
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        if (!combo->lineEdit())
            return;
        // Enter in the box is the typed path's; the list holds the history only.
        combo->setInsertPolicy(QComboBox::NoInsert);
        auto* taker = new TypedFileTaker(combo->lineEdit(), combo, std::move(take));
        QObject::connect(combo, &QComboBox::textActivated, taker,
                         [taker](const QString& text) { taker->Run(text); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        new TypedFileTaker(edit, edit, std::move(take));
    }
}

QHBoxLayout* MakeRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

QListWidget* MakeIconList(QWidget* parent, const QString& name, const QSize& grid)
{
    auto* list = MakeNamed<QListWidget>(parent, name);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setGridSize(grid);
    list->setWordWrap(true);
    return list;
}
