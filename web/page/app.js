// The page: songs in, the converter's results out. Conversions run in a
// worker (convert_worker.js), one after the other; the preview renders in
// another (synth_worker.js).
import { Converter } from './converter.js';
import { Player } from './player.js';
import { render_report } from './report_view.js';
import { zip_store } from './zip.js';
import { console_text, format_size } from './text.js';

// Larger songs are refused before they are read: the worker holds a song, its
// conversion and its comparison in memory at once.
const kLargestSong = 32 * 1024 * 1024;
const kBundledConfig = 'examples/rzk.cfg (bundled)';
// A conversion running this long can be cancelled.
const kCancelAfterMs = 1000;

const $ = (id) => document.getElementById(id);

const state = {
  songs: [],            // { id, name, bytes, result }
  selected: null,
  config: { label: kBundledConfig, name: 'rzk.cfg', bytes: null, edited: false },
  switches: [],
  switch_errors: [],
  next_id: 1,
};

const converter = new Converter({
  on_busy: show_busy,
  on_broken: (error) => show_message(`The converter could not be started (${error}). The page must be served ` +
                                     'over HTTP, with its folder whole.'),
});
const player = new Player({
  play: $('play'), seek: $('seek'), clock: $('clock'), status: $('player-status'), parts: $('parts'),
});

function show_message(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

function show_busy(busy) {
  $('busy').hidden = !busy;
  $('cancel').hidden = true;
  if (!busy) return;
  $('busy-text').textContent = `Converting ${busy.name}…`;
  setTimeout(() => { if (converter.current && converter.current.request === busy) $('cancel').hidden = false; },
             kCancelAfterMs);
}

// ---- configuration ----

function config_bytes() {
  if (state.config.edited || !state.config.bytes) return new TextEncoder().encode($('config-text').value);
  return state.config.bytes;
}

function set_config(label, name, bytes) {
  state.config = { label, name, bytes, edited: false };
  $('config-name').textContent = label;
  $('config-text').value = new TextDecoder('utf-8').decode(bytes);
}

// The converter reads the configuration by this name; a name it would take
// for a switch or a path is replaced.
function config_file_name(name) {
  const safe = name.replace(/[\/\\*?\n\r\0]/g, '_');
  return /^[-/]/.test(safe) || safe === '' ? '_' + safe : safe;
}

// ---- switches ----

// Each switch from its fields; an empty field leaves the converter's default.
// The chorus switch sets both values, so a field left empty is written as
// its default.
const kSwitches = [
  { fields: ['reverb'], make: ([v]) => `/e${v}` },
  { fields: ['chorus_level', 'chorus_type'], make: ([level, type]) => `/c${level || '110'},${type || '4'}` },
  { fields: ['main_volume'], make: ([v]) => `/v${v}` },
  { fields: ['drum_volume'], make: ([v]) => `/d${v}` },
];

function given_switches() {
  const form = $('switches');
  return kSwitches.map((sw) => ({ sw, values: sw.fields.map((name) => form.elements[name].value.trim()) }))
    .filter(({ values }) => values.some((v) => v !== ''))
    .map(({ sw, values }) => ({ fields: sw.fields, arg: sw.make(values) }));
}

async function check_switches() {
  const given = given_switches();
  const args = given.map((g) => g.arg);
  const verdicts = await converter.check_switches(args);
  const refused = verdicts.filter((v) => v !== '');
  $('switch-message').textContent = refused.join(' ');
  for (const input of $('switches').elements) input.classList.remove('invalid');
  given.forEach(({ fields }, i) => {
    if (!verdicts[i]) return;
    // The chorus's message says which of its two values is too big.
    const field = fields.length === 1 ? fields[0] : verdicts[i].includes('second') ? fields[1] : fields[0];
    $('switches').elements[field].classList.add('invalid');
  });
  state.switches = args;
  state.switch_errors = refused;
  return refused.length === 0;
}

// ---- songs ----

function add_files(files) {
  const dropped = performance.now();
  const songs = [];
  for (const file of files) {
    if (/\.cfg$/i.test(file.name)) {
      file.arrayBuffer().then((b) => {
        set_config(file.name, config_file_name(file.name), new Uint8Array(b));
        convert_all();
      });
      continue;
    }
    if (file.size > kLargestSong) {
      show_message(`${file.name} is ${format_size(file.size)}: the page converts songs of up to ` +
                   `${format_size(kLargestSong)}. It was not read.`);
      continue;
    }
    songs.push(file);
  }
  if (songs.length === 0) return;
  show_message('');
  Promise.all(songs.map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })))
    .then((read) => {
      for (const { name, bytes } of read) {
        // A song dropped again replaces the one of its name.
        let song = state.songs.find((s) => s.name === name);
        if (!song) {
          song = { id: state.next_id++, name };
          state.songs.push(song);
        }
        song.bytes = bytes;
        song.result = null;
        convert(song, dropped);
      }
      select(state.songs.find((s) => s.name === read[0].name));
      render_song_list();
    });
}

// `since` is when the user gave the song, for the time until its console shows.
function convert(song, since = performance.now()) {
  song.result = { pending: true };
  song.dropped = since;
  converter.convert({
    name: song.name, song: song.bytes, config: { name: state.config.name, bytes: config_bytes() },
    switches: state.switches,
  }, (update) => on_update(song, update));
}

async function convert_all() {
  if (!(await check_switches())) {
    show_message('A switch is refused; the songs are converted again once it is corrected.');
    return;
  }
  show_message('');
  for (const song of state.songs) convert(song);
  render_song_list();
  if (state.selected) show_song(state.selected);
}

function on_update(song, update) {
  const result = song.result;
  if (update.type === 'converted') {
    Object.assign(result, update, { pending: false, shown_ms: performance.now() - song.dropped });
  } else if (update.type === 'compared') {
    result.report = update;
  } else if (update.type === 'previewed') {
    result.preview = update;
  } else if (update.type === 'cancelled' || update.type === 'failed') {
    Object.assign(result, { pending: false, status: -1, failure: update.type, error: update.error });
  }
  render_song_list();
  if (state.selected === song) show_song(song, update.type);
}

function select(song) {
  state.selected = song;
  render_song_list();
  show_song(song);
}

function badge(song) {
  const r = song.result;
  if (!r || r.pending) return ['converting', 'converting…'];
  if (r.failure === 'cancelled') return ['error', 'cancelled'];
  if (r.status !== 0) return ['error', 'not converted'];
  return ['ok', 'converted'];
}

function render_song_list() {
  const list = $('song-list');
  list.replaceChildren(...state.songs.map((song) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'song-tab' + (song === state.selected ? ' selected' : '');
    const [kind] = badge(song);
    button.innerHTML = `<span class="dot ${kind}"></span>`;
    button.append(song.name);
    button.addEventListener('click', () => select(song));
    return button;
  }));
  $('empty').hidden = state.songs.length > 0;
  update_zip();
}

function blob_link(link, bytes, name, type) {
  if (link.href && link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.hidden = false;
}

function update_zip() {
  const done = state.songs.filter((s) => s.result && s.result.fm);
  const link = $('zip-link');
  if (done.length < 2) {
    link.hidden = true;
    return;
  }
  // Two songs may make outputs of one name; later ones get a number.
  const taken = new Set();
  const files = done.map((s) => {
    let name = s.result.fm_name;
    for (let n = 2; taken.has(name); n++) name = s.result.fm_name.replace(/\.fm$/, `-${n}.fm`);
    taken.add(name);
    return { name, bytes: s.result.fm };
  });
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(zip_store(files));
  link.textContent = `Download all ${files.length} .fm files (zip)`;
  link.hidden = false;
}

function failure_message(song, r) {
  if (r.failure === 'cancelled') return `The conversion of ${song.name} was cancelled.`;
  if (r.failure === 'failed') return `The conversion of ${song.name} failed: ${r.error}`;
  const lines = console_text(r.console).split('\n').filter((l) => l.trim() !== '');
  const said = lines.slice(1).find((l) => /error|not smf|no track|not format/i.test(l)) || lines[lines.length - 1];
  const what = /It's not SMF|no track header/i.test(said) ? `${song.name} is not a Standard MIDI File`
    : /rzk\.cfg|def\. file|\.cfg/i.test(said) ? `The configuration ${state.config.label} is broken`
    : /Too large|Too many|more than/i.test(said) ? `${song.name} is larger than the converter accepts`
    : `ostrel could not convert ${song.name}`;
  return `${what}: ostrel says “${said.trim()}”.`;
}

function show_song(song, what) {
  $('song-view').hidden = !song;
  if (!song) return;
  const r = song.result || { pending: true };
  const [kind, label] = badge(song);
  $('song-title').textContent = song.name;
  $('song-status').className = `badge ${kind}`;
  $('song-status').textContent = label;
  if (what && what !== 'converted' && what !== 'cancelled' && what !== 'failed') {
    if (what === 'compared') show_report(song, r);
    if (what === 'previewed') show_preview(song, r);
    return;
  }
  $('command-line').textContent = r.args ? ['ostrel', ...r.args].join(' ') : '';
  $('console').textContent = r.console ? console_text(r.console) : r.pending ? 'Converting…' : '';
  $('console-cut').hidden = !r.console_dropped;
  if (r.console_dropped) {
    $('console-cut').textContent = `ostrel printed ${format_size(r.console_dropped)} more than the ` +
      `${format_size(r.console.length)} shown here and in the console text.`;
  }
  $('console').dataset.shownMs = r.console ? String(Math.round(r.shown_ms)) : '';
  $('convert-time').textContent = r.console ? `converted in ${r.milliseconds.toFixed(0)} ms` : '';
  if (r.console) blob_link($('console-link'), r.console, song.name.replace(/\.[^.]*$/, '') + '.txt', 'text/plain');
  else $('console-link').hidden = true;
  if (r.fm) blob_link($('fm-link'), r.fm, r.fm_name, 'application/octet-stream');
  else $('fm-link').hidden = true;
  const failed = !r.pending && r.status !== 0;
  $('song-message').textContent = failed ? failure_message(song, r) : '';
  $('song-message').hidden = !failed;
  document.querySelector('.song-grid').classList.toggle('failed', failed);
  show_report(song, r);
  show_preview(song, r);
}

function show_report(song, r) {
  const report = r.report;
  const box = $('report');
  if (!report) {
    box.replaceChildren();
    box.textContent = r.pending || r.status === 0 ? 'Comparing…' : 'No comparison: the song was not converted.';
    $('json-link').hidden = true;
    return;
  }
  if (report.status !== 0) {
    box.textContent = report.error || 'The comparison did not run.';
    $('json-link').hidden = true;
    return;
  }
  box.replaceChildren(render_report(console_text(report.text)));
  blob_link($('json-link'), report.json, song.name.replace(/\.[^.]*$/, '') + '.compare.json', 'application/json');
}

function show_preview(song, r) {
  const roll = $('roll');
  const preview = r.preview;
  if (!preview || preview.error) {
    roll.textContent = preview ? preview.error : r.pending || r.status === 0 ? 'Drawing…' : '';
    player.load(null);
    return;
  }
  roll.innerHTML = preview.svg;
  player.load({ key: song.id + ':' + r.job, midi: preview.midi, parts: preview.parts });
}

// ---- wiring ----

function wire_drop() {
  const zone = $('drop');
  for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (e) => {
      e.preventDefault();
      zone.classList.add('dragging');
    });
  }
  document.addEventListener('dragleave', (e) => {
    if (e.target === document.documentElement || !e.relatedTarget) zone.classList.remove('dragging');
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    zone.classList.remove('dragging');
    if (e.dataTransfer && e.dataTransfer.files.length) add_files([...e.dataTransfer.files]);
  });
  // The zone itself opens the file picker too, by click or by keyboard.
  zone.addEventListener('click', (e) => {
    if (!e.target.closest('.button')) $('song-input').click();
  });
  zone.addEventListener('keydown', (e) => {
    if (e.target === zone && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      $('song-input').click();
    }
  });
  $('song-input').addEventListener('change', (e) => {
    add_files([...e.target.files]);
    e.target.value = '';
  });
}

function wire_config() {
  let timer = null;
  $('config-text').addEventListener('input', () => {
    if (!state.config.edited) {
      state.config.edited = true;
      $('config-name').textContent = `${state.config.label}, edited here`;
    }
    clearTimeout(timer);
    timer = setTimeout(convert_all, 250);
  });
  $('config-input').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    set_config(file.name, config_file_name(file.name), new Uint8Array(await file.arrayBuffer()));
    convert_all();
  });
  $('config-reset').addEventListener('click', async () => {
    await load_bundled_config();
    convert_all();
  });
}

function wire_switches() {
  let timer = null;
  $('switches').addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(convert_all, 250);
  });
  $('switches').addEventListener('submit', (e) => e.preventDefault());
}

async function load_bundled_config() {
  const bytes = new Uint8Array(await (await fetch('rzk.cfg')).arrayBuffer());
  set_config(kBundledConfig, 'rzk.cfg', bytes);
}

async function main() {
  wire_drop();
  wire_config();
  wire_switches();
  $('cancel').addEventListener('click', () => converter.cancel());
  $('roll-fit').addEventListener('click', () => {
    const fit = $('roll').classList.toggle('fit');
    $('roll-fit').setAttribute('aria-pressed', String(fit));
    $('roll-fit').textContent = fit ? 'Actual size' : 'Fit to width';
  });
  $('demo-button').addEventListener('click', async () => {
    const bytes = await (await fetch('demo.mid')).arrayBuffer();
    add_files([new File([bytes], 'demo.mid')]);
  });
  $('soundfont-input').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) player.set_soundfont(file.name, await file.arrayBuffer(), $('soundfont-name'));
  });
  await load_bundled_config();
  player.set_soundfont('TimGM6mb (bundled)', null, $('soundfont-name'));
  document.body.dataset.ready = 'true';
}

main();
