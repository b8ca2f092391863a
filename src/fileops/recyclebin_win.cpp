#include "recyclebin.h"

#include "base/settingskeys.h"

#include <QDir>

#include <vector>

#include <shellapi.h>
#include <windows.h>

// The shell moves the files: into the recycle bin (undoable there), without a
// progress window or the shell's error boxes; it asks first unless
// confirmation is off, and always warns before a file that cannot go to the
// recycle bin (too large, a network drive) would be destroyed instead.
bool moveToRecycleBin(const QStringList &filePaths)
{
    if (filePaths.isEmpty())
        return false;
    // Each path ended by a NUL, the list by one more.
    QString joined;
    for (const QString &path : filePaths) {
        joined += QDir::toNativeSeparators(path);
        joined += QChar(0);
    }
    joined += QChar(0);
    std::vector<wchar_t> buffer(size_t(joined.size()) + 1, 0);
    joined.toWCharArray(buffer.data());

    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = buffer.data();
    operation.pTo = nullptr;
    operation.fFlags = FOF_SILENT | FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    if (!Keys::ConfirmDelete.read())
        operation.fFlags |= FOF_NOCONFIRMATION;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    const int result = SHFileOperationW(&operation);
    return result == 0 && !operation.fAnyOperationsAborted;
}
