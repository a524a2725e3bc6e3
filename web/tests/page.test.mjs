// The page in headless chromium: what it converts is what native ostrel
// makes of the same files, byte for byte; its report, roll and preview are
// there; bad input gets its message; the page stays responsive.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  bundled_config, demo, drop_files, run_native_rzkdump, format0_versions, open_page, pick_files, realworld_songs, run_native,
  show_song, site, song_outputs, wait_all_converted,
} from './support.mjs';

async function peak_after(page, click) {
  await click();
  await page.waitForFunction(() => document.querySelector('#player-status').dataset.state === 'rendered',
                             null, { timeout: 60000 });
  return Number(await page.getAttribute('#player-status', 'data-peak'));
}

describe('the demo song', () => {
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  test('dropped: console text and downloaded .fm are native ostrel\'s, the report and the roll are shown', async () => {
    const { page } = browser;
    const native = run_native('demo.mid', demo);
    assert.equal(native.status, 0);
    await drop_files(page, [{ name: 'demo.mid', bytes: demo }]);
    await wait_all_converted(page);
    await show_song(page, 'demo.mid');

    assert.equal(await page.textContent('#console'), native.console.toString('latin1'));
    const outputs = await song_outputs(page);
    assert.deepEqual(outputs.console, native.console);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#fm-link')]);
    assert.equal(download.suggestedFilename(), 'demo.fm');
    assert.deepEqual(readFileSync(await download.path()), native.fm);
    const shown = Number(await page.getAttribute('#console', 'data-shown-ms'));
    console.log(`first conversion shown ${shown} ms after the drop`);
    assert.ok(shown < 1000, `shown ${shown} ms after the drop`);

    await page.waitForSelector('#report .unexplained');
    assert.equal((await page.textContent('#report .unexplained')).trim(), 'Unexplained: none');
    const json_text = await page.evaluate(async () => (await fetch(document.querySelector('#json-link').href)).text());
    assert.equal(json_text, run_native_rzkdump(['--compare', 'demo.mid', 'demo.fm', '--config', 'rzk.cfg', '--json'],
                                               { 'demo.mid': demo, 'demo.fm': native.fm }).toString());
    assert.deepEqual(JSON.parse(json_text).unexplained, []);

    await page.waitForSelector('#roll svg');
    const lanes = await page.textContent('#roll svg');
    for (const part of ['Melody', 'Chords', 'Bass', 'Drums']) assert.ok(lanes.includes(part), part);
    assert.deepEqual(browser.outside, []);
    assert.deepEqual(browser.errors, []);
  });

  test('the preview renders offline: not silent, a part alone is heard, the same part muted is silent', async () => {
    const { page } = browser;
    const whole = await peak_after(page, async () => {});
    assert.ok(whole > 0.05, `peak ${whole}`);
    const bass = page.locator('#parts .part', { hasText: 'Bass' });
    const alone = await peak_after(page, () => bass.locator('.toggle.solo').click());
    assert.ok(alone > 0.01 && alone !== whole, `peak of the bass alone ${alone}`);
    const muted = await peak_after(page, () => bass.locator('.toggle.mute').click());
    assert.ok(muted < 1 / 32768, `peak of the muted bass ${muted}`);
    assert.match(await page.textContent('#player-status'), /silent/);

    // A SoundFont the user picks renders the preview in its turn.
    const picked = await peak_after(page, async () => {
      await page.setInputFiles('#soundfont-input', { name: 'mine.sf2', mimeType: 'application/octet-stream',
                                                     buffer: readFileSync(join(site, 'soundfont/TimGM6mb.sf2')) });
      // The name shows once the SoundFont is read, as its rendering starts.
      await page.waitForFunction(() => document.querySelector('#soundfont-name').textContent === 'mine.sf2');
    });
    assert.ok(picked < 1 / 32768, `peak of the muted bass with the picked SoundFont ${picked}`);
    await bass.locator('.toggle.mute').click();
    await page.waitForFunction(() => document.querySelector('#player-status').dataset.state === 'rendered');
    assert.ok(Number(await page.getAttribute('#player-status', 'data-peak')) > 0.01);
  });

  test('play, pause and seek move through the rendering', async () => {
    const { page } = browser;
    const bass = page.locator('#parts .part', { hasText: 'Bass' });
    await peak_after(page, () => bass.locator('.toggle.mute').click());
    await page.click('#play');
    await page.waitForFunction(() => document.querySelector('#play').dataset.state === 'playing');
    await page.waitForFunction(() => Number(document.querySelector('#seek').value) > 0.3, null, { timeout: 10000 });
    await page.click('#play');
    assert.equal(await page.getAttribute('#play', 'data-state'), 'paused');
    const paused = Number(await page.inputValue('#seek'));
    await page.waitForTimeout(300);
    assert.equal(Number(await page.inputValue('#seek')), paused);
    await page.fill('#seek', '12');
    assert.match(await page.textContent('#clock'), /^0:12 \/ 0:\d\d$/);
  });

  test('a changed configuration converts again at once, to the native bytes of that configuration', async () => {
    const { page } = browser;
    const before = await song_outputs(page);
    const old_link = await page.getAttribute('#fm-link', 'href');
    const changed = bundled_config.toString('latin1').replace('201  KICK2.PCM', '201  BOOM2.PCM');
    const native = run_native('demo.mid', demo, { config: Buffer.from(changed, 'latin1') });
    assert.notDeepEqual(native.fm, before.fm);
    await page.fill('#config-text', changed);
    await page.waitForFunction(() => document.querySelector('#config-name').textContent.includes('edited'));
    await page.waitForFunction((old) => document.querySelector('#fm-link').getAttribute('href') !== old, old_link);
    const after = await song_outputs(page);
    assert.deepEqual(after.fm, native.fm);
    assert.deepEqual(after.console, native.console);
  });
});

test('the page\'s folder holds under 2 MB besides the SoundFont, and the page loads nothing from elsewhere', () => {
  const sizes = {};
  const walk = (dir, prefix) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path, prefix + entry.name + '/');
      else sizes[prefix + entry.name] = statSync(path).size;
    }
  };
  walk(site, '');
  const total = Object.entries(sizes).filter(([name]) => !name.startsWith('soundfont/'))
    .reduce((sum, [, size]) => sum + size, 0);
  console.log(`the page's folder: ${total} bytes besides the SoundFont (${sizes['soundfont/TimGM6mb.sf2']} bytes)`);
  assert.ok(total < 2 * 1024 * 1024, `${total} bytes`);
  for (const name of Object.keys(sizes).filter((n) => /\.(html|js|mjs|css)$/.test(n))) {
    const text = readFileSync(join(site, name), 'latin1');
    assert.doesNotMatch(text, /(src|href)=["']https?:|import[^;]*from ['"]https?:|importScripts\(['"]https?:/, name);
  }
});

describe('bad input', () => {
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  const message = (page) => page.textContent('#song-message');

  test('a file that is not a song, a broken configuration, a song too large: each says so', async () => {
    const { page } = browser;
    const not_song = Buffer.from('these are my notes, not a song\n');
    await drop_files(page, [{ name: 'notes.mid', bytes: not_song }]);
    await wait_all_converted(page);
    await show_song(page, 'notes.mid');
    const native = run_native('notes.mid', not_song);
    assert.equal(native.status, 1);
    assert.deepEqual((await song_outputs(page)).console, native.console);
    assert.equal(await page.isHidden('#fm-link'), true);
    assert.match(await message(page), /^notes\.mid is not a Standard MIDI File: ostrel says “Gee\.\.\. It's not SMF!”/);

    const broken = Buffer.from('*drumset\n');
    await pick_files(page, [{ name: 'demo.mid', bytes: demo }]);
    await page.setInputFiles('#config-input', { name: 'broken.cfg', mimeType: 'text/plain', buffer: broken });
    await page.waitForFunction(() => document.querySelector('#config-name').textContent === 'broken.cfg');
    await wait_all_converted(page);
    await show_song(page, 'demo.mid');
    await page.waitForFunction(() => document.querySelector('#song-message').textContent.includes('broken'));
    const native_broken = run_native('demo.mid', demo, { config: broken, config_name: 'broken.cfg', args: ['//broken.cfg'] });
    assert.equal(native_broken.status, 1);
    assert.deepEqual((await song_outputs(page)).console, native_broken.console);
    assert.match(await message(page), /^The configuration broken\.cfg is broken: ostrel says “error in rzk\.cfg '\*drumset'”/);
    await page.click('#config-reset');
    await page.waitForFunction(() => document.querySelector('#config-name').textContent.includes('bundled'));

    await pick_files(page, [{ name: 'huge.mid', bytes: Buffer.alloc(33 * 1024 * 1024) }]);
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('huge.mid'));
    assert.equal(await page.textContent('#message'), 'huge.mid is 33.0 MB: the page converts songs of up to 32.0 MB. It was not read.');
    assert.deepEqual(browser.errors, []);
  });

  test('switches are refused as the converter refuses them', async () => {
    const { page } = browser;
    const cases = [
      ['reverb', '255', '/e255'], ['reverb', '256', '/e256'], ['reverb', '-40', '/e-40'], ['reverb', '300x', '/e300x'],
      ['reverb', '65791', '/e65791'], ['chorus_level', '256', '/c256,4'], ['chorus_type', '13', '/c110,13'],
      ['chorus_type', '12', '/c110,12'], ['main_volume', '99999', '/v99999'], ['drum_volume', 'loud', '/dloud'],
    ];
    for (const [field, value, native_switch] of cases) {
      const native = run_native('demo.mid', demo, { args: [native_switch] });
      const native_line = native.console.toString('latin1').split('\n')[1];
      const refused = native_line.startsWith('Error!') ? native_line : '';
      await page.fill(`#switches [name=${field}]`, value);
      await page.waitForFunction((want) => document.querySelector('#switch-message').textContent === want, refused,
                                 { timeout: 10000 }).catch(() => {});
      assert.equal(await page.textContent('#switch-message'), refused, `${field} ${value}`);
      assert.equal(await page.evaluate((f) => document.querySelector(`#switches [name=${f}]`).classList.contains('invalid'), field),
                   refused !== '', `${field} ${value} marked`);
      await page.fill(`#switches [name=${field}]`, '');
      await page.waitForFunction(() => document.querySelector('#switch-message').textContent === '');
    }

    // Switches the converter takes convert the songs again, as natively.
    await show_song(page, 'demo.mid');
    const old_link = await page.getAttribute('#fm-link', 'href');
    await page.fill('#switches [name=reverb]', '60');
    await page.fill('#switches [name=chorus_type]', '2');
    await page.waitForFunction(() => document.querySelector('#command-line').textContent ===
                               'ostrel demo.mid /e60 /c110,2');
    await page.waitForFunction((old) => document.querySelector('#fm-link').getAttribute('href') !== old, old_link);
    const native = run_native('demo.mid', demo, { args: ['/e60', '/c110,2'] });
    assert.notDeepEqual(native.fm, run_native('demo.mid', demo).fm);
    assert.deepEqual((await song_outputs(page)).fm, native.fm);
  });
});

describe('the real-world set', () => {
  const songs = realworld_songs();
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  // Every song shown in turn: its console bytes and .fm bytes against native ostrel's.
  async function check_all(page, set) {
    const differing = [];
    const times = [];
    for (const song of set) {
      await show_song(page, song.name);
      times.push(Number((await page.textContent('#convert-time')).match(/(\d+) ms/)[1]));
      const page_outputs = await song_outputs(page);
      const native = run_native(song.name, song.bytes);
      assert.equal(native.status, 0, song.name);
      if (!native.console.equals(page_outputs.console) || !page_outputs.fm || !native.fm.equals(page_outputs.fm))
        differing.push(song.name);
    }
    console.log(`${set.length} songs converted in the page in ${Math.min(...times)} to ${Math.max(...times)} ms each`);
    assert.deepEqual(differing, []);
  }

  test('31 songs picked at once, then their format 0 versions dropped: every console and .fm is native ostrel\'s',
       { skip: songs.length === 0 && 'the real-world set was not fetched' }, async () => {
    const { page } = browser;
    assert.equal(songs.length, 31);
    await pick_files(page, songs);
    await wait_all_converted(page);
    await check_all(page, songs);
    assert.equal(await page.textContent('#zip-link'), 'Download all 31 .fm files (zip)');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#zip-link')]);
    assert.equal(download.suggestedFilename(), 'ostrel-songs.zip');
    const entries = unzip(await download.path());
    assert.deepEqual(Object.keys(entries).sort(), songs.map((s) => s.name.replace(/\.mid$/, '.fm')).sort());
    for (const song of songs)
      assert.ok(entries[song.name.replace(/\.mid$/, '.fm')].equals(run_native(song.name, song.bytes).fm), song.name);

    const format0 = format0_versions(songs);
    await drop_files(page, format0);
    await wait_all_converted(page);
    await check_all(page, format0);
    assert.match(native_console_of(format0[0]), /This is FORMAT 0 file\./);
    assert.deepEqual(browser.errors, []);
    assert.deepEqual(browser.outside, []);
  });
});

// The entries of a zip archive as Python's zipfile reads them, checked
// against their CRCs.
function unzip(path) {
  const script = 'import base64, json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'assert z.testzip() is None\n' +
    'print(json.dumps({i.filename: base64.b64encode(z.read(i)).decode() for i in z.infolist()}))\n';
  const run = spawnSync('python3', ['-c', script, path], { maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, String(run.stderr));
  return Object.fromEntries(Object.entries(JSON.parse(run.stdout)).map(([k, v]) => [k, Buffer.from(v, 'base64')]));
}

function native_console_of(song) {
  return run_native(song.name, song.bytes).console.toString('latin1');
}

test('a converter that cannot start is said so, and a song dropped then does not wait for ever', async () => {
  const browser = await open_page((page) => page.route('**/rzkdump.wasm', (route) => route.fulfill({ status: 404 })));
  try {
    const { page } = browser;
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('could not be started'));
    await drop_files(page, [{ name: 'demo.mid', bytes: demo }]);
    await wait_all_converted(page, 20000);
    await show_song(page, 'demo.mid');
    assert.equal(await page.textContent('#song-status'), 'not converted');
    assert.match(await page.textContent('#song-message'), /^The conversion of demo\.mid failed: /);
  } finally {
    await browser.close();
  }
});

describe('a loud song', () => {
  const song = realworld_songs().find((s) => s.name === 'no_work_song_redfarn.mid');
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  test('its preview is scaled to peak at -1 dBFS, as rzkdump --wav scales it, and never clips',
       { skip: !song && 'the real-world set was not fetched' }, async () => {
    const { page } = browser;
    await drop_files(page, [song]);
    await wait_all_converted(page);
    const peak = await peak_after(page, async () => {});
    const gain = Number(await page.getAttribute('#player-status', 'data-gain'));
    // The synthesizer renders this song past full scale.
    assert.ok(peak > 1, `peak ${peak}`);
    assert.ok(Math.abs(peak * gain - 10 ** (-1 / 20)) < 1e-6, `peak ${peak} at gain ${gain}`);
    assert.match(await page.textContent('#player-status'), /peak -1\.0 dBFS, gain -\d+\.\d dB \(scaled to peak at -1 dBFS\)/);
  });
});

describe('a long conversion', () => {
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  // A track of data bytes without a status byte: the converter reports each
  // one, which takes it seconds for 30 MB.
  function long_song(megabytes) {
    const body = Buffer.alloc(megabytes * 1024 * 1024, 0x40);
    const header = Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0]);
    const chunk = Buffer.alloc(8);
    chunk.write('MTrk');
    chunk.writeUInt32BE(body.length + 4, 4);
    return Buffer.concat([header, chunk, body, Buffer.from([0, 0xff, 0x2f, 0])]);
  }

  test('the page answers a click within 200 ms meanwhile, and the conversion can be cancelled', async () => {
    const { page } = browser;
    await drop_files(page, [{ name: 'demo.mid', bytes: demo }]);
    await wait_all_converted(page);
    await pick_files(page, [{ name: 'long.mid', bytes: long_song(30) }]);
    await page.waitForSelector('#cancel', { state: 'visible', timeout: 10000 });
    // From the click's arrival in the page to the first frame drawn after it.
    await page.evaluate(() => document.addEventListener('click', (e) => {
      requestAnimationFrame(() => { window.click_answered_ms = performance.now() - e.timeStamp; });
    }, { once: true, capture: true }));
    const started = Date.now();
    await page.locator('#song-list .song-tab', { hasText: 'demo.mid' }).click();
    await page.waitForFunction(() => document.querySelector('#song-title').textContent === 'demo.mid' &&
                               window.click_answered_ms !== undefined);
    const answered = await page.evaluate(() => window.click_answered_ms);
    console.log(`a click during the conversion answered in ${answered.toFixed(1)} ms in the page, ` +
                `${Date.now() - started} ms with the test's round trips`);
    assert.ok(answered < 200, `answered in ${answered} ms`);
    assert.equal(await page.isVisible('#busy'), true);
    await page.click('#cancel');
    await page.waitForSelector('#busy', { state: 'hidden' });
    await show_song(page, 'long.mid');
    assert.equal(await page.textContent('#song-status'), 'cancelled');
    assert.equal(await page.textContent('#song-message'), 'The conversion of long.mid was cancelled.');

    // The converter that takes the cancelled one's place converts as before.
    await drop_files(page, [{ name: 'demo.mid', bytes: demo }]);
    await wait_all_converted(page);
    await show_song(page, 'demo.mid');
    assert.deepEqual((await song_outputs(page)).fm, run_native('demo.mid', demo).fm);
  });

  test('left to run, it ends with the converter\'s console, kept to its first 4 MB', async () => {
    const { page } = browser;
    const song = long_song(6);
    const native = run_native('long.mid', song, { console_kept: 4 * 1024 * 1024 });
    const started = Date.now();
    await pick_files(page, [{ name: 'long.mid', bytes: song }]);
    await wait_all_converted(page, 120000);
    console.log(`the long conversion took ${Date.now() - started} ms in the page`);
    await show_song(page, 'long.mid');
    const shown = await song_outputs(page);
    assert.equal(shown.console.length, 4 * 1024 * 1024);
    assert.deepEqual(shown.console, native.console.subarray(0, shown.console.length));
    const more = ((native.console_size - shown.console.length) / 1024 / 1024).toFixed(1);
    assert.equal(await page.textContent('#console-cut'),
                 `ostrel printed ${more} MB more than the 4.0 MB shown here and in the console text.`);
    assert.deepEqual(shown.fm, native.fm);
  });
});
