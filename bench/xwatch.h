#pragma once

// Watches another program from outside on a real X server: the time from
// just before its exec until its first top-level window is mapped, and until
// that window first shows a picture; then its resident size once it has
// settled. Any viewer can be watched this way (the program, a bare Qt
// program, or another viewer), so the figures are on equal terms.
//
// "Shows a picture" is read from the screen: a 256-pixel row through the
// middle of the window, fetched from the X server every quarter of a
// millisecond, counts once its neighbouring pixels differ as a photo's do
// (a mean step of more than 1.5 levels in green, which a picture keeps
// when it is drawn a little smaller); a window's flat background,
// a bar or a menu's text through the middle never does. The pictures watched
// for are photo-like (gradients under noise), as Bench::photoLike draws them.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QFile>
#include <QList>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace XWatch {

struct Result
{
    double mappedMs = -1;
    double paintedMs = -1;
    qint64 rssKb = -1;
    qint64 peakKb = -1; // VmHWM
    qint64 startNs = 0; // CLOCK_MONOTONIC just before the fork
    // Of a program that ended before it showed a picture; -2 when the X
    // server could not be reached.
    int exitStatus = -1;
    bool ok() const { return paintedMs >= 0; }
};

inline qint64 nowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A line of /proc/<pid>/status in kilobytes, -1 when missing.
inline qint64 statusKbOf(pid_t pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Mean absolute step in green between neighbours of a row of 32-bit pixels.
inline double rowRoughness(const uint8_t *data, int pixels)
{
    if (pixels < 2)
        return 0;
    long sum = 0;
    for (int i = 1; i < pixels; ++i)
        sum += std::abs(int(data[4 * i + 1]) - int(data[4 * (i - 1) + 1]));
    return double(sum) / (pixels - 1);
}

// Runs argv (with the given environment, "NAME=value" each) on the display
// named by DISPLAY; waits at most limitMs for the picture, then settleMs
// before reading the resident size, then ends the program.
inline Result watch(const QList<QByteArray> &argv,
                    const QList<QByteArray> &environment,
                    int settleMs = 1500,
                    int limitMs = 20000)
{
    Result result;
    // A server busy with the last program's goodbye may refuse a moment.
    xcb_connection_t *connection = nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection))
            break;
        xcb_disconnect(connection);
        connection = nullptr;
        usleep(20000);
    }
    if (!connection) {
        result.exitStatus = -2;
        return result;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // The screen is cleared first: a window mapped without a background of
    // its own shows what the last program watched left on the screen.
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const uint32_t black = screen->black_pixel;
    xcb_create_gc(connection, gc, screen->root, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t all {0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &all);
    xcb_free_gc(connection, gc);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    std::vector<QByteArray> args(argv.begin(), argv.end());
    std::vector<QByteArray> env(environment.begin(), environment.end());
    std::vector<char *> argp, envp;
    for (QByteArray &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const qint64 start = nowNs();
    result.startNs = start;
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    auto msSinceStart = [start] { return (nowNs() - start) / 1e6; };

    xcb_window_t window = 0;
    int16_t wx = 0, wy = 0;
    uint16_t ww = 0, wh = 0;
    while (msSinceStart() < limitMs) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !window) {
                auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                xcb_get_geometry_reply_t *geometry
                        = xcb_get_geometry_reply(connection,
                                                 xcb_get_geometry(connection, map->window),
                                                 nullptr);
                // Qt's hidden 1 x 1 helper window is never the one.
                if (geometry && !map->override_redirect && geometry->width > 64
                    && geometry->height > 64) {
                    window = map->window;
                    wx = geometry->x;
                    wy = geometry->y;
                    ww = geometry->width;
                    wh = geometry->height;
                    result.mappedMs = msSinceStart();
                }
                free(geometry);
            }
            free(event);
        }
        if (window) {
            const int row = 256;
            const int x = qBound(0, wx + ww / 2 - row / 2, int(screen->width_in_pixels) - row);
            const int y = qBound(0, wy + wh / 2, int(screen->height_in_pixels) - 1);
            xcb_get_image_reply_t *image
                    = xcb_get_image_reply(connection,
                                          xcb_get_image(connection,
                                                        XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        screen->root,
                                                        x,
                                                        y,
                                                        row,
                                                        1,
                                                        ~0u),
                                          nullptr);
            const bool shown = image && image->depth >= 24
                               && xcb_get_image_data_length(image) >= row * 4
                               && rowRoughness(xcb_get_image_data(image), row) > 1.5;
            free(image);
            if (shown) {
                result.paintedMs = msSinceStart();
                break;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            xcb_disconnect(connection);
            result.exitStatus = status;
            return result; // ended before showing anything
        }
        usleep(250);
    }
    if (result.ok()) {
        usleep(useconds_t(settleMs) * 1000);
        result.rssKb = statusKbOf(pid, "VmRSS");
        result.peakKb = statusKbOf(pid, "VmHWM");
    }
    kill(pid, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        int status = 0;
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            usleep(10000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The server drops a window of a program that ended in its own time;
    // until it has, clearing the screen for the next program would clear
    // under that window, and its picture would stay on the screen.
    const qint64 destroyLimit = nowNs() + 2000000000LL;
    bool destroyed = !window;
    while (!destroyed && nowNs() < destroyLimit) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY
                && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == window)
                destroyed = true;
            free(event);
        }
        if (!destroyed)
            usleep(1000);
    }
    xcb_disconnect(connection);
    return result;
}

} // namespace XWatch
