/* Drawing layers of the native platform layer, beside platform/kesto.h and under its rules: only
 * inside qiv_draw, coordinates in points of the frame being drawn.
 *
 * A layer is a run of shapes that often stays the same from frame to frame, inside a rectangle.
 * kesto_layer_begin returns 1 when the layer last drawn under `key` (a fingerprint of everything
 * the layer shows) was drawn again from the native side's copy: the caller draws nothing and does
 * not end it. It returns 0 when the caller draws the layer now and then calls kesto_layer_end,
 * which keeps a copy under the key. Layers do not nest. */
#ifndef QIV_PLATFORM_KESTO_LAYERS_H
#define QIV_PLATFORM_KESTO_LAYERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t kesto_layer_begin(uint64_t key, double x, double y, double w, double h);
void kesto_layer_end(void);

#ifdef __cplusplus
}
#endif

#endif
