// Paints the demo picture that the run script opens when it is given no
// picture: a landscape of simple shapes, so a newcomer sees a picture at once.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// Paints sky, sun, hills and title in that order, since later shapes cover earlier ones, then
// saves a JPEG to the path given as first argument; exits with 2 without a path, 1 if saving
// fails.
int main(int argc, char *argv[])
{
    // Must exist before any text is drawn, and takes Qt's own options out of argc before the check
    // below.
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor(18, 40, 92));
    sky.setColorAt(0.7, QColor(235, 128, 70));
    sky.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(image.rect(), sky);

    QRadialGradient sun(1100, 520, 140);
    sun.setColorAt(0, QColor(255, 246, 200));
    // Zero alpha at the rim lets the disc fade into the sky.
    sun.setColorAt(1, QColor(255, 190, 90, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(1100, 520), 140, 140);

    const QColor hills[] = {QColor(70, 52, 90), QColor(44, 36, 70), QColor(24, 22, 44)};
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge(QPointF(0, 1000));
        const int base = 620 + layer * 110;
        for (int x = 0; x <= 1600; x += 40) {
            // Stays within 85 of base: layer 0 at x = 0 gives 620 - 0 - 25 = 595. Adding layer
            // shifts the wave so the ridges differ.
            const double y
                    = base - 60 * qSin(x / (180.0 + 70 * layer) + layer) - 25 * qCos(x / 53.0);
            ridge.lineTo(x, y);
        }
        ridge.lineTo(1600, 1000);
        ridge.closeSubpath();
        painter.setBrush(hills[layer]);
        painter.drawPath(ridge);
    }

    QFont font(QStringLiteral("Sans"), 64, QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(0, 80, 1600, 120), Qt::AlignCenter, QStringLiteral("Varnel"));
    // Finishes painting before the image is read for saving.
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "jpeg", 90) ? 0 : 1;
}
