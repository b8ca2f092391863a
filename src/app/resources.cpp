#include "resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerVarnelResources()
{
    Q_INIT_RESOURCE(varnel);
}

void initResources()
{
    registerVarnelResources();
}
