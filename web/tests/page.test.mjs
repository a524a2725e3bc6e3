// The page in headless chromium: what it converts is what native ostrel
// makes of the same files, byte for byte; its report, roll and preview are
// there; bad input gets its message; the page stays responsive.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  bundled_config, demo, drop_files, format0_versions, open_page, pick_files, realworld_songs, run_native,
  show_song, song_outputs, wait_all_converted,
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
    const { readFileSync } = await import('node:fs');
    assert.deepEqual(readFileSync(await download.path()), native.fm);
    const shown = Number(await page.getAttribute('#console', 'data-shown-ms'));
    console.log(`first conversion shown ${shown} ms after the drop`);
    assert.ok(shown < 1000, `shown ${shown} ms after the drop`);

    await page.waitForSelector('#report .unexplained');
    assert.equal((await page.textContent('#report .unexplained')).trim(), 'Unexplained: none');
    const json = JSON.parse(await page.evaluate(async () =>
      (await fetch(document.querySelector('#json-link').href)).text()));
    assert.deepEqual(json.unexplained, []);
    assert.equal(json.output.file, 'demo.fm');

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

describe('bad input', () => {
  let browser;
  before(async () => { browser = await open_page(); });
  after(async () => { await browser.close(); });

  const message = (page) => page.textContent('#message');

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
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('broken'));
    const native_broken = run_native('demo.mid', demo, { config: broken, config_name: 'broken.cfg', args: ['//broken.cfg'] });
    assert.equal(native_broken.status, 1);
    assert.deepEqual((await song_outputs(page)).console, native_broken.console);
    assert.match(await message(page), /^The configuration broken\.cfg is broken: ostrel says “error in rzk\.cfg '\*drumset'”/);
    await page.click('#config-reset');
    await page.waitForFunction(() => document.querySelector('#config-name').textContent.includes('bundled'));

    await pick_files(page, [{ name: 'huge.mid', bytes: Buffer.alloc(33 * 1024 * 1024) }]);
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('huge.mid'));
    assert.equal(await message(page), 'huge.mid is 33.0 MB: the page converts songs of up to 32.0 MB. It was not read.');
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
  });
});
