// What the browser tests share: the page served from its built folder in
// headless chromium, songs put into it as a user would, and the native
// converter run on the same files for the bytes the page must match.
import { spawnSync } from 'node:child_process';
import {
  closeSync, existsSync, mkdtempSync, openSync, readFileSync, readSync, readdirSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../serve.mjs';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the browser tests with make web-test`);
  return value;
}

export const site = required('OSTREL_SITE');
export const native_ostrel = required('OSTREL_NATIVE');
const require = createRequire(join(required('OSTREL_NODE_MODULES'), 'index.js'));
const { chromium } = require('playwright-core');

export const examples = new URL('../../examples/', import.meta.url).pathname;
export const demo = readFileSync(join(examples, 'demo.mid'));
export const bundled_config = readFileSync(join(examples, 'rzk.cfg'));

// The native converter in a fresh folder holding the song and the
// configuration (rzk.cfg unless named): its console bytes (the first
// `console_kept` of them, and their count), exit status and output.
export function run_native(name, song, { config = bundled_config, config_name = 'rzk.cfg', args = [],
                                         console_kept = Infinity } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'ostrel-web-'));
  try {
    writeFileSync(join(folder, name), song);
    writeFileSync(join(folder, config_name), config);
    const out = openSync(join(folder, 'console.out'), 'w');
    const run = spawnSync(native_ostrel, [name, ...args], { cwd: folder, stdio: ['ignore', out, 'inherit'] });
    closeSync(out);
    const console_size = statSync(join(folder, 'console.out')).size;
    const kept = Buffer.alloc(Math.min(console_size, console_kept));
    const read = openSync(join(folder, 'console.out'), 'r');
    readSync(read, kept, 0, kept.length, 0);
    closeSync(read);
    const fm_name = name.replace(/\.[^.]*$/, '') + '.fm';
    const fm = existsSync(join(folder, fm_name)) ? readFileSync(join(folder, fm_name)) : null;
    return { console: kept, console_size, status: run.status, fm };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Native rzkdump in a fresh folder holding these files and rzk.cfg: its
// standard output.
export function run_native_rzkdump(args, files) {
  const folder = mkdtempSync(join(tmpdir(), 'ostrel-web-'));
  try {
    writeFileSync(join(folder, 'rzk.cfg'), bundled_config);
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
    const run = spawnSync(required('RZKDUMP_NATIVE'), args, { cwd: folder });
    if (run.status !== 0) throw new Error(`rzkdump ${args.join(' ')}: ${run.stderr}`);
    return run.stdout;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The real-world set as the native tests fetch it, and format 0 versions of
// its songs made by their merger.
export function realworld_songs() {
  const root = process.env.REALWORLD_DIR;
  if (!root || !existsSync(root)) return [];
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.mid$/i.test(entry.name)) found.push({ name: entry.name, bytes: readFileSync(path) });
    }
  };
  walk(root);
  return found.sort((a, b) => (a.name < b.name ? -1 : 1));
}

export function format0_versions(songs) {
  const merger = required('MERGE_TO_FORMAT0');
  const folder = mkdtempSync(join(tmpdir(), 'ostrel-web-f0-'));
  try {
    return songs.map((song) => {
      const input = join(folder, song.name);
      const output = join(folder, 'f0_' + song.name);
      writeFileSync(input, song.bytes);
      const run = spawnSync(merger, [input, output]);
      if (run.status !== 0) throw new Error(`merge_to_format0 ${song.name}: ${run.stderr}`);
      return { name: 'f0_' + song.name, bytes: readFileSync(output) };
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// `prepare(page)` runs before the page loads (to route its requests).
export async function open_page(prepare = async () => {}) {
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    // As root, chromium runs only without its sandbox.
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  const outside = [];
  const errors = [];
  page.on('request', (r) => { if (!r.url().startsWith(url) && !r.url().startsWith('blob:') && !r.url().startsWith('data:')) outside.push(r.url()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await prepare(page);
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]');
  return {
    page, url, outside, errors,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// Files dropped on the page through a drop event whose DataTransfer holds them.
export async function drop_files(page, files) {
  const transfer = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      dt.items.add(new File([bytes], f.name, { type: 'audio/midi' }));
    }
    return dt;
  }, files.map((f) => ({ name: f.name, data: Buffer.from(f.bytes).toString('base64') })));
  await page.dispatchEvent('#drop', 'dragenter', { dataTransfer: transfer });
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
}

// Files picked through the page's file input.
export async function pick_files(page, files) {
  await page.setInputFiles('#song-input', files.map((f) => ({ name: f.name, mimeType: 'audio/midi', buffer: Buffer.from(f.bytes) })));
}

export async function wait_all_converted(page, timeout = 120000) {
  await page.waitForFunction(() => {
    const tabs = document.querySelectorAll('#song-list .song-tab');
    return tabs.length > 0 && document.querySelectorAll('#song-list .dot.converting').length === 0;
  }, null, { timeout });
}

// Shows a song and waits until its conversion, comparison and preview are there.
export async function show_song(page, name) {
  await page.locator('#song-list .song-tab', { hasText: name }).first().click();
  await page.waitForFunction((n) => document.querySelector('#song-title').textContent === n &&
    !document.querySelector('#song-status').textContent.includes('converting'), name);
}

async function link_bytes(page, selector) {
  const data = await page.evaluate(async (sel) => {
    const link = document.querySelector(sel);
    if (link.hidden) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, selector);
  return data === null ? null : Buffer.from(data, 'base64');
}

// The shown song's console bytes and .fm bytes, as its links hand them out.
export async function song_outputs(page) {
  return { console: await link_bytes(page, '#console-link'), fm: await link_bytes(page, '#fm-link') };
}
