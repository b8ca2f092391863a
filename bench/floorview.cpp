// The floor of the first-pixel figures: the least a Qt program does to show
// a picture in a window of the viewer's size, on the same platform settings
// as the viewer (the X11 platform without OpenGL). It reads the picture
// named by its argument whole with QImageReader and draws it, fitted, into a
// plain widget of 1200 x 900 at the top left of the screen; it runs until
// it is ended. bench_open starts it under its watch.

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

namespace {

class FloorView : public QWidget
{
public:
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (picture.isNull())
            return;
        QSize shown = picture.size().scaled(size(), Qt::KeepAspectRatio);
        if (shown.width() > picture.width())
            shown = picture.size();
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    FloorView view;
    view.setGeometry(0, 0, 1200, 900);
    view.picture = QImageReader(QString::fromLocal8Bit(argv[1])).read();
    view.show();
    return application.exec();
}
