#include "testmain.h"

#include "colourfixtures.h"
#include "decode/colourmanager.h"

#include <xcb/xcb.h>

// The display's profile is what a colour manager put on the X root window
// (_ICC_PROFILE), when LittleCMS reads it as an RGB display's; else sRGB.
// Runs on an X server of its own.
namespace {

// Sets the root window's _ICC_PROFILE to icc, or removes it when icc is empty.
bool setRootProfile(const QByteArray &icc)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(connection,
                                    xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                    nullptr);
    const bool ok = atom != nullptr;
    if (atom) {
        if (icc.isEmpty())
            xcb_delete_property(connection, root, atom->atom);
        else
            xcb_change_property(connection,
                                XCB_PROP_MODE_REPLACE,
                                root,
                                atom->atom,
                                XCB_ATOM_CARDINAL,
                                8,
                                uint32_t(icc.size()),
                                icc.constData());
        free(atom);
    }
    // A round trip: the server has done it before the program looks.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return ok;
}

} // namespace

class TestDisplayProfile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setRootProfile(QByteArray());
        ColourManager::setPlatform(QStringLiteral("offscreen"));
    }

    void readsTheRootWindow_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("used");
        const QByteArray wide = Fixtures::wideGamutProfile();
        QTest::newRow("none: sRGB") << QByteArray() << "xcb" << false;
        QTest::newRow("a display profile") << wide << "xcb" << true;
        QTest::newRow("another platform: sRGB") << wide << "offscreen" << false;
        QTest::newRow("garbage: sRGB") << QByteArray(3000, '\x5A') << "xcb" << false;
        QTest::newRow("truncated: sRGB") << wide.left(wide.size() / 2) << "xcb" << false;
        QTest::newRow("a CMYK profile: sRGB")
                << Fixtures::systemProfile(QStringLiteral("ps_cmyk.icc")) << "xcb" << false;
    }
    void readsTheRootWindow()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, platform);
        QFETCH(bool, used);
        QVERIFY(setRootProfile(property));
        ColourManager::setPlatform(platform);
        QCOMPARE(ColourManager::displayProfile(), used ? property : QByteArray());
        QCOMPARE(ColourManager::thumbnailColours() == QLatin1String("sRGB"), !used);
    }

    void convertsToTheDisplay()
    {
        // A picture in sRGB, tagged so, shown on a wide-gamut display: its
        // saturated red comes out less saturated in the display's numbers.
        QVERIFY(setRootProfile(Fixtures::wideGamutProfile()));
        ColourManager::setPlatform(QStringLiteral("xcb"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(220, 20, 30));
        QImage shown = picture;
        QVERIFY(ColourManager::convert(shown, Fixtures::srgbProfile()));
        const QColor red = shown.pixelColor(4, 4);
        QVERIFY2(red.red() < 220 && red.green() > 20, qPrintable(red.name()));
        // To sRGB, for what is written, the same picture stays as it is.
        QImage kept = picture;
        QVERIFY(!ColourManager::convert(kept, Fixtures::srgbProfile(), true));
    }
};

VARNEL_TEST_MAIN(TestDisplayProfile)
#include "tst_displayprofile.moc"
