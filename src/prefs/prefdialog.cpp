#include "prefdialog.h"

#include "settingskeys.h"
#include "browser/thumb.h"

void PrefDialog::initPrefs()
{
    const int tool = Keys::DefaultTool.read();
    defaultTool.set(tool);
    defaultToolId = tool;

    const int seconds = Keys::SlideInterval.read();
    slideInterval.set(seconds);
    slideMs = seconds * 1000;

    updateInterval.set(Keys::UpdateInterval.read());

    Thumb::initThumbMetrics(Thumb::standardSize);
}
