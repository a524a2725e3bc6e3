// The comparison report, as rzkdump prints it, laid out: the heading lines
// as a table, each numbered section as a block whose first line is its
// finding, its indented lines as a list, bar:beat:tick places marked.

const kSection = /^(\d+)\. ([^:]+): (.*)$/;
const kPlace = /\b(\d+:\d+:\d+)\b/g;

function with_places(text) {
  const span = document.createElement('span');
  let last = 0;
  for (const m of text.matchAll(kPlace)) {
    span.append(text.slice(last, m.index));
    const place = document.createElement('span');
    place.className = 'place';
    place.textContent = m[1];
    span.append(place);
    last = m.index + m[1].length;
  }
  span.append(text.slice(last));
  return span;
}

function is_clear(finding) {
  return /^(none|no warnings)\b/.test(finding);
}

export function render_report(text) {
  const root = document.createElement('div');
  const heading = document.createElement('dl');
  heading.className = 'report-heading';
  root.append(heading);
  let list = null;
  for (const line of text.split('\n')) {
    if (line.trim() === '') continue;
    const section = kSection.exec(line);
    if (section) {
      const block = document.createElement('details');
      block.className = 'report-section ' + (is_clear(section[3]) ? 'clear' : 'found');
      block.open = !is_clear(section[3]);
      const summary = document.createElement('summary');
      summary.innerHTML = `<span class="number">${section[1]}</span>`;
      const title = document.createElement('span');
      title.className = 'title';
      title.textContent = section[2];
      summary.append(title, with_places(section[3]));
      block.append(summary);
      list = document.createElement('ul');
      block.append(list);
      root.append(block);
    } else if (/^\s/.test(line) && list) {
      const item = document.createElement('li');
      item.append(with_places(line.trim()));
      list.append(item);
    } else {
      const colon = line.indexOf(': ');
      const key = colon > 0 ? line.slice(0, colon) : line;
      const value = colon > 0 ? line.slice(colon + 2) : '';
      if (key === 'Unexplained' || key === 'Summary') {
        const p = document.createElement('p');
        p.className = key === 'Unexplained' ? (value === 'none' ? 'unexplained clear' : 'unexplained found')
                                            : 'summary';
        const b = document.createElement('strong');
        b.textContent = key + ': ';
        p.append(b, with_places(value));
        root.append(p);
        list = null;
      } else if (list && !/^[A-Z]/.test(line)) {
        const item = document.createElement('li');
        item.append(with_places(line));
        list.append(item);
      } else {
        const dt = document.createElement('dt');
        dt.textContent = key;
        const dd = document.createElement('dd');
        dd.append(with_places(value));
        heading.append(dt, dd);
        list = null;
      }
    }
  }
  return root;
}
