/* Asks a top-level window, found by its title, to close, the way a window manager's close button
 * does: a WM_DELETE_WINDOW client message. Exit code 0 when the message was sent. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

/* Searches the window tree depth first from the root and asks the first window whose name equals
   the title to close. A window is compared before its children, with an exact, case-sensitive
   match, and 0 means nothing matched below this point. The name and child list that Xlib allocates
   are freed before each level returns. */
static Window find_by_name(Display* display, Window window, const char* name) {
    char* window_name = NULL;
    if (XFetchName(display, window, &window_name) && window_name) {
        int match = strcmp(window_name, name) == 0;
        XFree(window_name);
        if (match) return window;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = find_by_name(display, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: close_window TITLE\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "close_window: no display\n");
        return 1;
    }
    Window window = find_by_name(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        fprintf(stderr, "close_window: no window named '%s'\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    /* Format 32 makes Xlib read the data as an array of long, so the atom goes into data.l even
       where a long is 64 bits wide. */
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask the server delivers the event to the client that created the
       window, whatever events that client has selected. */
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
