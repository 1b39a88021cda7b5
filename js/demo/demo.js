// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The page: takes files from the picker or a drop, hands each to the
// worker, and shows its progress and its three digests. One file is hashed
// at a time, so the worker reads each file once per digest, in turn.
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
const results = document.getElementById('results');
const queue = [];
let busy = false;
let nextId = 0;
const views = new Map();

worker.onmessage = ({ data }) => {
  if (data.type === 'engine') {
    document.getElementById('engine').textContent = data.engine;
    return;
  }
  const view = views.get(data.id);
  if (data.type === 'progress') {
    view.bar.value = data.done;
    view.box.dataset.progressUpdates = Number(view.box.dataset.progressUpdates || 0) + 1;
  } else if (data.type === 'digest') {
    const line = document.createElement('code');
    line.dataset.name = data.name;
    line.innerHTML = `<span class="label">${data.name}</span> <span class="hex">${data.hex}</span>`;
    view.box.append(line);
  } else if (data.type === 'done' || data.type === 'error') {
    view.bar.remove();
    view.box.dataset.state = data.type;
    if (data.type === 'error') view.box.append(`Error: ${data.message}`);
    busy = false;
    next();
  }
};

function next() {
  if (busy || queue.length === 0) return;
  busy = true;
  const { id, file } = queue.shift();
  worker.postMessage({ id, file });
}

function add(files) {
  for (const file of files) {
    const id = nextId++;
    const box = document.createElement('div');
    box.className = 'file';
    box.dataset.file = file.name;
    box.innerHTML = '<h2></h2>';
    box.querySelector('h2').textContent = `${file.name} (${file.size} bytes)`;
    const bar = document.createElement('progress');
    bar.max = 3 * file.size || 1;
    bar.value = 0;
    box.append(bar);
    results.append(box);
    views.set(id, { box, bar });
    queue.push({ id, file });
  }
  next();
}

const input = document.getElementById('files');
input.addEventListener('change', () => add(input.files));
const drop = document.getElementById('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  add(e.dataTransfer.files);
});
