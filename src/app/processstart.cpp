#include "processstart.h"

#include "decode/guardedreader.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

void ProcessStart::prepare()
{
    GuardedReader::initDecoderLimits();
#ifdef Q_OS_UNIX
    // Ignored, the signal leaves a write that would pass the limit to fail
    // with EFBIG; every write of a user's file checks what it wrote.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
