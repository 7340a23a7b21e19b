// The core's command-bar, palette and shortcut entry points for tests and demos that do not look
// at them: no hint, no suggestions, no palette rows, and recorded chords dropped.
#include "platform/qiv.h"

extern "C" {
void qiv_command_draft(const char*, uint64_t) {}
const char* qiv_command_hint(void) { return ""; }
const char* qiv_suggestions(const char*, uint64_t) { return "[]"; }
int32_t qiv_command_opens_ticket(const char*, uint64_t) { return 0; }
const char* qiv_palette_items(const char*, uint64_t) { return "[]"; }
uint64_t qiv_palette_size(void) { return 2; }
void qiv_palette_execute(uint64_t) {}
int32_t qiv_shortcut_recorded(int32_t, const char*, uint64_t) { return 0; }
}
