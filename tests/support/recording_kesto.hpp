// A recording implementation of the native interface (boundary/kesto.h) for core tests: every
// call is appended to a log that tests inspect, queries answer from settable values, and text
// metrics are exact functions of the text, so layouts can be checked to the point.
//
// Metrics: width = size x 0.55 per UTF-8 character (0.6 for the data font), height = size x 1.2;
// the text scale of kesto_set_fonts does not change them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recording_kesto {

// One value per kesto_* function, named after it.
enum class Kind {
    run,
    prompt,
    clock,
    chromeMetrics,
    sidebarProgress,
    accentColor,
    relayout,
    flush,
    setCursor,
    rect,
    stroke,
    line,
    gradient,
    text,
    textWidth,
    textHeight,
    clip,
    clipRounded,
    unclip,
    pushOrigin,
    popOrigin,
    setOpacity,
    layerBegin,
    layerEnd,
    reduceMotion,
    fontAvailable,
    setFrameTiming,
    redraw,
    redrawAfter,
    hoverTip,
    pulse,
    flash,
    control,
    tabControl,
    choice,
    controlTip,
    controlPressed,
    controlVisible,
    controlToken,
    controlMenu,
    controlMenuTree,
    controlMenuJson,
    controlMenuInvoke,
    forgetPane,
    input,
    inputFocus,
    commitInputs,
    endInputEditing,
    setShortcuts,
    shortcutCapture,
    shortcutCaptureAction,
    shortcutCapturePulse,
    search,
    setCommandText,
    focusCommand,
    showPalette,
    historyRecord,
    getTheme,
    setTheme,
    setFonts,
    setVibrancy,
    prefRead,
    prefWrite,
    prefFlush,
    dataPath,
    claimFiles,
    cryptoRandom,
    cryptoKey,
    cryptoSign,
    cryptoSignRaw,
    cryptoRecover,
    cryptoNonce,
    cryptoKeychainReason,
    cryptoStateRead,
    cryptoStateLoaded,
    cryptoStateWrite,
    cryptoStatePath,
    cryptoStateSetAside,
    popoutOpen,
    popoutFocus,
    popoutClose,
    preferencesOpen,
    chooseFile,
    openFolder,
    openUrl,
    copyText,
    copyAgentPrompt,
    panelSummary,
    chartSummary,
    rpcPath,
    request,
    streamOpen,
    streamSend,
    streamClose,
    cryptoInit,
    cryptoRequest,
    setToastsJson,
    congressRequest,
    congressCancel,
    congressStop,
    uiState,
    uiAction,
    cryptoConnect,
    cryptoDisconnect,
    cryptoLiveConsent,
};

// One recorded call. Members a function has no use for stay at their defaults.
struct Call {
    Kind kind{};
    std::int32_t surface = 0;
    // ActionId, or the base action of a choice.
    std::int32_t action = 0;
    // Colour of a shape or text; the top colour of a gradient; the data family of kesto_set_fonts.
    std::uint32_t color = 0;
    // Bottom colour of a gradient.
    std::uint32_t color2 = 0;
    // The call's small integer: control flags, tab and choice `selected`, text weight, cursor
    // kind, frame-timing, theme and vibrancy switches, input `selectAll`, redraw milliseconds,
    // sidebar `visible`, font family, the prompt's answer, a crypto slot, a random length, a
    // nonce floor, a menu's popup-on-click flag, the index of kesto_control_menu_invoke, the save
    // flag of kesto_choose_file, a summary's chart flag.
    std::int64_t value = 0;
    bool mono = false;
    // Label, drawn text, tip, options JSON, input text, preference key, file name, prompt title,
    // the crypto state text written, a shortcut list JSON, a command text, a recorded command,
    // menu JSON, popout and panel title, URL, folder, copied text, summary label.
    std::string text;
    // Input placeholder, preference value, prompt default text, panel path, summary value.
    std::string text2;
    // Pane id of a popout or of kesto_forget_pane; the key of kesto_layer_begin.
    std::uint64_t pane = 0;
    // Rectangle (a popout's requested geometry), or for a line its first point in x, y and its
    // second in x2, y2.
    double x = 0, y = 0, w = 0, h = 0;
    double x2 = 0, y2 = 0;
    double radius = 0;
    double lineWidth = 0;
    // Text size; opacity; the text scale of kesto_set_fonts.
    double size = 0;
    // Flash start and duration, media-clock seconds.
    double start = 0, duration = 0;
    // Token context of kesto_control_token.
    std::uint64_t context = 0;
    // Crypto key role and create flag.
    std::int32_t role = 0;
    bool create = false;

    // RequestToken of a request or stream; URL, stream text or venue path in `text`, venue body in
    // `text2`, venue headers in `headers`; venue in `value` and network in `network`.
    std::uint64_t token = 0;
    std::string headers;
    std::int32_t network = 0;
    // A disclosure request: its method; url in `text`, form body in `text2`, referer in `headers`,
    // the pdf flag in `value` and the RequestToken in `token`. The toast list JSON is in `text`.
    std::string method;

    // kesto_ui_action: operation in `text`, its text argument in `text2` (none when null), index in
    // `value`, target in `surface` and the expected revision here (none when null).
    std::optional<std::string> uiText;
    std::optional<std::string> expectedRevision;

    // kesto_crypto_connect: the request JSON in `text`, the page in `text2`, the script in
    // `script` and the generation in `token`.
    std::string script;
};

// The answers of the query functions. reset() restores these defaults.
struct Answers {
    double headerHeight = 38;
    double leadingInset = 76;
    // kesto_sidebar_progress answers this when set, else 1 for visible and 0 for hidden.
    std::optional<double> sidebarProgress;
    std::uint32_t accentColor = 0x0A84FFFF;
    bool reduceMotion = false;
    bool fontAvailable = true;
    bool flashAccepted = true;
    bool dark = true;
    // kesto_prompt: the answer of a "Save", none for "Cancel".
    std::optional<std::string> promptAnswer;
    std::string clock = "12:34:56";
    std::string clockWithDate = "Mon 01 Jan 12:34:56";
    // Per (surface, action); an absent pair answers 0.
    std::map<std::pair<std::int32_t, std::int32_t>, bool> pressed;
    std::map<std::pair<std::int32_t, std::int32_t>, bool> visible;
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint64_t> tokens;
    std::map<std::pair<std::int32_t, std::int32_t>, bool> inputFocus;
    // When false kesto_data_path refuses every name, as with an unusable data directory.
    bool dataDirectoryUsable = true;
    // kesto_claim_files's answer: 0 claimed, 1 data directory in use, 2 suite in use, 3 unusable.
    std::int32_t filesClaim = 0;
    // kesto_rpc_path answers null when empty.
    std::string rpcPath;
    // When false every Keychain call (key, sign, nonce) fails and keychainReason is the reason.
    bool keychainAvailable = true;
    std::string keychainReason = "The Secret Service is unavailable";
    // kesto_crypto_connect answers 1 while true.
    bool walletConnectAccepted = true;
    // kesto_crypto_live_consent's answer, asked at the call (a prompt runs the event loop); none
    // declines.
    std::function<bool()> liveConsent;
    // When false kesto_crypto_random fails; else it fills with 0x01, 0x02, ... across calls.
    bool randomAvailable = true;
    // What kesto_crypto_sign (for a stored key) and kesto_crypto_sign_raw write.
    std::array<std::uint8_t, 65> signature = [] {
        std::array<std::uint8_t, 65> bytes{};
        bytes.fill(0x11);
        bytes[64] = 27;
        return bytes;
    }();
    // What kesto_crypto_recover writes for v 27 or 28; none makes it fail.
    std::optional<std::array<std::uint8_t, 65>> recoveredKey;
    // When true kesto_crypto_state_read answers all ones, as for a file that cannot be used.
    bool cryptoStateUnusable = false;
    // When set, kesto_crypto_request answers every request before it returns, with status 0 and
    // this text, as the transport refuses a request it will not send.
    std::optional<std::string> cryptoRequestRefusal;
    // When false kesto_crypto_state_write fails and the stored text stays.
    bool cryptoStateWritable = true;
    // kesto_set_shortcuts, kesto_shortcut_capture and kesto_focus_command answer 1 while true.
    bool shortcutsAccepted = true;
    bool captureAccepted = true;
    bool commandFocusTaken = true;
    // kesto_shortcut_capture_action and kesto_shortcut_capture_pulse.
    std::int32_t captureAction = 0;
    double capturePulse = 0;
    // kesto_control_menu_json per (surface, action); an absent pair answers null.
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> menuJson;
    // kesto_control_menu_invoke accepts every index of these pairs.
    std::map<std::pair<std::int32_t, std::int32_t>, bool> menuInvoke;
    bool popoutOpens = true;
    bool preferencesOpen = true;
    // kesto_pref_flush answers 1 (the store is on disk) while true.
    bool prefsFlushed = true;
    // kesto_choose_file: the path the user chose, none for a cancelled panel.
    std::optional<std::string> chosenFile;
    bool opensFolders = true;
    bool opensLinks = true;
    bool copies = true;
    // kesto_copy_agent_prompt: false as without the bridge program beside qiv.
    bool copiesAgentPrompt = true;
    // What kesto_ui_state and kesto_ui_action answer.
    std::string uiState = R"({"revision":"1"})";
    std::string uiReply = R"({"ok":1,"accepted":1,"pending":0,"native_ui":{"revision":"1"}})";
};

// The callbacks kept by kesto_crypto_init (null until then), so that a test can answer a venue
// request as the native layer would.
struct CryptoCallbacks {
    void (*received)(std::uint64_t token, std::int32_t status, const char* body,
                     std::uint64_t length) = nullptr;
    void (*walletReceived)(std::uint64_t generation, const char* json, std::uint64_t length) = nullptr;
    void (*address)(const std::uint8_t* publicKey, std::uint8_t* address) = nullptr;
};
CryptoCallbacks& cryptoCallbacks();

// Clears the log, the preference store and the data directory's contents and restores the
// default answers, and forgets the crypto callbacks. Call it at the start of every test.
void reset();

const std::vector<Call>& calls();
// Drops the recorded calls alone, keeping the store, the answers and the callbacks.
void clearCalls();
// The recorded calls of one kind, in order.
std::vector<Call> callsOf(Kind kind);
// The texts of the recorded kesto_text calls, in order.
std::vector<std::string> drawnTexts();

Answers& answers();

// The core's preferences as stored by kesto_pref_write, keyed without the "user." prefix.
std::map<std::string, std::string>& prefs();

// The Keychain's trading keys by (slot, role): their address texts. kesto_crypto_key with create
// adds "0x" followed by 40 digits of slot * 2 + role + 1 for a missing valid one.
std::map<std::pair<std::int32_t, std::int32_t>, std::string>& cryptoKeys();
// The last nonce handed out per slot; kesto_crypto_nonce answers max(stored + 1, floor).
std::map<std::int32_t, std::uint64_t>& cryptoNonces();
// The crypto state file's contents; none is a missing file.
std::optional<std::string>& cryptoState();
// What kesto_crypto_state_set_aside moved away, in order; it answers "<path>.rejected-<n>".
std::vector<std::string>& cryptoStateKeptAside();

// The data directory: a private temporary directory made on first use and removed at exit.
const std::filesystem::path& dataDirectory();

// The metric functions themselves, for expected values in tests.
double textWidth(std::string_view text, bool mono, double size);
double textHeight(double size);

} // namespace recording_kesto
