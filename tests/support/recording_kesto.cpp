#include "support/recording_kesto.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace recording_kesto {
namespace {

constexpr double proportionalAdvance = 0.55;
constexpr double monoAdvance = 0.6;
constexpr double lineHeightFactor = 1.2;
constexpr std::size_t maxKeyCharacters = 128;
constexpr std::size_t maxNameCharacters = 128;
constexpr std::size_t maxPrefBytes = 1'048'576;
constexpr double minTextScale = 0.8;
constexpr double maxTextScale = 1.4;

// Removes the data directory when the test program ends.
struct DataDirectory {
    std::filesystem::path path;
    ~DataDirectory() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct State {
    std::vector<Call> calls;
    Answers answers;
    std::map<std::string, std::string> prefs;
    DataDirectory dataDirectory;
    std::string dataPath;
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> cryptoKeys;
    std::map<std::int32_t, std::uint64_t> cryptoNonces;
    std::optional<std::string> cryptoState;
    std::vector<std::string> cryptoStateKeptAside;
    std::uint8_t randomByte = 0;
    std::string keychainReason;

    CryptoCallbacks crypto;
};

State& state() {
    static State instance;
    return instance;
}

std::string_view view(const char* text) { return text ? std::string_view{text} : std::string_view{}; }

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

Call& record(Kind kind) { return state().calls.emplace_back(Call{.kind = kind}); }

Call& recordRect(Kind kind, std::uint32_t color, double x, double y, double w, double h) {
    Call& call = record(kind);
    call.color = color;
    call.x = x, call.y = y, call.w = w, call.h = h;
    return call;
}

bool validKey(const char* key) {
    const std::string_view text = view(key);
    return !text.empty() && characters(text) <= maxKeyCharacters;
}

bool validFileName(std::string_view name) {
    if (name.empty() || characters(name) > maxNameCharacters || name == "." || name == "..") return false;
    for (const char byte : name) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '/' || byte == '\\' || code < 0x20 || code == 0x7F) return false;
    }
    return true;
}

constexpr std::size_t addressTextCapacity = 43;
constexpr std::size_t maxRandomBytes = 1024;
constexpr std::size_t maxCryptoStateBytes = 1'048'576;
// Where the recorded platform says the state file is.
constexpr const char* recordedStatePath = "/data/crypto-v1.json";
constexpr std::int32_t cryptoSlots = 4;

bool validKeySlot(std::int32_t slot, std::int32_t role) {
    return slot >= 0 && slot < cryptoSlots && (role == 0 || (role == 1 && slot % 2 == 0));
}

// Whether the Keychain answers; a failure leaves its reason, a success clears it.
bool keychainAnswers() {
    state().keychainReason = state().answers.keychainAvailable ? "" : state().answers.keychainReason;
    return state().answers.keychainAvailable;
}

template <typename Map>
auto answerFor(const Map& map, std::int32_t surface, std::int32_t action) {
    const auto found = map.find({surface, action});
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

} // namespace

void reset() {
    State& s = state();
    s.calls.clear();
    s.answers = Answers{};
    s.prefs.clear();
    s.dataPath.clear();
    s.cryptoKeys.clear();
    s.cryptoNonces.clear();
    s.cryptoState.reset();
    s.randomByte = 0;
    s.keychainReason.clear();

    s.crypto = CryptoCallbacks{};
    if (!s.dataDirectory.path.empty()) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(s.dataDirectory.path, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

const std::vector<Call>& calls() { return state().calls; }

void clearCalls() { state().calls.clear(); }

std::vector<Call> callsOf(Kind kind) {
    std::vector<Call> found;
    for (const Call& call : state().calls)
        if (call.kind == kind) found.push_back(call);
    return found;
}

std::vector<std::string> drawnTexts() {
    std::vector<std::string> texts;
    for (const Call& call : state().calls)
        if (call.kind == Kind::text) texts.push_back(call.text);
    return texts;
}

Answers& answers() { return state().answers; }

CryptoCallbacks& cryptoCallbacks() { return state().crypto; }

std::map<std::string, std::string>& prefs() { return state().prefs; }

std::map<std::pair<std::int32_t, std::int32_t>, std::string>& cryptoKeys() { return state().cryptoKeys; }

std::map<std::int32_t, std::uint64_t>& cryptoNonces() { return state().cryptoNonces; }

std::optional<std::string>& cryptoState() { return state().cryptoState; }
std::vector<std::string>& cryptoStateKeptAside() { return state().cryptoStateKeptAside; }

const std::filesystem::path& dataDirectory() {
    DataDirectory& directory = state().dataDirectory;
    if (directory.path.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string{base && *base ? base : "/tmp"} + "/qiv-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        directory.path = pattern;
    }
    return directory.path;
}

double textWidth(std::string_view text, bool mono, double size) {
    return size * (mono ? monoAdvance : proportionalAdvance) * static_cast<double>(characters(text));
}

double textHeight(double size) { return size * lineHeightFactor; }

} // namespace recording_kesto

using namespace recording_kesto;

extern "C" {

void kesto_run(void) { record(Kind::run); }

int32_t kesto_prompt(const char* title, const char* defaultText, char* out, size_t capacity) {
    Call& call = record(Kind::prompt);
    call.text = view(title);
    call.text2 = view(defaultText);
    const std::optional<std::string>& answer = state().answers.promptAnswer;
    if (out == nullptr || capacity == 0) return call.value = -1;
    if (!answer) return call.value = 0;
    if (answer->size() + 1 > capacity) return call.value = -1;
    std::memcpy(out, answer->c_str(), answer->size() + 1);
    return call.value = 1;
}

size_t kesto_clock(char* out, size_t size, int32_t withDate) {
    record(Kind::clock).value = withDate;
    const Answers& a = state().answers;
    return base::utf8::copyTerminated(withDate ? a.clockWithDate : a.clock, out, size);
}

void kesto_chrome_metrics(double* headerHeight, double* leadingInset) {
    record(Kind::chromeMetrics);
    if (headerHeight) *headerHeight = state().answers.headerHeight;
    if (leadingInset) *leadingInset = state().answers.leadingInset;
}

double kesto_sidebar_progress(int32_t visible) {
    record(Kind::sidebarProgress).value = visible;
    const std::optional<double>& progress = state().answers.sidebarProgress;
    return progress ? *progress : (visible ? 1.0 : 0.0);
}

uint32_t kesto_accent_color(void) {
    record(Kind::accentColor);
    return state().answers.accentColor;
}

void kesto_relayout(void) { record(Kind::relayout); }
void kesto_flush(void) { record(Kind::flush); }

void kesto_set_cursor(int32_t surface, int32_t kind) {
    Call& call = record(Kind::setCursor);
    call.surface = surface;
    call.value = kind;
}

void kesto_rect(uint32_t color, double x, double y, double w, double h, double radius) {
    recordRect(Kind::rect, color, x, y, w, h).radius = radius;
}

void kesto_stroke(uint32_t color, double x, double y, double w, double h, double radius, double lineWidth) {
    Call& call = recordRect(Kind::stroke, color, x, y, w, h);
    call.radius = radius;
    call.lineWidth = lineWidth;
}

void kesto_line(uint32_t color, double x1, double y1, double x2, double y2, double lineWidth) {
    Call& call = record(Kind::line);
    call.color = color;
    call.x = x1, call.y = y1, call.x2 = x2, call.y2 = y2;
    call.lineWidth = lineWidth;
}

void kesto_gradient(uint32_t top, uint32_t bottom, double x, double y, double w, double h, double radius) {
    Call& call = recordRect(Kind::gradient, top, x, y, w, h);
    call.color2 = bottom;
    call.radius = radius;
}

void kesto_text(int32_t weight, int32_t mono, uint32_t color, const char* text, double x, double y,
                double size) {
    Call& call = record(Kind::text);
    call.value = weight;
    call.mono = mono != 0;
    call.color = color;
    call.text = view(text);
    call.x = x, call.y = y;
    call.size = size;
}

double kesto_text_width(int32_t weight, int32_t mono, const char* text, double size) {
    Call& call = record(Kind::textWidth);
    call.value = weight;
    call.mono = mono != 0;
    call.text = view(text);
    call.size = size;
    return textWidth(view(text), mono != 0, size);
}

double kesto_text_height(int32_t weight, int32_t mono, double size) {
    Call& call = record(Kind::textHeight);
    call.value = weight;
    call.mono = mono != 0;
    call.size = size;
    return textHeight(size);
}

void kesto_clip(double x, double y, double w, double h) { recordRect(Kind::clip, 0, x, y, w, h); }

void kesto_clip_rounded(double x, double y, double w, double h, double radius) {
    recordRect(Kind::clipRounded, 0, x, y, w, h).radius = radius;
}

void kesto_unclip(void) { record(Kind::unclip); }

void kesto_push_origin(double x, double y, double w, double h) {
    recordRect(Kind::pushOrigin, 0, x, y, w, h);
}

void kesto_pop_origin(void) { record(Kind::popOrigin); }

void kesto_set_opacity(double opacity) { record(Kind::setOpacity).size = opacity; }
// Keeps no copies: every layer is drawn.
int32_t kesto_layer_begin(uint64_t key, double x, double y, double w, double h) {
    recordRect(Kind::layerBegin, 0, x, y, w, h).pane = key;
    return 0;
}
void kesto_layer_end(void) { record(Kind::layerEnd); }

int32_t kesto_reduce_motion(void) {
    record(Kind::reduceMotion);
    return state().answers.reduceMotion ? 1 : 0;
}

int32_t kesto_font_available(int32_t family) {
    record(Kind::fontAvailable).value = family;
    return state().answers.fontAvailable ? 1 : 0;
}

void kesto_set_frame_timing(int32_t on) { record(Kind::setFrameTiming).value = on; }

void kesto_redraw(void) { record(Kind::redraw); }
void kesto_redraw_after(uint32_t milliseconds) { record(Kind::redrawAfter).value = milliseconds; }

void kesto_hover_tip(int32_t surface, const char* text, double x, double y, double w, double h) {
    Call& call = recordRect(Kind::hoverTip, 0, x, y, w, h);
    call.surface = surface;
    call.text = view(text);
}

void kesto_pulse(int32_t surface, uint32_t color, double x, double y, double w, double h, double radius) {
    Call& call = recordRect(Kind::pulse, color, x, y, w, h);
    call.surface = surface;
    call.radius = radius;
}

int32_t kesto_flash(uint32_t color, double x, double y, double w, double h, double radius, double start,
                    double duration) {
    Call& call = recordRect(Kind::flash, color, x, y, w, h);
    call.radius = radius;
    call.start = start;
    call.duration = duration;
    return state().answers.flashAccepted ? 1 : 0;
}

void kesto_control(int32_t surface, int32_t action, const char* label, uint32_t flags, double x, double y,
                   double w, double h) {
    Call& call = recordRect(Kind::control, 0, x, y, w, h);
    call.surface = surface;
    call.action = action;
    call.text = view(label);
    call.value = flags;
}

void kesto_tab_control(int32_t surface, int32_t action, const char* label, int32_t selected, double x,
                       double y, double w, double h) {
    Call& call = recordRect(Kind::tabControl, 0, x, y, w, h);
    call.surface = surface;
    call.action = action;
    call.text = view(label);
    call.value = selected;
}

void kesto_choice(int32_t surface, int32_t baseAction, const char* optionsJson, int32_t selected, double x,
                  double y, double w, double h) {
    Call& call = recordRect(Kind::choice, 0, x, y, w, h);
    call.surface = surface;
    call.action = baseAction;
    call.text = view(optionsJson);
    call.value = selected;
}

void kesto_control_tip(int32_t surface, int32_t action, const char* tip) {
    Call& call = record(Kind::controlTip);
    call.surface = surface;
    call.action = action;
    call.text = view(tip);
}

int32_t kesto_control_pressed(int32_t surface, int32_t action) {
    Call& call = record(Kind::controlPressed);
    call.surface = surface;
    call.action = action;
    return answerFor(state().answers.pressed, surface, action) ? 1 : 0;
}

int32_t kesto_control_visible(int32_t surface, int32_t action) {
    Call& call = record(Kind::controlVisible);
    call.surface = surface;
    call.action = action;
    return answerFor(state().answers.visible, surface, action) ? 1 : 0;
}

uint64_t kesto_control_token(int32_t surface, int32_t action, uint64_t context) {
    Call& call = record(Kind::controlToken);
    call.surface = surface;
    call.action = action;
    call.context = context;
    return answerFor(state().answers.tokens, surface, action);
}

void kesto_control_menu(int32_t surface, int32_t action, const char* labelsJson) {
    Call& call = record(Kind::controlMenu);
    call.surface = surface;
    call.action = action;
    call.text = view(labelsJson);
}

void kesto_control_menu_tree(int32_t surface, int32_t action, const char* treeJson, int32_t popupOnClick) {
    Call& call = record(Kind::controlMenuTree);
    call.surface = surface;
    call.action = action;
    call.text = view(treeJson);
    call.value = popupOnClick;
}

const char* kesto_control_menu_json(int32_t surface, int32_t action) {
    Call& call = record(Kind::controlMenuJson);
    call.surface = surface;
    call.action = action;
    const auto& menus = state().answers.menuJson;
    const auto found = menus.find({surface, action});
    return found == menus.end() ? nullptr : found->second.c_str();
}

int32_t kesto_control_menu_invoke(int32_t surface, int32_t action, int32_t index) {
    Call& call = record(Kind::controlMenuInvoke);
    call.surface = surface;
    call.action = action;
    call.value = index;
    return answerFor(state().answers.menuInvoke, surface, action) ? 1 : 0;
}

void kesto_forget_pane(uint64_t pane) { record(Kind::forgetPane).pane = pane; }

void kesto_input(int32_t surface, int32_t action, const char* text, const char* placeholder, double x,
                 double y, double w, double h) {
    Call& call = recordRect(Kind::input, 0, x, y, w, h);
    call.surface = surface;
    call.action = action;
    call.text = view(text);
    call.text2 = view(placeholder);
}

int32_t kesto_input_focus(int32_t surface, int32_t action, int32_t selectAll) {
    Call& call = record(Kind::inputFocus);
    call.surface = surface;
    call.action = action;
    call.value = selectAll;
    return answerFor(state().answers.inputFocus, surface, action) ? 1 : 0;
}

void kesto_commit_inputs(void) { record(Kind::commitInputs); }
void kesto_end_input_editing(void) { record(Kind::endInputEditing); }

int32_t kesto_get_theme(void) {
    record(Kind::getTheme);
    return state().answers.dark ? 1 : 0;
}

void kesto_set_theme(int32_t dark) {
    record(Kind::setTheme).value = dark;
    state().answers.dark = dark != 0;
}

int32_t kesto_set_fonts(uint32_t interfaceFamily, uint32_t dataFamily, double textScale) {
    Call& call = record(Kind::setFonts);
    call.value = interfaceFamily;
    call.color = dataFamily;
    call.size = textScale;
    const bool accepted = interfaceFamily <= 1 && std::isfinite(textScale) && textScale >= minTextScale &&
                          textScale <= maxTextScale && state().answers.fontAvailable;
    return accepted ? 1 : 0;
}

void kesto_set_vibrancy(int32_t on) { record(Kind::setVibrancy).value = on; }

size_t kesto_pref_read(const char* key, char* out, size_t capacity) {
    record(Kind::prefRead).text = view(key);
    if (out && capacity > 0) out[0] = '\0';
    if (!validKey(key)) return 0;
    const auto found = state().prefs.find(std::string{key});
    if (found == state().prefs.end()) return 0;
    base::utf8::copyTerminated(found->second, out, capacity);
    return found->second.size();
}

int32_t kesto_pref_write(const char* key, const char* value) {
    Call& call = record(Kind::prefWrite);
    call.text = view(key);
    call.text2 = view(value);
    if (!validKey(key) || value == nullptr || std::strlen(value) > maxPrefBytes) return 0;
    state().prefs[key] = value;
    return 1;
}

int32_t kesto_pref_flush(void) {
    record(Kind::prefFlush);
    return state().answers.prefsFlushed ? 1 : 0;
}

const char* kesto_data_path(const char* name) {
    record(Kind::dataPath).text = view(name);
    if (!state().answers.dataDirectoryUsable || !validFileName(view(name))) return nullptr;
    state().dataPath = (dataDirectory() / name).string();
    return state().dataPath.c_str();
}

int32_t kesto_claim_files(void) {
    record(Kind::claimFiles);
    return state().answers.filesClaim;
}

int32_t kesto_crypto_random(uint8_t* buffer, size_t length) {
    record(Kind::cryptoRandom).value = static_cast<std::int64_t>(length);
    if (buffer == nullptr || length > maxRandomBytes || !state().answers.randomAvailable) return 0;
    for (size_t i = 0; i < length; ++i) buffer[i] = ++state().randomByte;
    return 1;
}

int32_t kesto_crypto_key(int32_t slot, int32_t role, int32_t create, char* out, size_t capacity) {
    Call& call = record(Kind::cryptoKey);
    call.value = slot;
    call.role = role;
    call.create = create != 0;
    if (!validKeySlot(slot, role) || out == nullptr || capacity < addressTextCapacity) return 0;
    out[0] = '\0';
    if (!keychainAnswers()) return 0;
    auto found = state().cryptoKeys.find({slot, role});
    if (found == state().cryptoKeys.end()) {
        if (create == 0) return 0;
        const char digit = static_cast<char>('0' + slot * 2 + role + 1);
        found = state().cryptoKeys.emplace(std::pair{slot, role}, "0x" + std::string(40, digit)).first;
    }
    base::utf8::copyTerminated(found->second, out, capacity);
    return 1;
}

int32_t kesto_crypto_sign(int32_t slot, int32_t role, const uint8_t* digest, uint8_t* out) {
    Call& call = record(Kind::cryptoSign);
    call.value = slot;
    call.role = role;
    if (!validKeySlot(slot, role) || digest == nullptr || out == nullptr || !keychainAnswers()) return 0;
    if (!state().cryptoKeys.contains({slot, role})) return 0;
    std::memcpy(out, state().answers.signature.data(), state().answers.signature.size());
    return 1;
}

int32_t kesto_crypto_sign_raw(const uint8_t* secretKey, const uint8_t* digest, uint8_t* out) {
    record(Kind::cryptoSignRaw);
    if (secretKey == nullptr || digest == nullptr || out == nullptr) return 0;
    std::memcpy(out, state().answers.signature.data(), state().answers.signature.size());
    return 1;
}

int32_t kesto_crypto_recover(const uint8_t* digest, const uint8_t* signature, uint8_t* out) {
    record(Kind::cryptoRecover);
    if (digest == nullptr || signature == nullptr || out == nullptr) return 0;
    if ((signature[64] != 27 && signature[64] != 28) || !state().answers.recoveredKey) return 0;
    std::memcpy(out, state().answers.recoveredKey->data(), state().answers.recoveredKey->size());
    return 1;
}

uint64_t kesto_crypto_nonce(int32_t slot, uint64_t floor) {
    Call& call = record(Kind::cryptoNonce);
    call.value = slot;
    call.context = floor;
    if (floor == 0 || !validKeySlot(slot, 0) || !keychainAnswers()) return 0;
    std::uint64_t& stored = state().cryptoNonces[slot];
    if (stored == UINT64_MAX) return 0;
    stored = std::max(floor, stored + 1);
    return stored;
}

const char* kesto_crypto_keychain_reason(void) {
    record(Kind::cryptoKeychainReason);
    return state().keychainReason.c_str();
}

uint64_t kesto_crypto_state_read(char* buffer, size_t capacity) {
    record(Kind::cryptoStateRead).value = static_cast<std::int64_t>(capacity);
    if (buffer == nullptr || capacity == 0) return 0;
    if (state().answers.cryptoStateUnusable) return UINT64_MAX;
    if (!state().cryptoState) return 0;
    const std::string& text = *state().cryptoState;
    if (text.size() >= capacity) return UINT64_MAX;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}

int32_t kesto_crypto_state_loaded(void) {
    record(Kind::cryptoStateLoaded);
    return state().cryptoState && !state().cryptoState->empty() ? 1 : 0;
}

int32_t kesto_crypto_state_write(const char* json) {
    Call& call = record(Kind::cryptoStateWrite);
    call.text = view(json);
    if (json == nullptr || call.text.size() > maxCryptoStateBytes || !state().answers.cryptoStateWritable)
        return 0;
    state().cryptoState = call.text;
    return 1;
}
const char* kesto_crypto_state_path(void) {
    record(Kind::cryptoStatePath);
    return recordedStatePath;
}

int32_t kesto_crypto_state_set_aside(char* out, size_t capacity) {
    record(Kind::cryptoStateSetAside);
    if (out == nullptr || capacity == 0 || !state().answers.cryptoStateWritable) return 0;
    std::string kept;
    if (state().cryptoState) {
        kept = std::string{recordedStatePath} + ".rejected-" +
               std::to_string(state().cryptoStateKeptAside.size());
        state().cryptoStateKeptAside.push_back(*state().cryptoState);
        state().cryptoState.reset();
    }
    if (kept.size() >= capacity) return 0;
    std::memcpy(out, kept.c_str(), kept.size() + 1);
    return 1;
}

int32_t kesto_set_shortcuts(const char* shortcutsJson) {
    record(Kind::setShortcuts).text = view(shortcutsJson);
    return shortcutsJson != nullptr && state().answers.shortcutsAccepted ? 1 : 0;
}

int32_t kesto_shortcut_capture(int32_t surface, int32_t action) {
    Call& call = record(Kind::shortcutCapture);
    call.surface = surface;
    call.action = action;
    return state().answers.captureAccepted ? 1 : 0;
}

int32_t kesto_shortcut_capture_action(void) {
    record(Kind::shortcutCaptureAction);
    return state().answers.captureAction;
}

double kesto_shortcut_capture_pulse(void) {
    record(Kind::shortcutCapturePulse);
    return state().answers.capturePulse;
}

void kesto_search(int32_t surface, double x, double y, double w, double h) {
    recordRect(Kind::search, 0, x, y, w, h).surface = surface;
}

void kesto_set_command_text(const char* text) { record(Kind::setCommandText).text = view(text); }

int32_t kesto_focus_command(void) {
    record(Kind::focusCommand);
    return state().answers.commandFocusTaken ? 1 : 0;
}

void kesto_show_palette(void) { record(Kind::showPalette); }

void kesto_history_record(const char* command) { record(Kind::historyRecord).text = view(command); }

int32_t kesto_popout_open_checked(int32_t surface, uint64_t pane, const char* title, double x, double y,
                                  double w, double h) {
    Call& call = recordRect(Kind::popoutOpen, 0, x, y, w, h);
    call.surface = surface;
    call.pane = pane;
    call.text = view(title);
    return state().answers.popoutOpens ? 1 : 0;
}

void kesto_popout_focus(int32_t surface) { record(Kind::popoutFocus).surface = surface; }
void kesto_popout_close(int32_t surface) { record(Kind::popoutClose).surface = surface; }

int32_t kesto_preferences_open(void) {
    record(Kind::preferencesOpen);
    return state().answers.preferencesOpen ? 1 : 0;
}

int32_t kesto_choose_file(int32_t save, const char* title, const char* path, char* out, size_t capacity) {
    Call& call = record(Kind::chooseFile);
    call.value = save;
    call.text = view(title);
    call.text2 = view(path);
    if (!out || capacity == 0) return -1;
    out[0] = '\0';
    const std::optional<std::string>& chosen = state().answers.chosenFile;
    if (!chosen) return 0;
    if (chosen->empty() || chosen->size() >= capacity) return -1;
    std::memcpy(out, chosen->data(), chosen->size());
    out[chosen->size()] = '\0';
    return 1;
}

int32_t kesto_open_folder(const char* path) {
    record(Kind::openFolder).text = view(path);
    return state().answers.opensFolders ? 1 : 0;
}

int32_t kesto_open_url(const char* url) {
    record(Kind::openUrl).text = view(url);
    return state().answers.opensLinks ? 1 : 0;
}

int32_t kesto_copy_text(const char* text) {
    record(Kind::copyText).text = view(text);
    return state().answers.copies ? 1 : 0;
}

int32_t kesto_copy_agent_prompt(void) {
    record(Kind::copyAgentPrompt);
    return state().answers.copiesAgentPrompt ? 1 : 0;
}

void kesto_panel_summary(const char* label, const char* value, int32_t isChart) {
    Call& call = record(Kind::panelSummary);
    call.text = view(label);
    call.text2 = view(value);
    call.value = isChart;
}

void kesto_chart_summary(const char* value) { record(Kind::chartSummary).text2 = view(value); }

const char* kesto_rpc_path(void) {
    record(Kind::rpcPath);
    const std::string& path = state().answers.rpcPath;
    return path.empty() ? nullptr : path.c_str();
}

void kesto_request(const char* url, uint64_t token) {
    Call& call = record(Kind::request);
    call.text = view(url);
    call.token = token;
}

void kesto_stream_open(const char* url, uint64_t token) {
    Call& call = record(Kind::streamOpen);
    call.text = view(url);
    call.token = token;
}

void kesto_stream_send(uint64_t token, const char* text) {
    Call& call = record(Kind::streamSend);
    call.text = view(text);
    call.token = token;
}

void kesto_stream_close(uint64_t token) { record(Kind::streamClose).token = token; }

void kesto_crypto_init(KestoCryptoReceived received, KestoCryptoWalletReceived walletReceived,
                       KestoCryptoAddress address) {
    record(Kind::cryptoInit);
    state().crypto = {.received = received, .walletReceived = walletReceived, .address = address};
}

void kesto_crypto_request(int32_t venue, int32_t network, const char* path, const char* body,
                          const char* headers, uint64_t token) {
    Call& call = record(Kind::cryptoRequest);
    call.value = venue;
    call.network = network;
    call.text = view(path);
    call.text2 = view(body);
    call.headers = view(headers);
    call.token = token;
    if (const auto& refusal = state().answers.cryptoRequestRefusal; refusal && cryptoCallbacks().received)
        cryptoCallbacks().received(token, 0, refusal->data(), refusal->size());
}

void kesto_set_toasts_json(const char* json) { record(Kind::setToastsJson).text = view(json); }

void kesto_congress_request(const char* method, const char* url, const char* body, const char* referer,
                            int32_t pdf, uint64_t token) {
    Call& call = record(Kind::congressRequest);
    call.method = view(method);
    call.text = view(url);
    call.text2 = view(body);
    call.headers = view(referer);
    call.value = pdf;
    call.token = token;
}

void kesto_congress_cancel(void) { record(Kind::congressCancel); }

void kesto_congress_stop(void) { record(Kind::congressStop); }

const char* kesto_ui_state(void) {
    record(Kind::uiState);
    return state().answers.uiState.c_str();
}

const char* kesto_ui_action(const char* operation, const char* text, int32_t index, int32_t surface,
                            const char* expectedRevision) {
    Call& call = record(Kind::uiAction);
    call.text = view(operation);
    if (text != nullptr) call.uiText = text;
    call.value = index;
    call.surface = surface;
    if (expectedRevision != nullptr) call.expectedRevision = expectedRevision;
    return state().answers.uiReply.c_str();
}

int32_t kesto_crypto_connect(const char* request, const char* page, const char* script, uint64_t generation) {
    Call& call = record(Kind::cryptoConnect);
    call.text = view(request);
    call.text2 = view(page);
    call.script = view(script);
    call.token = generation;
    return state().answers.walletConnectAccepted ? 1 : 0;
}

void kesto_crypto_disconnect(void) { record(Kind::cryptoDisconnect); }

int32_t kesto_crypto_live_consent(void) {
    record(Kind::cryptoLiveConsent);
    // A copy: the answer may replace the recorder's answers while it runs.
    const std::function<bool()> answer = state().answers.liveConsent;
    return answer && answer() ? 1 : 0;
}

} // extern "C"
