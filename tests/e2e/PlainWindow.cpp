// A plain Qt window of segdraw's layout that draws the segments of body.txt with QPainter, and
// nothing more: what a Qt program takes at the least to do what segdraw does. The end-to-end
// tests hold segdraw to it under a limit on the address space. Qt alone, none of segdraw's code.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <fstream>

namespace {

// Its lines are kept on an image at the screen's resolution, so that they survive a repaint.
class DrawingArea final : public QWidget {
public:
    using QWidget::QWidget;

    void DrawFile(const char* path)
    {
        Fit();
        std::ifstream file(path);
        int count = 0;
        file >> count;
        QPainter painter(&image);
        painter.setPen(Qt::red);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        for (int i = 0; i < count && file >> x1 >> y1 >> x2 >> y2; ++i)
            painter.drawLine(x1, y1, x2, y2);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Fit();
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::WindowText));
        painter.drawImage(0, 0, image);
    }

private:
    void Fit()
    {
        const qreal ratio = devicePixelRatioF();
        const QSize deviceSize = (QSizeF(size()) * ratio).toSize();
        if (image.size() == deviceSize) return;
        image = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
    }

    QImage image;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Form1");
    window.resize(784, 438);
    auto* area = new DrawingArea(&window);
    area->setGeometry(16, 8, 656, 416);
    auto* draw = new QPushButton("nacitaj a kresli", &window);
    draw->setGeometry(696, 64, 75, 32);
    auto* quit = new QPushButton("ukonci", &window);
    quit->setGeometry(696, 256, 75, 23);
    QObject::connect(draw, &QPushButton::clicked, area, [area] { area->DrawFile("body.txt"); });
    QObject::connect(quit, &QPushButton::clicked, &window, &QWidget::close);
    window.show();
    return application.exec();
}
