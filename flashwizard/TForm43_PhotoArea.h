#pragma once
// The movie-size page's sketch of the photo area: the window in the desktop
// colour and, centred in it, the area the photos take (a percentage of each
// side) in the active-caption colour, labelled "相片显示区域".
#include <QImage>
#include <QWidget>

// Draws the sketch over the whole image.
void DrawPhotoAreaSketch(QImage& image, int percent);

class TPhotoAreaBox : public QWidget {
    Q_OBJECT
public:
    explicit TPhotoAreaBox(QWidget* parent = nullptr);
    // Percent of each side, 10 to 100; repaints.
    void SetPercent(int percent);
    int Percent() const { return percent_; }
    // The movie's width and height: the sketch has the movie's shape, at
    // most SketchRoom large, whatever room its page has.
    void SetMovieSize(int width, int height);
    static constexpr QSize SketchRoom{240, 180};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int percent_ = 100;
};
