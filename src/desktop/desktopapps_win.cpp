// The applications of the Windows shell: its recommended handlers of the
// type's extension (SHAssocEnumHandlers), each started by its program with
// the file, through the same Exec form as the freedesktop entries.

#include "desktopapps.h"

#include "prefs/desktopentry.h"

#include <QMimeDatabase>

#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

QList<DesktopApp> DesktopApps::forType(const QString &mimeType)
{
    QList<DesktopApp> apps;
    const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    if (suffix.isEmpty())
        return apps;
    const std::wstring extension = (QLatin1Char('.') + suffix).toStdWString();
    IEnumAssocHandlers *handlers = nullptr;
    if (FAILED(SHAssocEnumHandlers(extension.c_str(), ASSOC_FILTER_RECOMMENDED, &handlers)))
        return apps;
    IAssocHandler *handler = nullptr;
    ULONG fetched = 0;
    while (handlers->Next(1, &handler, &fetched) == S_OK && fetched == 1) {
        LPWSTR program = nullptr;
        LPWSTR name = nullptr;
        if (SUCCEEDED(handler->GetName(&program)) && SUCCEEDED(handler->GetUIName(&name))) {
            const QString path = QString::fromWCharArray(program);
            if (!path.endsWith(QLatin1String("varnel.exe"), Qt::CaseInsensitive))
                apps.append({path,
                             QString::fromWCharArray(name),
                             DesktopEntry::execValue(path, QStringLiteral("%f")),
                             handler->IsRecommended() == S_OK && apps.isEmpty()});
        }
        CoTaskMemFree(program);
        CoTaskMemFree(name);
        handler->Release();
    }
    handlers->Release();
    return apps;
}
