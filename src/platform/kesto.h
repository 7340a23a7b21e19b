/* The native platform layer as the core sees it: windows, drawing, controls, text inputs,
 * preferences, the data directory and the agent socket. Every function runs on the main thread,
 * copies every text it is given during the call, and validates its pointers and lengths, answering
 * 0, -1 or null instead of failing. Coordinates are points with the origin at the top left and y
 * growing downward. Colours are Color32 values 0xRRGGBBAA. Texts are NUL-terminated UTF-8.
 *
 * The Qt implementation lives in platform/kesto/; core tests link a recording implementation. */
#ifndef QIV_PLATFORM_KESTO_H
#define QIV_PLATFORM_KESTO_H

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

/* Cursor kinds: 0 arrow, 1 crosshair, 2 open hand, 3 closed hand, 4 resize left-right,
 * 5 resize up-down, 6 pointing hand. Others, negative surfaces and shutdown are ignored. */
void kesto_set_cursor(int32_t surface, int32_t kind);

/* ---- Drawing, only inside qiv_draw ---------------------------------------------------------- */

void kesto_rect(uint32_t color, double x, double y, double w, double h, double radius);
void kesto_stroke(uint32_t color, double x, double y, double w, double h, double radius, double lineWidth);
void kesto_line(uint32_t color, double x1, double y1, double x2, double y2, double lineWidth);
void kesto_gradient(uint32_t top, uint32_t bottom, double x, double y, double w, double h, double radius);
/* Weight 0 regular, 1 medium, 2 semibold, 3 bold (above 3 counts as 3); mono non-zero selects
 * the data font. Size is in points before the user's text scale. */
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
/* The path of a file in the owner-only data directory, or null; owned by the native layer. */
const char* kesto_data_path(const char* name);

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
 * (one that cannot be opened, or a link) or it is empty; all ones ((uint64_t)-1) when it is not a
 * regular file of this user, is `capacity` bytes or larger, or cannot be read. */
uint64_t kesto_crypto_state_read(char* buffer, size_t capacity);
/* Tells this layer that the bytes of the last kesto_crypto_state_read loaded cleanly, so that
 * the first write may replace that file; 1 when that read returned bytes. Without it, the first
 * write of the process moves a non-empty file aside before it writes (see crypto_state.hpp). */
int32_t kesto_crypto_state_loaded(void);
/* 1 when the text (at most 1,048,576 bytes) replaced the state file durably. */
int32_t kesto_crypto_state_write(const char* json);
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
