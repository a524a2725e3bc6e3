// The preview player: rzkdump's MIDI rendering of the song, with the parts
// muted or soloed, rendered offline by the synthesizer worker and played
// from memory. Each change of the parts renders it again.
import { silence_tracks } from './midi_mute.js';
import { format_time } from './text.js';

const kBundledSoundFont = 'soundfont/TimGM6mb.sf2';
// A peak below this (about -90 dBFS) is silence.
const kSilence = 1 / 32768;
// The highest peak a preview is played at: -1 dBFS.
const kHighestPeak = 10 ** (-1 / 20);

export class Player {
  constructor(elements) {
    this.el = elements;
    this.preview = null;
    this.parts = [];          // { name, channels: [index], mute, solo }
    this.rendering = null;    // { left, right, sampleRate, seconds }
    this.context = null;
    this.source = null;
    this.offset = 0;          // seconds into the rendering where playback is or will be
    this.started_at = 0;      // context time at which offset 0 would have played
    this.render_job = 0;
    this.soundfont = null;
    this.start_worker();
    elements.play.addEventListener('click', () => (this.source ? this.pause() : this.play()));
    elements.seek.addEventListener('input', () => this.seek(Number(elements.seek.value)));
  }

  start_worker() {
    this.worker = new Worker(new URL('./synth_worker.js', import.meta.url));
    this.worker.onmessage = (e) => this.on_message(e.data);
    if (this.soundfont) this.worker.postMessage({ type: 'soundfont', bytes: this.soundfont });
  }

  async set_soundfont(label, bytes, label_element) {
    try {
      this.soundfont = bytes || await (await fetch(kBundledSoundFont)).arrayBuffer();
      label_element.textContent = label;
    } catch (error) {
      label_element.textContent = `none (${error.message})`;
      return;
    }
    this.worker.postMessage({ type: 'soundfont', bytes: this.soundfont });
    if (this.preview) this.render();
  }

  // A song's preview ({ key, midi, parts }), or null for none.
  load(preview) {
    if (preview && this.preview && preview.key === this.preview.key) return;
    this.stop();
    this.preview = preview;
    this.rendering = null;
    this.offset = 0;
    this.parts = [];
    if (preview) {
      preview.parts.forEach((p, channel) => {
        let part = this.parts[p.part];
        if (!part) part = this.parts[p.part] = { name: p.name, channels: [], mute: false, solo: false };
        if (!part.name && p.name) part.name = p.name;
        part.channels.push(channel);
      });
      this.parts = this.parts.filter(Boolean);
    }
    this.show_parts();
    this.update_controls();
    if (preview) this.render();
    else this.set_status('', 'empty');
  }

  show_parts() {
    const rows = this.parts.map((part, i) => {
      const li = document.createElement('li');
      li.className = 'part';
      const name = document.createElement('span');
      name.className = 'part-name';
      name.textContent = part.name || `part ${i + 1} (no name)`;
      const count = document.createElement('span');
      count.className = 'part-channels';
      count.textContent = part.channels.length === 1 ? '1 channel' : `${part.channels.length} channels`;
      const toggle = (label, field, title) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = `toggle ${field}`;
        b.textContent = label;
        b.title = `${title} ${name.textContent}`;
        b.setAttribute('aria-pressed', String(part[field]));
        b.addEventListener('click', () => {
          part[field] = !part[field];
          b.setAttribute('aria-pressed', String(part[field]));
          this.render();
        });
        return b;
      };
      li.append(toggle('M', 'mute', 'Mute'), toggle('S', 'solo', 'Solo'), name, count);
      return li;
    });
    this.el.parts.replaceChildren(...rows);
  }

  audible_tracks() {
    const soloing = this.parts.some((p) => p.solo);
    const silent = new Set();
    for (const part of this.parts)
      if (part.mute || (soloing && !part.solo)) for (const c of part.channels) silent.add(c);
    return silent;
  }

  render() {
    if (!this.preview || !this.soundfont) return;
    const resume = this.source !== null;
    const position = this.position();
    this.stop();
    this.offset = position;
    this.resume_after_render = resume;
    if (this.render_job && !this.rendering_done) {
      // A rendering of what is no longer asked for: drop it with its worker.
      this.worker.terminate();
      this.start_worker();
    }
    this.rendering = null;
    this.rendering_done = false;
    this.update_controls();
    const job = ++this.render_job;
    this.set_status('Rendering the preview…', 'rendering');
    const midi = silence_tracks(this.preview.midi, this.audible_tracks());
    this.worker.postMessage({ type: 'render', job, midi: midi.buffer }, [midi.buffer]);
  }

  on_message(message) {
    if (message.job !== this.render_job) return;
    if (message.type === 'failed') {
      this.rendering_done = true;
      this.set_status(`The preview could not be rendered: ${message.error}`, 'failed');
      return;
    }
    if (message.type !== 'rendered') return;
    this.rendering_done = true;
    const { left, right, sampleRate } = message;
    let peak = 0;
    for (const channel of [left, right])
      for (let i = 0; i < channel.length; i++) {
        const v = Math.abs(channel[i]);
        if (v > peak) peak = v;
      }
    // As rzkdump --wav does: a rendering louder than -1 dBFS is scaled to
    // peak there, so that the preview never clips.
    const gain = peak > kHighestPeak ? kHighestPeak / peak : 1;
    if (gain !== 1)
      for (const channel of [left, right])
        for (let i = 0; i < channel.length; i++) channel[i] *= gain;
    this.rendering = { left, right, sampleRate, seconds: left.length / sampleRate, peak };
    const level = peak < kSilence ? 'silent'
      : gain === 1 ? `peak ${(20 * Math.log10(peak)).toFixed(1)} dBFS`
      : `peak -1.0 dBFS, gain ${(20 * Math.log10(gain)).toFixed(1)} dB (scaled to peak at -1 dBFS)`;
    // The rendering's own peak, before any gain: what tells a silent part.
    this.el.status.dataset.peak = String(peak);
    this.el.status.dataset.gain = String(gain);
    this.set_status(`${format_time(this.rendering.seconds)} rendered in ${(message.milliseconds / 1000).toFixed(1)} s,` +
                    ` ${level}`, 'rendered');
    this.offset = Math.min(this.offset, this.rendering.seconds);
    this.update_controls();
    if (this.resume_after_render) this.play();
  }

  set_status(text, kind) {
    this.el.status.textContent = text;
    this.el.status.dataset.state = kind;
  }

  position() {
    if (!this.source) return this.offset;
    return Math.min(this.context.currentTime - this.started_at, this.rendering ? this.rendering.seconds : 0);
  }

  play() {
    if (!this.rendering) return;
    if (!this.context) this.context = new AudioContext();
    const r = this.rendering;
    const buffer = this.context.createBuffer(2, r.left.length, r.sampleRate);
    buffer.copyToChannel(r.left, 0);
    buffer.copyToChannel(r.right, 1);
    if (this.offset >= r.seconds) this.offset = 0;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.context.destination);
    source.onended = () => {
      if (this.source !== source) return;
      this.source = null;
      this.offset = 0;
      this.update_controls();
    };
    this.context.resume();
    source.start(0, this.offset);
    this.started_at = this.context.currentTime - this.offset;
    this.source = source;
    this.update_controls();
    this.tick();
  }

  pause() {
    this.offset = this.position();
    this.stop();
    this.update_controls();
  }

  stop() {
    if (!this.source) return;
    const source = this.source;
    this.source = null;
    source.onended = null;
    source.stop();
  }

  seek(seconds) {
    const playing = this.source !== null;
    this.stop();
    this.offset = seconds;
    if (playing) this.play();
    else this.update_controls();
  }

  tick() {
    if (!this.source) return;
    this.update_clock();
    requestAnimationFrame(() => this.tick());
  }

  update_clock() {
    const total = this.rendering ? this.rendering.seconds : 0;
    const now = this.position();
    this.el.clock.textContent = `${format_time(now)} / ${format_time(total)}`;
    if (document.activeElement !== this.el.seek) this.el.seek.value = String(now);
  }

  update_controls() {
    const ready = this.rendering !== null;
    this.el.play.disabled = !ready;
    this.el.play.textContent = this.source ? 'Pause' : 'Play';
    this.el.play.dataset.state = this.source ? 'playing' : 'paused';
    this.el.seek.disabled = !ready;
    this.el.seek.max = ready ? String(this.rendering.seconds) : '0';
    this.update_clock();
  }
}
