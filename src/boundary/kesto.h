/* The native platform layer as the core sees it: windows, drawing, controls, text inputs,
 * preferences, the data directory and the agent socket. Every function runs on the main thread,
 * copies every text it is given during the call, and validates its pointers and lengths, answering
 * 0, -1 or null instead of failing. Coordinates are points with the origin at the top left and y
 * growing downward. Colours are Color32 values 0xRRGGBBAA. Texts are NUL-terminated UTF-8.
 *
 * The Qt implementation lives in platform/kesto/; core tests link a recording implementation. */
#ifndef QIV_BOUNDARY_KESTO_H
#define QIV_BOUNDARY_KESTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Application shell ---------------------------------------------------------------------- */

/* Builds the menu and runs the event loop; returns only if the loop stops without quitting. */
void kesto_run(void);
/* A modal prompt with "Save" and "Cancel": 1 saved (answer in out), 0 cancelled, -1 no buffer or
 * the answer does not fit. */
int32_t kesto_prompt(const char* title, const char* defaultText, char* out, size_t capacity);
/* The local time as "%H:%M:%S", or "%a %d %b %H:%M:%S" with the date; bytes written, no NUL counted. */
size_t kesto_clock(char* out, size_t size, int32_t withDate);

/* ---- Main window root and chrome ------------------------------------------------------------ */

/* Writes the header height and the leading inset of the main window; either pointer may be null. */
void kesto_chrome_metrics(double* headerHeight, double* leadingInset);
/* The sidebar spring's progress toward the requested visibility, 0 hidden to 1 shown. */
double kesto_sidebar_progress(int32_t visible);
uint32_t kesto_accent_color(void);
void kesto_relayout(void);
/* Lays out and displays every visible canvas now. */
void kesto_flush(void);

/* ---- KestoCanvas ---------------------------------------------------------------------------------- */

/* The cursors of kesto_set_cursor. */
typedef enum KestoCursor {
    KESTO_CURSOR_ARROW = 0,
    KESTO_CURSOR_CROSSHAIR = 1,
    KESTO_CURSOR_OPEN_HAND = 2,
    KESTO_CURSOR_CLOSED_HAND = 3,
    KESTO_CURSOR_RESIZE_LEFT_RIGHT = 4,
    KESTO_CURSOR_RESIZE_UP_DOWN = 5,
    KESTO_CURSOR_POINTING_HAND = 6,
    KESTO_CURSOR_COUNT = 7
} KestoCursor;

/* Kind is a KestoCursor. Other kinds, negative surfaces and shutdown are ignored. */
void kesto_set_cursor(int32_t surface, int32_t kind);

/* ---- Drawing, only inside qiv_draw ---------------------------------------------------------- */

void kesto_rect(uint32_t color, double x, double y, double w, double h, double radius);
void kesto_stroke(uint32_t color, double x, double y, double w, double h, double radius, double lineWidth);
void kesto_line(uint32_t color, double x1, double y1, double x2, double y2, double lineWidth);
void kesto_gradient(uint32_t top, uint32_t bottom, double x, double y, double w, double h, double radius);
/* The text weights of kesto_text, kesto_text_width and kesto_text_height. */
typedef enum KestoWeight {
    KESTO_WEIGHT_REGULAR = 0,
    KESTO_WEIGHT_MEDIUM = 1,
    KESTO_WEIGHT_SEMIBOLD = 2,
    KESTO_WEIGHT_BOLD = 3
} KestoWeight;

/* Weight is a KestoWeight (above bold counts as bold); mono non-zero selects the data font. Size
 * is in points before the user's text scale. */
void kesto_text(int32_t weight, int32_t mono, uint32_t color, const char* text, double x, double y,
                double size);
double kesto_text_width(int32_t weight, int32_t mono, const char* text, double size);
double kesto_text_height(int32_t weight, int32_t mono, double size);
/* Clip and origin calls share one stack; each is closed by its own unclip or pop, last in first out. */
void kesto_clip(double x, double y, double w, double h);
void kesto_clip_rounded(double x, double y, double w, double h, double radius);
void kesto_unclip(void);
void kesto_push_origin(double x, double y, double w, double h);
void kesto_pop_origin(void);
void kesto_set_opacity(double opacity);
int32_t kesto_reduce_motion(void);
/* 1 when the data font family of that index can be used. */
int32_t kesto_font_available(int32_t family);
/* A layer is a run of shapes inside a rectangle that often stays the same from frame to frame.
 * kesto_layer_begin returns 1 when the layer last drawn under `key` (a fingerprint of everything
 * the layer shows) was drawn again from the native side's copy: the caller draws nothing and does
 * not end it. It returns 0 when the caller draws the layer now and then calls kesto_layer_end,
 * which keeps a copy under the key. Layers do not nest. */
int32_t kesto_layer_begin(uint64_t key, double x, double y, double w, double h);
void kesto_layer_end(void);

/* ---- Frame clock ------------------------------------------------------------------------------ */

void kesto_set_frame_timing(int32_t on);

/* ---- Redraw scheduling and canvas effects ---------------------------------------------------- */

void kesto_redraw(void);
void kesto_redraw_after(uint32_t milliseconds);
void kesto_hover_tip(int32_t surface, const char* text, double x, double y, double w, double h);
void kesto_pulse(int32_t surface, uint32_t color, double x, double y, double w, double h, double radius);
/* 1 when the flash was accepted. Start and duration are media-clock seconds. */
int32_t kesto_flash(uint32_t color, double x, double y, double w, double h, double radius, double start,
                    double duration);

/* ---- Native controls, declared per frame ----------------------------------------------------- */

void kesto_control(int32_t surface, int32_t action, const char* label, uint32_t flags, double x, double y,
                   double w, double h);
void kesto_tab_control(int32_t surface, int32_t action, const char* label, int32_t selected, double x,
                       double y, double w, double h);
/* Options are a JSON array of strings; choosing item n reports baseAction + n. */
void kesto_choice(int32_t surface, int32_t baseAction, const char* optionsJson, int32_t selected, double x,
                  double y, double w, double h);
void kesto_control_tip(int32_t surface, int32_t action, const char* tip);
int32_t kesto_control_pressed(int32_t surface, int32_t action);
int32_t kesto_control_visible(int32_t surface, int32_t action);
/* The ControlToken of the visible control, 0 when none. */
uint64_t kesto_control_token(int32_t surface, int32_t action, uint64_t context);

/* ---- Keyboard routing and shortcuts --------------------------------------------------------- */

/* Installs the shortcut list, [{"command":…,"key":…,"modifiers":…},…]: 1 installed, 0 rejected
 * (the previous list stays). Keys are UTF-16 code units with the function keys from 0xF700;
 * modifiers Shift 1, Ctrl 2, Alt 4, Cmd 8. */
int32_t kesto_set_shortcuts(const char* shortcutsJson);
/* Starts recording the next chord for the shortcut button of that ActionId on the surface; 0 stops
 * any recording, the same pair again toggles it off. 1 done, 0 refused. */
int32_t kesto_shortcut_capture(int32_t surface, int32_t action);
/* The ActionId being recorded, 0 when none (a recording whose button went away ends here). */
int32_t kesto_shortcut_capture_action(void);
/* The recording indicator's opacity: 0 without a recording, else 0.55 to 1. */
double kesto_shortcut_capture_pulse(void);

/* ---- Command bar and palette ------------------------------------------------------------------ */

/* Declares the command field of the surface for this frame. */
void kesto_search(int32_t surface, double x, double y, double w, double h);
/* Replaces the command field's text; null is the empty text. */
void kesto_set_command_text(const char* text);
/* Gives the command field the keyboard with its text selected; 1 when the field took it. */
int32_t kesto_focus_command(void);
/* Shows the command palette with an empty query over the current window. */
void kesto_show_palette(void);
/* Records a command that ran in the command history (texts that look like secrets are skipped). */
void kesto_history_record(const char* command);

/* ---- Native UI automation -------------------------------------------------------------------- */

/* The native UI state as a JSON object ("{}" when it cannot be written); valid until the next call. */
const char* kesto_ui_state(void);
/* Performs one automation operation; answers the reply JSON with the state after it, valid until
 * the next call. text: null or at most 4096 bytes; index: negative when absent; surface: 0 for
 * the default window; expectedRevision: null or the decimal revision the agent saw. */
const char* kesto_ui_action(const char* operation, const char* text, int32_t index, int32_t surface,
                            const char* expectedRevision);

/* ---- Context menus of native buttons --------------------------------------------------------- */

/* Attaches a flat menu to the button declared under the action in this frame: a JSON array of at
 * most 32 labels, "" for a separator. Choosing label n reports qiv_sidebar_context(action, n). */
void kesto_control_menu(int32_t surface, int32_t action, const char* labelsJson);
/* Attaches a menu tree to the button declared under the action in this frame: a JSON array of
 * items with "label", "index", "children", "checked" and "separator". popupOnClick non-zero also
 * opens it on a plain click. Choices come back through qiv_sidebar_context. */
void kesto_control_menu_tree(int32_t surface, int32_t action, const char* treeJson, int32_t popupOnClick);
/* The button's menu as a tree for the agent, or null; the text stays valid until the next call. */
const char* kesto_control_menu_json(int32_t surface, int32_t action);
/* Chooses an item of the button's menu without the mouse: 1 when the index went to the core. */
int32_t kesto_control_menu_invoke(int32_t surface, int32_t action, int32_t index);
/* The pane is gone: the native controls of its PaneActionIds are destroyed once no frame declares
 * them (a later declaration makes new ones). */
void kesto_forget_pane(uint64_t pane);

/* ---- Native text inputs ----------------------------------------------------------------------- */

void kesto_input(int32_t surface, int32_t action, const char* text, const char* placeholder, double x,
                 double y, double w, double h);
int32_t kesto_input_focus(int32_t surface, int32_t action, int32_t selectAll);
void kesto_commit_inputs(void);
void kesto_end_input_editing(void);

/* ---- Toasts ----------------------------------------------------------------------------------- */

/* Replaces the toast cards with the list in the JSON text: an array of {"title", "message", "tone"}
 * objects, tone "success", "error" or "alert", the first drawn at the top. Elements that break
 * that form are skipped; a null text, one over 8 MiB or one that is not an array changes nothing. */
void kesto_set_toasts_json(const char* json);

/* ---- Theme, fonts, preferences and the data directory ---------------------------------------- */

int32_t kesto_get_theme(void);
void kesto_set_theme(int32_t dark);
/* 1 applied, 0 rejected (nothing changes). Scale 0.8 to 1.4. */
int32_t kesto_set_fonts(uint32_t interfaceFamily, uint32_t dataFamily, double textScale);
void kesto_set_vibrancy(int32_t on);
/* Reads "user." + key; answers the full byte length of the stored value (0 when absent). */
size_t kesto_pref_read(const char* key, char* out, size_t capacity);
int32_t kesto_pref_write(const char* key, const char* value);
/* Writes the preferences file now when a value changed: 1 when the store is on disk, 0 when the
 * write failed (the values stay and go with the next save). */
int32_t kesto_pref_flush(void);
/* The path of a file in the owner-only data directory, or null; owned by the native layer. */
const char* kesto_data_path(const char* name);
/* Claims the data directory and the preferences suite for this process, for its whole life,
 * before anything reads or writes them: 0 when both are held, 1 when another running qiv holds
 * the data directory, 2 when it holds the suite, 3 when a lock cannot be taken. The path in use
 * goes to standard error. */
int32_t kesto_claim_files(void);

/* ---- Crypto keys, signing, nonces and the crypto state file ----------------------------------- */

/* Slots are venue x 2 + network (0 to 3; the even slots are testnets). Role 0 is the slot's
 * trading key, role 1 a local test wallet's key (testnet slots only). Keys live in the Secret
 * Service and never leave this layer; every function answers 0 on failure, and
 * kesto_crypto_keychain_reason says why when the Keychain was at fault. */

/* 1 when `length` (at most 1024) secure random bytes were written. */
int32_t kesto_crypto_random(uint8_t* buffer, size_t length);
/* 1 with the key's address ("0x" and 40 lower-case hex digits, 43 bytes with the NUL) in out;
 * with `create` a missing key is made first. Capacity must be at least 43. */
int32_t kesto_crypto_key(int32_t slot, int32_t role, int32_t create, char* out, size_t capacity);
/* 1 with the 65-byte signature r, s, v (v 27 or 28) of the 32-byte digest in out. */
int32_t kesto_crypto_sign(int32_t slot, int32_t role, const uint8_t* digest, uint8_t* out);
/* The same with a given 32-byte secret key: no Keychain, nonce or journal. */
int32_t kesto_crypto_sign_raw(const uint8_t* secretKey, const uint8_t* digest, uint8_t* out);
/* 1 with the uncompressed 65-byte public key that made the signature (v 27 or 28) in out. */
int32_t kesto_crypto_recover(const uint8_t* digest, const uint8_t* signature, uint8_t* out);
/* The slot's next signing nonce, max(stored + 1, floor), stored before it is returned; 0 on
 * failure or a floor of 0. Serialised across the user's processes by a lock file. */
uint64_t kesto_crypto_nonce(int32_t slot, uint64_t floor);
/* Why the last Keychain call failed, a sentence for the status line; empty after a success.
 * Owned by the native layer until the next crypto call. */
const char* kesto_crypto_keychain_reason(void);
/* Reads the state file into buffer with a NUL after it: the byte count; 0 when there is no file
 * or it is empty; all ones ((uint64_t)-1) when it is not a regular file of this user (a link
 * included), cannot be opened or read, or is `capacity` bytes or larger. */
uint64_t kesto_crypto_state_read(char* buffer, size_t capacity);
/* Tells this layer that the bytes of the last kesto_crypto_state_read loaded cleanly, so that
 * the first write may replace that file; 1 when that read returned bytes. Without it, the first
 * write of the process moves a non-empty file aside before it writes (see crypto_state.hpp). */
int32_t kesto_crypto_state_loaded(void);
/* 1 when the text (at most 1,048,576 bytes) replaced the state file durably; 0 also while this
 * process does not hold its files (kesto_claim_files). */
int32_t kesto_crypto_state_write(const char* json);
/* The state file's path, to show a person; null when the data directory refuses it. */
const char* kesto_crypto_state_path(void);
/* Moves whatever is at the state file's path aside now, never over another entry, and writes
 * where it went into out with a NUL (empty when there was nothing): 1 on success. The next write
 * then starts a new file. */
int32_t kesto_crypto_state_set_aside(char* out, size_t capacity);

/* ---- HTTPS requests and WebSocket streams ------------------------------------------------------ */

/* Starts one HTTPS GET; the answer comes later through qiv_received with the same token. A URL
 * that is not an absolute https URL is answered at once, before the call returns, with status 0. */
void kesto_request(const char* url, uint64_t token);
/* Opens a WebSocket stream under the token (wss, or https opened as wss), replacing any stream the
 * token has; every event comes through qiv_stream_received, a refused URL at once as event 3. */
void kesto_stream_open(const char* url, uint64_t token);
/* Sends one text message of at most 1 MiB of valid UTF-8; anything else ends the stream at once
 * with event 3. Unknown tokens are ignored. */
void kesto_stream_send(uint64_t token, const char* text);
/* Closes the token's stream with close code 1000; no event follows. Unknown tokens are ignored. */
void kesto_stream_close(uint64_t token);

/* ---- Venue HTTP transport --------------------------------------------------------------------- */

/* The venue reply: token, HTTP status (0 for a refusal or a transport failure) and the body, valid
 * only during the call and never null. */
typedef void (*KestoCryptoReceived)(uint64_t token, int32_t status, const char* body, uint64_t length);
/* The wallet-connection result: the generation of the connection and its JSON reply. */
typedef void (*KestoCryptoWalletReceived)(uint64_t generation, const char* json, uint64_t length);
/* Turns a 65-byte uncompressed public key into its 20-byte address. */
typedef void (*KestoCryptoAddress)(const uint8_t* publicKey, uint8_t* address);

/* Keeps the three callbacks, replacing earlier ones. */
void kesto_crypto_init(KestoCryptoReceived received, KestoCryptoWalletReceived walletReceived,
                       KestoCryptoAddress address);
/* POSTs the JSON body (at most 65536 bytes) to a venue (0 Hyperliquid, 1 Derive) on a network
 * (0 testnet, 1 live) at one of its allowed paths, with optional authentication headers (a JSON
 * object of at most 4096 bytes). The answer comes through the venue reply callback; a refused
 * request is answered at once with status 0 and "Invalid venue request" or "Invalid
 * authentication". Nothing happens before kesto_crypto_init. */
void kesto_crypto_request(int32_t venue, int32_t network, const char* path, const char* body,
                          const char* headers, uint64_t token);

/* ---- Wallet-connection bridge ------------------------------------------------------------------ */

/* Opens the wallet window on a loopback page that pairs the user's wallet: the request (a JSON
 * object of at most 32768 bytes), the page HTML (at most 65536 bytes) and its script (at most
 * 1 MiB). The wallet's answer, or {"canceled":true} when the user closes the window first, comes
 * later through the wallet reply callback with the generation. Any earlier session is ended first,
 * silently. 1 when the window is open and the server listening, else 0. */
int32_t kesto_crypto_connect(const char* request, const char* page, const char* script, uint64_t generation);
/* Ends the wallet session (window, server and time-out); no result is delivered. */
void kesto_crypto_disconnect(void);
/* The modal prompt that asks the user to enable live trading; 1 only when the user agreed. It runs
 * the event loop. */
int32_t kesto_crypto_live_consent(void);

/* ---- Popout windows and the settings window ------------------------------------------------- */

/* Opens or updates the window of a floating surface (5 and up; 0x7fffffff is the settings window)
 * showing the pane. x, y: the window frame's origin on the screen, y upward; w, h: its content
 * size; all in points, and non-finite values leave position or size to the native layer. The
 * window's real geometry is reported once through qiv_popout_geometry when it differs. 1 open. */
int32_t kesto_popout_open_checked(int32_t surface, uint64_t pane, const char* title, double x, double y,
                                  double w, double h);
/* Brings the window of a surface (3 the main window, 5 and up) to the front with the keyboard. */
void kesto_popout_focus(int32_t surface);
/* Closes a popout's window without reporting it. */
void kesto_popout_close(int32_t surface);
/* Opens or brings forward the settings window; 1 on success. */
int32_t kesto_preferences_open(void);

/* ---- Files, links, the clipboard and accessibility texts ------------------------------------- */

/* A modal open panel (save 0) or save panel (save non-zero) for one JSON file, starting at path.
 * 1 a path was written to out, 0 cancelled, -1 failure; out holds "" on every path but success.
 * A save panel asks before it lets an existing file be chosen. */
int32_t kesto_choose_file(int32_t save, const char* title, const char* path, char* out, size_t capacity);
/* Shows an existing folder, given by absolute path, in the file browser; 1 when that was done. */
int32_t kesto_open_folder(const char* path);
/* Opens an https link with a host in the default browser; 1 when that was done. */
int32_t kesto_open_url(const char* url);
/* Replaces the clipboard with the text (at most 1 MiB of UTF-8); 1 when that was done. */
int32_t kesto_copy_text(const char* text);
/* Puts the agent set-up text, with the MCP configuration of the qiv-mcp beside this program, on the
 * clipboard; 0 when there is no such program. */
int32_t kesto_copy_agent_prompt(void);
/* The accessibility texts of the canvas being drawn (else of the active surface); either text may
 * be null. isChart non-zero gives it the image role, else the group role. */
void kesto_panel_summary(const char* label, const char* value, int32_t isChart);
/* kesto_panel_summary("Interactive price chart", value, 1). */
void kesto_chart_summary(const char* value);

/* ---- Agent socket ----------------------------------------------------------------------------- */

const char* kesto_rpc_path(void);

/* ---- Disclosure fetcher ------------------------------------------------------------------------ */

/* Starts one HTTPS request to an official disclosure site, cancelling the one in flight: method
 * "GET" or "POST", the url and a non-empty referer on the allowed hosts, a form body of at most
 * 1 MiB (null for none), pdf non-zero to have a House report PDF's text extracted, and a token
 * that is not 0. The answer comes later through qiv_congress_received with the same token. An
 * invalid request is answered at once, before the call returns, with status 0, kind 3 (pdf) or 0,
 * and "Invalid official disclosure request.". After kesto_congress_stop nothing is answered. */
void kesto_congress_request(const char* method, const char* url, const char* body, const char* referer,
                            int32_t pdf, uint64_t token);
/* Abandons the request in flight; no answer follows. */
void kesto_congress_cancel(void);
/* Abandons the request in flight and stops the fetcher for the rest of the process. */
void kesto_congress_stop(void);

#ifdef __cplusplus
}
#endif

#endif
