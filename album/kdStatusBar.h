#pragma once
// A status bar of fixed-width text panels that can also hold other controls
// (the main window puts its progress bar inside it).
#include <QString>
#include <QVector>
#include <QWidget>

class TkdStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TkdStatusBar(QWidget* parent = nullptr);

    struct Panel {
        QString Text;
        int Width = 50;
    };

    // Adds a panel at the right of the others; returns its index.
    int AddPanel(int width);
    int PanelCount() const { return static_cast<int>(Panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QRect PanelRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<Panel> Panels;
};
