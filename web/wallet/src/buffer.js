// Parts of the sign client call the Node Buffer API unguarded; the bundler points every free
// `Buffer` at this browser implementation, which the guarded calls find on globalThis too.
import { Buffer } from "buffer";

globalThis.Buffer ??= Buffer;
export { Buffer };
