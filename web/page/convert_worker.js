// The conversion worker: the converter and rzkdump, compiled to WebAssembly,
// on an in-memory file system. One job at a time; the page ends the worker
// to cancel one and starts another.
import createOstrel from './ostrel.mjs';

// The worker's own files, apart from the songs' folders: the console of the
// last run, and the preview's renderings.
const kOwn = '/page';
const kConsole = `${kOwn}/console.out`;

let stdout = [];
let stderr = [];

const ready = createOstrel({
  preRun: [(module) => {
    module.FS.init(null,
      (byte) => { if (byte !== null) stdout.push(byte); },
      (byte) => { if (byte !== null) stderr.push(byte); });
    module.FS.mkdir(kOwn);
  }],
});

// Runs one of the module's entries; what it printed, byte for byte.
function run(module, name, types, args) {
  for (const file of module.FS.readdir(kOwn))
    if (file !== '.' && file !== '..') module.FS.unlink(`${kOwn}/${file}`);
  stdout = [];
  stderr = [];
  const status = module.ccall(name, 'number', types, args);
  return { status, out: Uint8Array.from(stdout), err: Uint8Array.from(stderr) };
}

const text = (bytes) => new TextDecoder().decode(bytes);

// The name the song gets in the file system: the user's, less what the
// converter's command line would read otherwise (a wildcard, a switch, a
// directory), with ".mid" added when there is no extension to find.
function file_system_name(name) {
  let safe = name.replace(/[\/\\*?\n\r\0]/g, '_');
  if (/^[-/]/.test(safe) || safe === '') safe = '_' + safe;
  if (!safe.includes('.')) safe += '.mid';
  return safe;
}

// The output ostrel names after its input: the extension replaced by ".fm".
function output_name(name) {
  const dot = name.lastIndexOf('.');
  return (dot >= 0 ? name.slice(0, dot) : name) + '.fm';
}

function fresh_folder(module, job) {
  const folder = `/job${job}`;
  module.FS.mkdir(folder);
  module.FS.chdir(folder);
  return folder;
}

function remove_folder(module, folder) {
  module.FS.chdir('/');
  for (const entry of module.FS.readdir(folder))
    if (entry !== '.' && entry !== '..') module.FS.unlink(`${folder}/${entry}`);
  module.FS.rmdir(folder);
}

function convert(module, job, request) {
  const folder = fresh_folder(module, job);
  try {
    const song = file_system_name(request.name);
    const config = request.config.name;
    module.FS.writeFile(song, new Uint8Array(request.song));
    module.FS.writeFile(config, new Uint8Array(request.config.bytes));
    const args = [song, ...request.switches];
    if (config !== 'rzk.cfg') args.push('//' + config);
    const started = performance.now();
    const converted = run(module, 'web_ostrel', ['string', 'string'], [args.join('\n'), kConsole]);
    const fm_name = output_name(song);
    const fm = converted.status === 0 ? module.FS.readFile(fm_name) : null;
    const dropped = module.FS.analyzePath(kConsole + '.dropped').exists
      ? Number(text(module.FS.readFile(kConsole + '.dropped'))) : 0;
    postMessage({ type: 'converted', job, args, status: converted.status, console: module.FS.readFile(kConsole),
                  console_dropped: dropped, fm, fm_name, milliseconds: performance.now() - started });
    if (!fm) return;

    const report = run(module, 'web_compare', ['string', 'string', 'string', 'number'], [song, fm_name, config, 0]);
    const json = run(module, 'web_compare', ['string', 'string', 'string', 'number'], [song, fm_name, config, 1]);
    postMessage({ type: 'compared', job, status: report.status, text: report.out, json: json.out,
                  error: text(report.err) });

    const preview = run(module, 'web_preview', ['string', 'string', 'string', 'string', 'string'],
                        [fm_name, config, `${kOwn}/preview.mid`, `${kOwn}/roll.svg`, `${kOwn}/parts.txt`]);
    if (preview.status !== 0) {
      postMessage({ type: 'previewed', job, error: text(preview.err) });
      return;
    }
    const parts = text(module.FS.readFile(`${kOwn}/parts.txt`)).split('\n').filter((l) => l !== '').map((line) => {
      const tab = line.indexOf('\t');
      return { part: Number(line.slice(0, tab)), name: line.slice(tab + 1) };
    });
    postMessage({ type: 'previewed', job, midi: module.FS.readFile(`${kOwn}/preview.mid`),
                  svg: text(module.FS.readFile(`${kOwn}/roll.svg`)), parts, error: '' });
  } finally {
    remove_folder(module, folder);
  }
}

// Each switch checked by the converter itself: its message when it refuses
// it, or an empty text. No song is read: the configuration named is never
// found, which ends every run that gets past the switches.
function check_switches(module, job, switches) {
  const folder = fresh_folder(module, job);
  try {
    const verdicts = switches.map((field) => {
      run(module, 'web_ostrel', ['string', 'string'], [['unread.mid', field, '//unread.cfg'].join('\n'), kConsole]);
      const line = text(module.FS.readFile(kConsole)).split('\n')[1] || '';
      return line.startsWith('Error!') ? line : '';
    });
    postMessage({ type: 'switches', job, verdicts });
  } finally {
    remove_folder(module, folder);
  }
}

onmessage = async (event) => {
  const module = await ready;
  const request = event.data;
  try {
    if (request.type === 'convert') convert(module, request.job, request);
    else if (request.type === 'switches') check_switches(module, request.job, request.switches);
  } catch (error) {
    postMessage({ type: 'failed', job: request.job, error: String(error && error.message || error) });
  }
};

ready.then(() => postMessage({ type: 'ready' }),
           (error) => postMessage({ type: 'failed', job: -1, error: String(error) }));
