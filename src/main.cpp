#include "app/commandline.h"
#include "app/filenamecodec.h"
#include "app/fontwarmup.h"
#include "app/highdpi.h"
#include "app/mainwindow.h"
#include "app/processstart.h"
#include "app/quickiconstyle.h"
#include "app/resources.h"
#include "app/sessionbuswarmup.h"
#include "app/shutdownsignals.h"
#include "app/startuptrace.h"
#include "base/translations.h"
#include "decode/colourmanager.h"
#include "update/wyupdater.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartupTrace::mark("main");
    // Before any file name or argument is turned into text: names that are
    // not valid UTF-8 keep their bytes.
    FileNameCodec::install();
    // Before any thread runs: libjpeg reads its limit from the environment,
    // and a write past the file-size limit must fail, not end the program.
    ProcessStart::prepare();
    // Everything is drawn by the raster engine: the X11 platform need not
    // load OpenGL for the window (tens of milliseconds before the first
    // paint). A value set by the user stands.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    HighDpi::enable();
    // The fonts' configuration is read while the application and the window
    // are made. After the last change to the environment: fontconfig reads
    // it on that thread.
    FontWarmUp fonts;
    // File names that look like Qt's options are kept from it.
    CommandLine commandLine(argc, argv);
    QApplication application(commandLine.qtArgc(), commandLine.qtArgv());
    commandLine.publish();
    StartupTrace::mark("application");
    // The desktop's session bus, which the menu bar and the accessibility
    // bridge ask before the first frame, is connected meanwhile.
    SessionBusWarmUp sessionBus;
    StartupTrace::watchEvents();
    initResources();
    // Before the first text is made: the user's language for the program's
    // texts and Qt's own.
    Translations::install();
    QuickIconStyle::install();
    // The display's colour profile is read from the window system the first
    // time a picture with a profile of its own is decoded (on a decode thread).
    ColourManager::setPlatform(QGuiApplication::platformName());
    // A logout, shutdown or kill ends the program as closing its window does.
    ShutdownSignals::install();
    // The update checker the window makes once it has opened.
    AutoUpdater::setMaker([] { return new WyUpdater; });
    StartupTrace::mark("set up");
    int result;
    {
        MainWindow window;
        StartupTrace::mark("window built");
        window.show();
        StartupTrace::mark("shown");
        result = application.exec();
    }
    return result;
}
