/*
 * Keeps one process-wide maker function, through which create() builds a checker that its caller
 * then owns.
 */
#include "autoupdater.h"

namespace {
AutoUpdater::Maker &installedMaker()
{
    static AutoUpdater::Maker maker;
    return maker;
}
} // namespace

AutoUpdater *AutoUpdater::create()
{
    const Maker &maker = installedMaker();
    return maker ? maker() : nullptr;
}

void AutoUpdater::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}
