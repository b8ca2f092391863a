#include "testmain.h"

#include "imageview/rotationdial.h"

// The dial behind the Rotate tool: angles swept about the drag origin, signed
// by which way the pointer went round that same origin.
class TestRotationDial : public QObject
{
    Q_OBJECT

private slots:
    void valueAt_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("value");
        // About the origin (100, 100): 0 is straight below, clockwise on screen.
        QTest::newRow("right of centre") << QPointF(200, 100) << 2699;
        QTest::newRow("below centre") << QPointF(100, 200) << 3599;
        QTest::newRow("left of centre") << QPointF(0, 100) << 900;
        QTest::newRow("above centre") << QPointF(100, 0) << 1800;
        QTest::newRow("the centre itself") << QPointF(100, 100) << 2699;
        QTest::newRow("just left of below") << QPointF(99, 200) << 6;
    }
    void valueAt()
    {
        QFETCH(QPointF, point);
        RotationDial dial;
        dial.begin(QPointF(100, 100), point);
        QTEST(dial.valueAt(point), "value");
    }

    void wrap_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("inside") << 1234 << 1234;
        QTest::newRow("maximum") << 3599 << 3599;
        QTest::newRow("one past maximum") << 3600 << 1;
        QTest::newRow("far past maximum") << 7300 << 102;
        QTest::newRow("below minimum") << -1 << 3598;
        QTest::newRow("far below minimum") << -3600 << 3598;
    }
    void wrap()
    {
        QFETCH(int, in);
        RotationDial dial;
        QTEST(dial.wrap(in), "out");
    }

    void quarterTurnClockwise()
    {
        RotationDial dial;
        const QPointF centre(300, 200);
        dial.begin(centre, centre + QPointF(100, 0));
        const double degrees = dial.step(centre + QPointF(0, 100));
        QVERIFY2(qAbs(degrees - 90.00003) < 1e-4, qPrintable(QString::number(degrees, 'f', 6)));
    }

    void quarterTurnBack()
    {
        RotationDial dial;
        const QPointF centre(300, 200);
        dial.begin(centre, centre + QPointF(0, 100));
        const double degrees = dial.step(centre + QPointF(100, 0));
        QVERIFY2(qAbs(degrees + 90.00003) < 1e-4, qPrintable(QString::number(degrees, 'f', 6)));
    }

    // An origin far from the middle of the view (a zoomed, scrolled picture):
    // the way is told about the origin, not about the view's middle.
    void wayIsToldAboutTheOrigin_data()
    {
        QTest::addColumn<QPointF>("from"); // relative to the origin
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("degrees");
        QTest::newRow("clockwise") << QPointF(100, 0) << QPointF(0, 100) << 90.00003;
        QTest::newRow("anticlockwise") << QPointF(0, 100) << QPointF(100, 0) << -90.00003;
        QTest::newRow("clockwise above") << QPointF(-100, 0) << QPointF(0, -100) << 90.00003;
    }
    void wayIsToldAboutTheOrigin()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, degrees);
        RotationDial dial;
        const QPointF origin(150, 60); // in a view whose middle is (350, 300)
        dial.begin(origin, origin + from);
        const double swept = dial.step(origin + to);
        QVERIFY2(qAbs(swept - degrees) < 1e-4, qPrintable(QString::number(swept, 'f', 6)));
    }

    void passingThroughZeroKeepsTheWay()
    {
        // Clockwise past the bottom: the value jumps from about 3590 to about 10.
        RotationDial dial;
        const QPointF centre(100, 100);
        dial.begin(centre, QPointF(110, 200));
        const double degrees = dial.step(QPointF(90, 200));
        QVERIFY2(degrees > 0, qPrintable(QString::number(degrees)));
        QCOMPARE(dial.turnDirection(), 1);
        const double back = dial.step(QPointF(110, 200));
        QVERIFY2(back < 0, qPrintable(QString::number(back)));
    }

    void standingStillKeepsDirection()
    {
        RotationDial dial;
        const QPointF centre(100, 100);
        dial.begin(centre, QPointF(200, 100));
        dial.step(QPointF(100, 0)); // anticlockwise on screen
        QCOMPARE(dial.turnDirection(), -1);
        dial.step(QPointF(100, 0));
        QCOMPARE(dial.turnDirection(), -1);
    }

    void distance()
    {
        QCOMPARE(RotationDial::distance(QPointF(0, 0), QPointF(3, 4)), 5.0);
        QCOMPARE(RotationDial::distance(QPointF(2, 2), QPointF(2, 2)), 1.0);
    }
};

VARNEL_TEST_MAIN(TestRotationDial)
#include "tst_rotationdial.moc"
