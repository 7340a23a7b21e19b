/* The core as the native platform layer sees it: the entry points it calls from the main run
 * loop. Every entry point accepts being entered from inside one of its own kesto_* calls, and
 * those that draw, route input or tick return at once once shutdown has begun. */
#ifndef QIV_BOUNDARY_QIV_H
#define QIV_BOUNDARY_QIV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The surfaces: the main window's five canvases, then popout windows from QIV_SURFACE_FIRST_POPOUT,
 * and the settings window. */
typedef enum QivSurface {
    QIV_SURFACE_BACKDROP = 0,
    QIV_SURFACE_SIDEBAR = 1,
    QIV_SURFACE_HEADER = 2,
    QIV_SURFACE_WORKSPACE = 3,
    QIV_SURFACE_WATCHLIST_PANEL = 4,
    QIV_SURFACE_FIRST_POPOUT = 5,
    QIV_SURFACE_SETTINGS = 0x7fffffff
} QivSurface;

/* The pane that the settings window shows, one past the last workspace pane id. */
enum { QIV_SETTINGS_PANE = 130001 };

typedef struct QivRect {
    double x, y, w, h;
} QivRect;

/* The frames of the main window's five surfaces, in window points. */
typedef struct QivSurfaceLayout {
    QivRect surfaces[5];
} QivSurfaceLayout;

/* ---- Lifecycle -------------------------------------------------------------------------------- */

void qiv_tick(void);
void qiv_shutdown(void);

/* ---- Drawing and layout ----------------------------------------------------------------------- */

void qiv_draw(int32_t surface, double width, double height);
void qiv_layout(QivSurfaceLayout* out, double width, double height);
void qiv_frame_timing(double drawMilliseconds, double intervalMilliseconds);
uint64_t qiv_workspace_generation(void);
uint64_t qiv_ui_owner(int32_t surface);

/* ---- Pointer ---------------------------------------------------------------------------------- */

/* The kinds of qiv_pointer; other values are ignored. */
typedef enum QivPointerKind {
    QIV_POINTER_MOVE = 1,
    QIV_POINTER_LEAVE = 2,
    QIV_POINTER_SCROLL = 3,
    QIV_POINTER_DRAG = 4,
    QIV_POINTER_DOUBLE_CLICK = 5,
    QIV_POINTER_PRESS = 6,
    QIV_POINTER_RELEASE = 7
} QivPointerKind;

/* Kind is a QivPointerKind. */
void qiv_pointer(int32_t surface, int32_t kind, double x, double y, double dx, double dy);
int32_t qiv_scrollbar_hit(int32_t surface, double x, double y);
void qiv_magnify(int32_t surface, double x, double y, double magnification);
/* Ends a scrollbar drag or a pressed workspace tab; 1 when one was in progress. */
int32_t qiv_cancel_workspace_drag(void);
void qiv_pan_bars(int32_t bars);
int32_t qiv_focused_is_chart(void);
/* Whether the core offers the chart menu at a point of a surface; when it does, the chart pane
 * there is focused and bound, and its menu is the one the functions below describe. */
int32_t qiv_context_target(int32_t surface, double x, double y);
/* The chart menu of the chart under the last secondary click: its owner (a PaneActionId with local
 * index 207, 0 for none), the bound chart's menu JSON (owned by the core until the next call, or
 * null), and the fingerprint of the owner's menu (0 when there is none). */
int32_t qiv_chart_menu_owner(void);
const char* qiv_chart_menu_json(void);
uint64_t qiv_chart_menu_fingerprint(int32_t owner);
void qiv_popout_focused(int32_t surface);

/* ---- Popout windows --------------------------------------------------------------------------- */

/* A popout's window moved or was resized by the user, or opened elsewhere than asked: x, y the
 * window frame's origin on the screen with y upward, width and height its content size, in points. */
void qiv_popout_geometry(int32_t surface, double x, double y, double width, double height);
/* The user closed the window of a popout or of the settings window (0x7fffffff). */
void qiv_popout_closed(int32_t surface);

/* ---- Actions and commands --------------------------------------------------------------------- */

void qiv_action(int32_t action);
void qiv_sidebar_context(int32_t ownerAction, int32_t index);
void qiv_search(const char* text, uint64_t length);

/* ---- Command bar, palette and shortcuts ------------------------------------------------------- */

/* The command field's draft, for the hint and the toolbar. */
void qiv_command_draft(const char* text, uint64_t length);
/* The hint for the current draft: NUL-terminated, at most 4096 bytes, valid until the next call. */
const char* qiv_command_hint(void);
/* The suggestion rows for a draft: a NUL-terminated JSON array, valid until the next call. */
const char* qiv_suggestions(const char* text, uint64_t length);
/* Non-zero when the command text opens an order ticket. */
int32_t qiv_command_opens_ticket(const char* text, uint64_t length);
/* The palette rows for a query: JSON bytes without a NUL, qiv_palette_size() long, valid until
 * the next call. */
const char* qiv_palette_items(const char* query, uint64_t length);
uint64_t qiv_palette_size(void);
/* Runs the palette row of that target id. */
void qiv_palette_execute(uint64_t targetId);
/* A recorded chord such as "Cmd+Shift+P" for the shortcut button of that ActionId; answers an
 * error code the native layer ignores. */
int32_t qiv_shortcut_recorded(int32_t action, const char* chord, uint64_t length);

/* ---- Text inputs ------------------------------------------------------------------------------ */

void qiv_input(int32_t action, const char* text, uint64_t length);
void qiv_input_end(int32_t action, int32_t cancelled);
void qiv_input_submit(int32_t action);

/* ---- Transport replies ------------------------------------------------------------------------ */

/* The answer to kesto_request: the HTTP status, or 0 when the request failed or was refused, and
 * the whole body (never null; valid only during the call). */
void qiv_received(uint64_t token, int32_t status, const char* body, uint64_t length);
/* A stream event: 1 opened (payload: the subprotocol, empty), 2 message (at most 1 MiB), 3 closed
 * or failed (payload: the reason). After event 3 the token has no stream. */
void qiv_stream_received(uint64_t token, int32_t event, const char* payload, uint64_t length);

/* ---- Disclosure fetcher replies ---------------------------------------------------------------- */

/* The answer to kesto_congress_request. Kinds: 0 the body of a request without pdf (or its failure
 * text), 1 the text of a House report PDF, UTF-8 with a line feed after every page, 2 a PDF without
 * a text layer (no bytes), 3 the failure text, or the body of a PDF request that was not 2xx.
 * Status is the HTTP status, 0 when no usable response came. The bytes are never null and are
 * valid only during the call. */
void qiv_congress_received(uint64_t token, int32_t status, int32_t kind, const char* bytes, uint64_t length);

/* ---- Agent requests --------------------------------------------------------------------------- */

/* One request line without its newline; the reply stays valid until the next call. */
const char* qiv_rpc(const char* request, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif
