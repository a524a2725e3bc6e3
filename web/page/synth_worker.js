// The preview's synthesizer: fluidsynth (through js-synthesizer) renders
// rzkdump's MIDI rendering of a song offline, as `rzkdump --wav` does, with
// a General MIDI SoundFont. A classic worker: the synthesizer's scripts are
// not modules.
importScripts('vendor/libfluidsynth.js', 'vendor/js-synthesizer.min.js');

const kSampleRate = 44100;
// After the music, the rendering goes on while notes die away, at most this long.
const kTailSeconds = 10;
const kBlock = 4096;

let soundfont = null;   // the SoundFont's bytes; each rendering loads them anew

async function render(midi) {
  await JSSynth.waitForReady();
  const synth = new JSSynth.Synthesizer();
  synth.init(kSampleRate);
  try {
    await synth.loadSFont(soundfont);
    await synth.addSMFDataToPlayer(midi);
    await synth.playPlayer();
    const left = [];
    const right = [];
    let frames = 0;
    let tail = 0;
    while (true) {
      const block = [new Float32Array(kBlock), new Float32Array(kBlock)];
      synth.render(block);
      left.push(block[0]);
      right.push(block[1]);
      frames += kBlock;
      if (synth.isPlayerPlaying()) continue;
      tail += kBlock;
      if (!synth.isPlaying() || tail >= kTailSeconds * kSampleRate) break;
    }
    return { left: join(left, frames), right: join(right, frames) };
  } finally {
    synth.close();
  }
}

function join(blocks, frames) {
  const all = new Float32Array(frames);
  let at = 0;
  for (const b of blocks) {
    all.set(b, at);
    at += b.length;
  }
  return all;
}

onmessage = async (event) => {
  const request = event.data;
  try {
    if (request.type === 'soundfont') {
      soundfont = request.bytes;
      postMessage({ type: 'soundfont', job: request.job });
    } else if (request.type === 'render') {
      if (!soundfont) throw new Error('no SoundFont loaded');
      const started = performance.now();
      const { left, right } = await render(request.midi);
      postMessage({ type: 'rendered', job: request.job, sampleRate: kSampleRate, left, right,
                    milliseconds: performance.now() - started }, [left.buffer, right.buffer]);
    }
  } catch (error) {
    postMessage({ type: 'failed', job: request.job, error: String(error && error.message || error) });
  }
};
