/*
 * Lays fixed-width text panels side by side from the left edge and paints each as a frame with its
 * text shortened to fit. Panels are known by the index AddPanel returns; an index out of range
 * reads as empty text and writes nothing.
 */
#include "album/kdStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>

TkdStatusBar::TkdStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kdStb"));
    setAutoFillBackground(true);
}

int TkdStatusBar::AddPanel(int width)
{
    Panels.push_back({QString(), width});
    update();
    return static_cast<int>(Panels.size()) - 1;
}

QString TkdStatusBar::PanelText(int index) const
{
    return index >= 0 && index < Panels.size() ? Panels[index].Text : QString();
}

void TkdStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= Panels.size() || Panels[index].Text == text)
        return;
    Panels[index].Text = text;
    update(PanelRect(index));
}

QRect TkdStatusBar::PanelRect(int index) const
{
    // Adds up the widths before the panel: with 200, 280 and 80, panel 2 starts at 480.
    int left = 0;
    for (int i = 0; i < index && i < Panels.size(); ++i)
        left += Panels[i].Width;
    const int width = index >= 0 && index < Panels.size() ? Panels[index].Width : 0;
    return QRect(left, 0, width, height());
}

QSize TkdStatusBar::sizeHint() const
{
    return QSize(400, QFontMetrics(font()).height() + 8);
}

void TkdStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Mid);
    for (int i = 0; i < Panels.size(); ++i) {
        const QRect r = PanelRect(i).adjusted(0, 2, -2, -2);
        p.setPen(dark);
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle, hence the
        // -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(Panels[i].Text, Qt::ElideRight, r.width() - 8));
    }
}
