/* The start-up benchmark's eyes on the X server (bench/startup/run.sh).
 *
 *   xwatch TIMEOUT                        wait for a window to be mapped
 *   xwatch TIMEOUT RRGGBB MINPIXELS ...   ... then for each colour in turn
 *
 * Prints "ready" once it listens, so the program under test can be started
 * only then; then "map NS WINDOW X Y W H" when the first top-level window of
 * at least 64 x 64 is mapped (not override-redirect: tooltips and menus do
 * not count), and, for each colour in the order given, "colour NS COUNT" as
 * soon as COUNT >= MINPIXELS pixels within the window's rectangle on screen
 * are that colour (each channel within 8; estimated from every sixteenth
 * pixel): the next picture is watched for once the one before it showed. NS is CLOCK_REALTIME in nanoseconds, the same
 * clock as bash's EPOCHREALTIME. Exit status 3 on timeout (TIMEOUT seconds
 * in all), 2 on a usage or connection error.
 *
 * The map is taken from the MapNotify event, not by polling, so it costs the
 * program under test nothing and is exact. The colour is polled every
 * POLL_MS milliseconds (environment, default 10) from the root window, which
 * holds what is really on screen whatever child windows the program uses,
 * through MIT-SHM when the server has it (a read then costs well under a
 * millisecond).
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long mono_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

static int timed_out(long long deadline)
{
    return mono_ms() >= deadline;
}

/* Blocks until an X event is queued or the deadline passes. */
static int wait_for_event(Display *dpy, long long deadline)
{
    while (!XPending(dpy)) {
        long long left = deadline - mono_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        if (poll(&p, 1, left > 1000 ? 1000 : (int)left) < 0 && errno != EINTR)
            return 0;
    }
    return 1;
}

/* The whole screen, read through shared memory when the server offers it: a
 * plain XGetImage of a large window costs tens of milliseconds on a loaded
 * machine, too slow to poll and a load on the program being timed. */
struct screen_grab {
    Display *dpy;
    Window root;
    XImage *img;
    XShmSegmentInfo shm;
    int use_shm;
};

static void grab_open(struct screen_grab *g, Display *dpy)
{
    int screen = DefaultScreen(dpy);
    g->dpy = dpy;
    g->root = RootWindow(dpy, screen);
    g->img = NULL;
    g->use_shm = XShmQueryExtension(dpy);
    if (!g->use_shm)
        return;
    g->img = XShmCreateImage(dpy, DefaultVisual(dpy, screen), (unsigned)DefaultDepth(dpy, screen), ZPixmap, NULL,
                             &g->shm, (unsigned)DisplayWidth(dpy, screen), (unsigned)DisplayHeight(dpy, screen));
    if (g->img) {
        g->shm.shmid = shmget(IPC_PRIVATE, (size_t)g->img->bytes_per_line * (size_t)g->img->height, IPC_CREAT | 0600);
        if (g->shm.shmid >= 0) {
            g->shm.shmaddr = g->img->data = shmat(g->shm.shmid, NULL, 0);
            g->shm.readOnly = False;
            if (g->shm.shmaddr != (char *)-1 && XShmAttach(dpy, &g->shm)) {
                XSync(dpy, False);
                shmctl(g->shm.shmid, IPC_RMID, NULL); /* gone once both sides detach */
                return;
            }
            shmctl(g->shm.shmid, IPC_RMID, NULL);
        }
        g->img->data = NULL;
        XDestroyImage(g->img);
        g->img = NULL;
    }
    g->use_shm = 0;
}

/* The screen as it is now; NULL when it cannot be read. */
static XImage *grab(struct screen_grab *g)
{
    if (g->use_shm)
        return XShmGetImage(g->dpy, g->root, g->img, 0, 0, AllPlanes) ? g->img : NULL;
    if (g->img)
        XDestroyImage(g->img);
    int screen = DefaultScreen(g->dpy);
    g->img = XGetImage(g->dpy, g->root, 0, 0, (unsigned)DisplayWidth(g->dpy, screen),
                       (unsigned)DisplayHeight(g->dpy, screen), AllPlanes, ZPixmap);
    return g->img;
}

/* Counts the pixels of that colour in the window's rectangle on screen,
 * reading every fourth pixel of every fourth row (a solid picture is found
 * just as well, at a sixteenth of the cost) and counting each for sixteen;
 * *taken is when the screen was read. Each channel may be off by 8. */
static long count_colour(struct screen_grab *g, Window win, unsigned rgb, long long *taken)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(g->dpy, win, &a) || a.map_state != IsViewable)
        return 0;
    int x, y;
    Window child;
    XTranslateCoordinates(g->dpy, win, g->root, 0, 0, &x, &y, &child);
    *taken = now_ns();
    XImage *img = grab(g);
    if (!img)
        return 0;
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + a.width > img->width ? img->width : x + a.width;
    int y1 = y + a.height > img->height ? img->height : y + a.height;
    /* Brought to 8 bits a channel whatever the visual's masks. */
    unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
    int shift[3], bits[3];
    for (int c = 0; c < 3; ++c) {
        shift[c] = masks[c] ? __builtin_ctzl(masks[c]) : 0;
        bits[c] = __builtin_popcountl(masks[c]);
    }
    int want[3] = {(int)((rgb >> 16) & 0xff), (int)((rgb >> 8) & 0xff), (int)(rgb & 0xff)};
    long count = 0;
    for (int j = y0; j < y1; j += 4)
        for (int i = x0; i < x1; i += 4) {
            unsigned long p = XGetPixel(img, i, j);
            int near = 1;
            for (int c = 0; c < 3 && near; ++c) {
                int v = bits[c] ? (int)(((p & masks[c]) >> shift[c]) << 8 >> bits[c]) : 0;
                near = v - want[c] <= 8 && want[c] - v <= 8;
            }
            count += near;
        }
    return 16 * count;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc % 2) {
        fputs("usage: xwatch TIMEOUT [RRGGBB MINPIXELS]...\n", stderr);
        return 2;
    }
    long long deadline = mono_ms() + (long long)(atof(argv[1]) * 1000);
    const char *poll_env = getenv("POLL_MS");
    int poll_ms = poll_env ? atoi(poll_env) : 10;
    if (poll_ms < 1)
        poll_ms = 1;

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fputs("xwatch: cannot open the display\n", stderr);
        return 2;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    puts("ready");

    Window win = 0;
    while (!win) {
        if (!wait_for_event(dpy, deadline)) {
            fputs("xwatch: timed out waiting for a window\n", stderr);
            return 3;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != MapNotify || e.xmap.event != root || e.xmap.override_redirect)
            continue;
        long long at = now_ns();
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, e.xmap.window, &a) || a.width < 64 || a.height < 64)
            continue;
        win = e.xmap.window;
        printf("map %lld 0x%lx %d %d %d %d\n", at, win, a.x, a.y, a.width, a.height);
    }
    if (argc == 2)
        return 0;

    struct screen_grab g;
    grab_open(&g, dpy);
    for (int next = 2; next < argc;) {
        unsigned rgb = (unsigned)strtoul(argv[next], NULL, 16);
        long min_pixels = atol(argv[next + 1]);
        long long at = now_ns();
        long count = count_colour(&g, win, rgb, &at);
        if (count >= min_pixels) {
            printf("colour %lld %ld\n", at, count);
            next += 2;
            continue;
        }
        if (timed_out(deadline)) {
            fprintf(stderr, "xwatch: timed out waiting for colour %06x (%ld of %ld pixels)\n", rgb, count,
                    min_pixels);
            return 3;
        }
        struct timespec pause = {0, poll_ms * 1000000L};
        nanosleep(&pause, NULL);
    }
    return 0;
}
