// The recorded replies, frames, schemas and reports the stand-ins serve, kept in the repository
// under tests/fixtures. A missing file throws: a stand-in never serves less than its tests expect.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const fixturesDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures');

export function fixturePath(...parts) {
  return path.join(fixturesDir, ...parts);
}

export function fixture(...parts) {
  return readFileSync(fixturePath(...parts));
}
