// Silences tracks of a Standard MIDI File: every note-on of those tracks
// gets velocity 0 (which is a note-off), so every time, tempo and length
// stays as it was. rzkdump's MIDI rendering has one track per channel.

function read_varlen(bytes, at) {
  let value = 0;
  for (let i = 0; i < 4; i++) {
    const b = bytes[at.pos++];
    value = (value << 7) | (b & 0x7f);
    if (!(b & 0x80)) break;
  }
  return value;
}

// Data bytes after each channel status (high nibble 8 to E).
const kDataBytes = { 0x8: 2, 0x9: 2, 0xa: 2, 0xb: 2, 0xc: 1, 0xd: 1, 0xe: 2 };

function silence_track(bytes, begin, end) {
  const at = { pos: begin };
  let status = 0;
  while (at.pos < end) {
    read_varlen(bytes, at);
    let b = bytes[at.pos];
    if (b === 0xff) {
      at.pos += 2;
      at.pos += read_varlen(bytes, at);
      continue;
    }
    if (b === 0xf0 || b === 0xf7) {
      at.pos += 1;
      at.pos += read_varlen(bytes, at);
      continue;
    }
    if (b & 0x80) {
      status = b;
      at.pos += 1;
    }
    const kind = status >> 4;
    if (kind === 0x9) bytes[at.pos + 1] = 0;
    at.pos += kDataBytes[kind] || 0;
  }
}

// A copy of `midi` (an ArrayBuffer or Uint8Array) with the tracks whose
// indexes are in `silent` silenced.
export function silence_tracks(midi, silent) {
  const bytes = new Uint8Array(midi).slice();
  const view = new DataView(bytes.buffer);
  let pos = 8 + view.getUint32(4);
  for (let track = 0; pos + 8 <= bytes.length; track++) {
    const length = view.getUint32(pos + 4);
    if (silent.has(track)) silence_track(bytes, pos + 8, Math.min(pos + 8 + length, bytes.length));
    pos += 8 + length;
  }
  return bytes;
}
