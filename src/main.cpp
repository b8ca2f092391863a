#include "app/mainwindow.h"
#include "app/resources.h"
#include "app/shutdownsignals.h"
#include "imageview/guardedreader.h"
#include "update/wyupdater.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any thread runs: libjpeg reads its limit from the environment.
    GuardedReader::initDecoderLimits();
    QApplication application(argc, argv);
    initResources();
    // A logout, shutdown or kill ends the program as closing its window does.
    ShutdownSignals::install();
    // The update checker the window makes once it has opened.
    AutoUpdater::setMaker([] { return new WyUpdater; });
    int result;
    {
        MainWindow window;
        window.show();
        result = application.exec();
    }
    return result;
}
