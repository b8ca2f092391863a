/*
 * Keeps one ICC profile for the whole process behind a mutex: current() looks it up when first
 * needed and afterwards returns what was stored, while set() stores one directly. Both go through
 * usableDisplayProfile(), so the stored bytes are either empty or a profile LittleCMS made a
 * transform to. setPlatform() empties the state, so it has to come before set(), whose profile it
 * would otherwise drop.
 */
#include "displayprofile.h"

#include "colourprofiles.h"
#include "iccprofile.h"

#include <lcms2.h>

#ifdef VARNEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<bool> onX11 {false};

struct Display
{
    std::mutex mutex;
    // Also true after a lookup that found nothing, so a display without a profile is not queried
    // again at each call to current().
    bool known = false;
    QByteArray icc; // empty: sRGB
};

Display &display()
{
    static Display state;
    return state;
}

#ifdef VARNEL_HAVE_XCB
// The _ICC_PROFILE property of the default screen's root window, which colour
// managers set to the display's profile; empty when there is none.
QByteArray readX11Profile()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    QByteArray icc;
    // xcb_connect reports failure through a connection object in an error state, which still has
    // to be released with xcb_disconnect.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return icc;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const char name[] = "_ICC_PROFILE";
    // The 1 asks for the atom only if it exists already, so the server creates none.
    xcb_intern_atom_reply_t *atom
            = screens.rem
                      ? xcb_intern_atom_reply(connection,
                                              xcb_intern_atom(connection, 1, sizeof name - 1, name),
                                              nullptr)
                      : nullptr;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        // The length is given in 4-byte units, hence the division. A longer property leaves
        // bytes_after above zero and is dropped below, since a cut-off profile is no use.
        const xcb_get_property_cookie_t cookie
                = xcb_get_property(connection,
                                   0,
                                   screens.data->root,
                                   atom->atom,
                                   XCB_GET_PROPERTY_TYPE_ANY,
                                   0,
                                   uint32_t(IccProfile::maxBytes / 4));
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            if (reply->format == 8 && reply->bytes_after == 0) {
                icc = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
            }
            free(reply);
        }
    }
    free(atom);
    xcb_disconnect(connection);
    return icc;
}
#endif

// A display profile is used only when LittleCMS reads it as an RGB device's
// and makes a transform to it.
QByteArray usableDisplayProfile(const QByteArray &icc)
{
    ColourProfiles::setUpLittleCms();
    cmsHPROFILE profile = ColourProfiles::open(icc, cmsSigRgbData);
    if (!profile)
        return QByteArray();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb,
                                                 TYPE_RGB_16,
                                                 profile,
                                                 TYPE_RGB_16,
                                                 INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOCACHE);
    // A LittleCMS transform no longer needs its profiles once made, so both are closed before the
    // result is checked and neither return below leaks them.
    cmsCloseProfile(srgb);
    cmsCloseProfile(profile);
    if (!transform)
        return QByteArray();
    cmsDeleteTransform(transform);
    return icc;
}

} // namespace

void DisplayProfile::setPlatform(const QString &platformName)
{
    onX11.store(platformName == QLatin1String("xcb"), std::memory_order_relaxed);
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = false; // read again when next needed
    state.icc.clear();
}

QByteArray DisplayProfile::current()
{
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.known) {
        // Set before the lookup, whose result counts even when empty. The mutex stays held
        // meanwhile, so other callers wait for this answer.
        state.known = true;
#ifdef VARNEL_HAVE_XCB
        if (onX11.load(std::memory_order_relaxed))
            state.icc = usableDisplayProfile(readX11Profile());
#endif
    }
    return state.icc;
}

void DisplayProfile::set(const QByteArray &icc)
{
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = true;
    state.icc = usableDisplayProfile(icc);
}
