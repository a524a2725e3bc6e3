// The conversion worker behind a queue: jobs run one at a time, and a
// cancelled job ends the worker, whose place a new one takes.

export class Converter {
  // on_broken(message): the converter could not be started.
  constructor({ on_busy, on_broken }) {
    this.on_busy = on_busy;
    this.on_broken = on_broken;
    this.queue = [];
    this.current = null;
    this.next_job = 1;
    this.start_worker();
  }

  start_worker() {
    this.worker = new Worker(new URL('./convert_worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = (e) => this.on_message(e.data);
    this.worker.onerror = (e) => {
      e.preventDefault();
      const message = e.message || 'the converter could not be started';
      if (this.current) this.fail_current(message);
      else this.on_broken(message);
    };
  }

  // Queues a conversion; `on_update` gets 'converted', 'compared' and
  // 'previewed' (or 'cancelled' or 'failed'). A newer request for the same
  // song replaces one still waiting.
  convert(request, on_update) {
    this.queue = this.queue.filter((job) => !(job.request.type === 'convert' && job.request.name === request.name));
    if (this.current && this.current.request.name === request.name) this.current.stale = true;
    this.push({ type: 'convert', ...request }, on_update, 'previewed');
  }

  // The converter's verdict on each switch: its message or an empty text.
  check_switches(switches) {
    return new Promise((resolve) => {
      this.push({ type: 'switches', switches, name: '' }, (update) => resolve(update.verdicts || switches.map(() => '')),
                'switches');
    });
  }

  push(request, on_update, last) {
    this.queue.push({ request, on_update, last, stale: false });
    this.pump();
  }

  pump() {
    if (this.current || this.queue.length === 0) return;
    const job = this.queue.shift();
    job.request.job = this.next_job++;
    this.current = job;
    if (job.request.type === 'convert') this.on_busy(job.request);
    const transfer = job.request.song ? [job.request.song.slice().buffer] : [];
    const message = { ...job.request };
    if (job.request.song) message.song = transfer[0];
    this.worker.postMessage(message, transfer);
  }

  on_message(update) {
    if (update.type === 'ready') return;
    if (update.type === 'failed' && update.job === -1) {
      this.on_broken(update.error);
      this.fail_current(update.error);
      return;
    }
    const job = this.current;
    if (!job || update.job !== job.request.job) return;
    const done = update.type === job.last || update.type === 'failed' ||
                 (update.type === 'converted' && !update.fm);
    if (!job.stale) job.on_update(update);
    if (update.type === 'failed') {
      // The module may be left in any state: start afresh.
      this.worker.terminate();
      this.start_worker();
    }
    if (done) this.finish();
  }

  finish() {
    this.current = null;
    this.on_busy(null);
    this.pump();
  }

  fail_current(error) {
    const job = this.current;
    if (!job) return;
    if (!job.stale) job.on_update({ type: 'failed', job: job.request.job, error });
    this.worker.terminate();
    this.start_worker();
    this.finish();
  }

  cancel() {
    const job = this.current;
    if (!job) return;
    this.worker.terminate();
    this.start_worker();
    if (!job.stale) job.on_update({ type: 'cancelled', job: job.request.job });
    this.finish();
  }
}
