// The conversion worker: the converter and rzkdump, compiled to WebAssembly,
// each on an in-memory file system of its own. One job at a time; the page
// ends the worker to cancel one and starts another.
import create_ostrel from './ostrel.mjs';
import create_rzkdump from './rzkdump.mjs';
import { console_text } from './text.js';

// Each module's own files, apart from the songs' folders: the converter's
// console of the last run, and the preview's renderings.
const kOwn = '/page';
const kConsole = `${kOwn}/console.out`;

let stdout = [];
let stderr = [];

const ready = Promise.all([
  create_ostrel({ preRun: [(module) => module.FS.mkdir(kOwn)] }),
  create_rzkdump({
    preRun: [(module) => {
      module.FS.init(null,
        (byte) => { if (byte !== null) stdout.push(byte); },
        (byte) => { if (byte !== null) stderr.push(byte); });
      module.FS.mkdir(kOwn);
    }],
  }),
]);

function clear_own(module) {
  for (const file of module.FS.readdir(kOwn))
    if (file !== '.' && file !== '..') module.FS.unlink(`${kOwn}/${file}`);
}

// ostrel with these arguments; its exit status, its console in kConsole.
function ostrel(module, args) {
  clear_own(module);
  return module.ccall('web_ostrel', 'number', ['string', 'string'], [args.join('\n'), kConsole]);
}

// rzkdump with these arguments, through its main; what it printed, byte for byte.
function rzkdump(module, ...args) {
  clear_own(module);
  stdout = [];
  stderr = [];
  const status = module.callMain(args);
  module._fflush(0);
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

function convert([module, tool], job, request) {
  const folder = fresh_folder(module, job);
  const tool_folder = fresh_folder(tool, job);
  try {
    const song = file_system_name(request.name);
    const config = request.config.name;
    for (const m of [module, tool]) {
      m.FS.writeFile(song, new Uint8Array(request.song));
      m.FS.writeFile(config, new Uint8Array(request.config.bytes));
    }
    const args = [song, ...request.switches];
    if (config !== 'rzk.cfg') args.push('//' + config);
    const started = performance.now();
    const status = ostrel(module, args);
    const fm_name = output_name(song);
    const fm = status === 0 ? module.FS.readFile(fm_name) : null;
    const dropped = module.FS.analyzePath(kConsole + '.dropped').exists
      ? Number(text(module.FS.readFile(kConsole + '.dropped'))) : 0;
    postMessage({ type: 'converted', job, args, status, console: module.FS.readFile(kConsole),
                  console_dropped: dropped, fm, fm_name, milliseconds: performance.now() - started });
    if (!fm) return;
    tool.FS.writeFile(fm_name, fm);

    const report = rzkdump(tool, '--compare', song, fm_name, '--config', config);
    const json = rzkdump(tool, '--compare', song, fm_name, '--config', config, '--json');
    postMessage({ type: 'compared', job, status: report.status, text: report.out, json: json.out,
                  error: text(report.err) });

    const preview = rzkdump(tool, '--config', config, '--midi', `${kOwn}/preview.mid`, '--svg', `${kOwn}/roll.svg`, fm_name);
    if (preview.status !== 0) {
      postMessage({ type: 'previewed', job, error: text(preview.err) });
      return;
    }
    const midi = tool.FS.readFile(`${kOwn}/preview.mid`);
    const svg = text(tool.FS.readFile(`${kOwn}/roll.svg`));
    stderr = [];
    if (tool.ccall('web_parts', 'number', ['string', 'string'], [fm_name, `${kOwn}/parts.txt`]) !== 0) {
      postMessage({ type: 'previewed', job, error: text(Uint8Array.from(stderr)) });
      return;
    }
    const parts = console_text(tool.FS.readFile(`${kOwn}/parts.txt`)).split('\n').filter((l) => l !== '').map((line) => {
      const tab = line.indexOf('\t');
      return { part: Number(line.slice(0, tab)), name: line.slice(tab + 1) };
    });
    postMessage({ type: 'previewed', job, midi, svg, parts, error: '' });
  } finally {
    remove_folder(module, folder);
    remove_folder(tool, tool_folder);
  }
}

// Each switch checked by the converter itself: its message when it refuses
// it, or an empty text. No song is read: the configuration named is never
// found, which ends every run that gets past the switches.
function check_switches([module], job, switches) {
  const folder = fresh_folder(module, job);
  try {
    const verdicts = switches.map((field) => {
      ostrel(module, ['unread.mid', field, '//unread.cfg']);
      const line = text(module.FS.readFile(kConsole)).split('\n')[1] || '';
      return line.startsWith('Error!') ? line : '';
    });
    postMessage({ type: 'switches', job, verdicts });
  } finally {
    remove_folder(module, folder);
  }
}

onmessage = async (event) => {
  const request = event.data;
  try {
    const modules = await ready;
    if (request.type === 'convert') convert(modules, request.job, request);
    else if (request.type === 'switches') check_switches(modules, request.job, request.switches);
  } catch (error) {
    postMessage({ type: 'failed', job: request.job, error: String(error && error.message || error) });
  }
};

ready.then(() => postMessage({ type: 'ready' }),
           (error) => postMessage({ type: 'failed', job: -1, error: String(error) }));
