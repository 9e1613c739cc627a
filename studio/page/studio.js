// pixstudio's page: the options as pixraw's fields, the server's conversion drawn as the
// VGA shows it. Every change asks the server again; an answer that a newer change has
// overtaken is dropped.
'use strict';

const $ = (id) => document.getElementById(id);
const state = {
  picture: null,        // the server's id for the picture shown
  palette: null,        // {id, name} of a palette file picked in the page
  limit: Infinity,      // the most bytes an upload may have
  generation: 0,        // changes asked for
  controller: null,     // the request under way
  originalKey: null,    // what the original canvas shows
  preview: null,        // the last answer drawn
};

// A 6-bit DAC value as the VGA widens it to 8 bits.
const widened = (v) => (v << 2) | (v >> 4);

function fields() {
  const f = new URLSearchParams();
  f.set('picture', state.picture);
  const palette = $('palette').value;
  if (palette === '' && $('colors').value !== '256') f.set('colors', $('colors').value);
  if (!$('dither').checked) f.set('no_dither', '1');
  if ($('background').value.trim() !== '') f.set('background', $('background').value.trim());
  if ($('transparent').checked) f.set('transparent', '1');
  if (palette === 'vga') f.set('palette', 'vga');
  if (palette === 'file' && state.palette) {
    f.set('palette', state.palette.name);
    f.set('palette_id', state.palette.id);
  }
  if ($('shape').value !== '') f.set($('shape').value, $('size').value.trim());
  if ($('square-pixels').checked) f.set('square_pixels', '1');
  if ($('crop').value.trim() !== '') f.set('crop', $('crop').value.trim());
  if ($('filter').value !== '') f.set('filter', $('filter').value);
  if ($('frames').value.trim() !== '') f.set('frames', $('frames').value.trim());
  if ($('count').value.trim() !== '') f.set('count', $('count').value.trim());
  f.set('target', $('target').value.trim());
  return f;
}

function say(line) {
  $('message').textContent = line;
}

// Tells (in the body's data-updates and data-busy) that the latest change is shown: the
// tests wait for it.
function finished(generation = state.generation) {
  if (generation !== state.generation) return;
  document.body.dataset.busy = 'no';
  document.body.dataset.updates = String(Number(document.body.dataset.updates || 0) + 1);
}

// The answer's JSON, or its refusal said on the page (then nothing).
async function answer(response) {
  const body = await response.json().catch(() => ({message: `pixstudio: the server answered ${response.status}`}));
  if (!response.ok) {
    say(body.message);
    return null;
  }
  return body;
}

function zoom(width, height, tall) {
  const room = Math.max(160, ($('pictures-shown').clientWidth - 32) / 2);
  const rows = Math.max(200, window.innerHeight * 0.62);
  return Math.max(1, Math.floor(Math.min(room / width, rows / (height * tall))));
}

function place(canvas, width, height) {
  const tall = $('square-pixels').checked ? 1 : 1.2;  // mode 13h's pixels on a 4:3 monitor
  const z = zoom(width, height, tall);
  canvas.style.width = `${width * z}px`;
  canvas.style.height = `${Math.round(height * z * tall)}px`;
  return {z, tall};
}

// The answer to /convert: the JSON's length in four bytes, the JSON, then an index a pixel.
async function preview(response) {
  const bytes = new Uint8Array(await response.arrayBuffer());
  const length = new DataView(bytes.buffer).getUint32(0);
  const result = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
  result.indices = bytes.subarray(4 + length);
  return result;
}

function drawPreview(result) {
  const canvas = $('preview');
  canvas.width = result.width;
  canvas.height = result.height;
  const image = new ImageData(result.width, result.height);
  // Each entry as the four bytes of an RGBA pixel, opaque, in one word.
  const colours = new Uint32Array(256);
  const entry = new Uint8ClampedArray(colours.buffer);
  for (let i = 0; i < result.dac.length / 3; ++i) {
    entry[i * 4] = widened(result.dac[i * 3]);
    entry[i * 4 + 1] = widened(result.dac[i * 3 + 1]);
    entry[i * 4 + 2] = widened(result.dac[i * 3 + 2]);
    entry[i * 4 + 3] = 255;
  }
  const pixels = new Uint32Array(image.data.buffer);
  const indices = result.indices;
  for (let p = 0; p < indices.length; ++p) pixels[p] = colours[indices[p]];
  canvas.getContext('2d').putImageData(image, 0, 0);
  const shape = place(canvas, result.width, result.height);
  drawGrid(result, shape);
  $('size-shown').textContent = `${result.width} x ${result.height}`;
}

function drawGrid(result, shape) {
  const grid = $('grid');
  const frames = /^(\d+)x(\d+)$/.exec($('frames').value.trim());
  const width = result.width * shape.z;
  const height = Math.round(result.height * shape.z * shape.tall);
  grid.width = width;
  grid.height = height;
  grid.style.width = `${width}px`;
  grid.style.height = `${height}px`;
  if (!frames) {
    $('frames-shown').textContent = '\u2013';
    return;
  }
  const [fw, fh] = [Number(frames[1]), Number(frames[2])];
  const across = Math.floor(result.width / fw);
  const down = Math.floor(result.height / fh);
  const whole = fw > 0 && fh > 0 && result.width % fw === 0 && result.height % fh === 0;
  $('frames-shown').textContent = whole
    ? `${across * down} (${across} across, ${down} down)`
    : `${result.width} x ${result.height} is not whole frames of ${fw} x ${fh}`;
  if (fw === 0 || fh === 0) return;
  const g = grid.getContext('2d');
  g.strokeStyle = 'rgba(255, 0, 200, 0.8)';
  g.lineWidth = 1;
  g.beginPath();
  for (let x = 0; x <= result.width; x += fw) {
    const at = Math.round(x * shape.z) + 0.5;
    g.moveTo(at, 0);
    g.lineTo(at, height);
  }
  for (let y = 0; y <= result.height; y += fh) {
    const at = Math.round(y * shape.z * shape.tall) + 0.5;
    g.moveTo(0, at);
    g.lineTo(width, at);
  }
  g.stroke();
}

function showFigures(result, figures) {
  $('colours-used').textContent = `${figures.colours_used} of ${result.dac.length / 3}`;
  $('psnr').textContent = figures.psnr === null ? '\u221e dB (exact)' : `${figures.psnr.toFixed(2)} dB`;
  $('delta-e').textContent = figures.delta_e.toFixed(3);
  const palette = result.dac.length;
  $('program-bytes').textContent =
    `${figures.program_bytes} (palette ${palette}, pixels ${figures.program_bytes - palette})`;
  const swatches = $('swatches');
  swatches.replaceChildren();
  for (let i = 0; i < result.dac.length / 3; ++i) {
    const [r, g, b] = [0, 1, 2].map((c) => widened(result.dac[i * 3 + c]));
    const swatch = document.createElement('div');
    swatch.className = 'swatch';
    swatch.title = `index ${i}: DAC ${result.dac.slice(i * 3, i * 3 + 3).join(', ')}, ${figures.uses[i]} pixels`;
    const colour = document.createElement('span');
    colour.style.background = `rgb(${r}, ${g}, ${b})`;
    const text = document.createElement('small');
    text.textContent = `${i}: ${figures.uses[i]}`;
    swatch.append(colour, text);
    swatches.append(swatch);
  }
}

async function showOriginal(query, signal) {
  const key = ['picture', 'fit', 'fill', 'square_pixels', 'crop', 'filter'].map((k) => query.get(k)).join('|');
  if (key === state.originalKey) {
    place($('original'), $('original').width, $('original').height);
    return;
  }
  const response = await fetch(`/original?${query}`, {signal});
  if (!response.ok) return;
  const width = Number(response.headers.get('X-Width'));
  const height = Number(response.headers.get('X-Height'));
  const bytes = new Uint8ClampedArray(await response.arrayBuffer());
  const canvas = $('original');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
  place(canvas, width, height);
  state.originalKey = key;
}

function setDownloads(query) {
  $('download-raw').href = `/download/raw?${query}`;
  $('download-header').href = `/download/header?${query}`;
  $('download-palette').href = `/download/palette?${query}&format=pal`;
  $('download-palette-gpl').href = `/download/palette?${query}&format=gpl`;
}

async function update() {
  if (state.picture === null) return;
  $('colors').disabled = $('palette').value !== '';
  $('palette-file').hidden = $('palette').value !== 'file';
  if (state.controller) state.controller.abort();
  const controller = new AbortController();
  state.controller = controller;
  const generation = ++state.generation;
  document.body.dataset.busy = 'yes';
  const query = fields();
  try {
    const response = await fetch(`/convert?${query}`, {signal: controller.signal});
    const result = response.ok ? await preview(response) : await answer(response);
    if (result === null) {
      finished(generation);
      return;
    }
    say('');
    drawPreview(result);
    document.body.dataset.drawn = String(generation);  // for the benchmark
    $('cmake-line').textContent = result.cmake;
    $('command-line').textContent = result.command;
    setDownloads(query);
    state.preview = result;
    const figures = await answer(await fetch(`/figures?${query}`, {signal: controller.signal}));
    if (figures !== null) showFigures(result, figures);
    await showOriginal(query, controller.signal);
    finished(generation);
  } catch (error) {
    if (error.name !== 'AbortError') {
      say(`pixstudio: the server cannot be reached (${error.message})`);
      finished(generation);
    }
  }
}

async function upload(file, where) {
  if (file.size > state.limit) {
    say(`pixstudio: ${file.name} is larger than the ${state.limit / 1048576} MiB that an upload may have`);
    finished();
    return null;
  }
  try {
    return await answer(await fetch(`/${where}?name=${encodeURIComponent(file.name)}`, {method: 'POST', body: file}));
  } catch (error) {
    say(`pixstudio: ${file.name} could not be sent (${error.message})`);
    return null;
  }
}

async function usePicture(file) {
  const held = await upload(file, 'picture');
  if (held === null) {
    finished();
    return;
  }
  state.picture = held.id;
  state.originalKey = null;
  $('picture-name').textContent = held.name;
  $('pictures').value = '';
  await update();
}

async function start() {
  const listed = await (await fetch('/pictures')).json();
  state.limit = listed.limit;
  const select = $('pictures');
  for (const picture of listed.pictures) {
    const option = document.createElement('option');
    option.value = picture.id;
    option.textContent = picture.name;
    select.append(option);
  }
  select.hidden = listed.pictures.length < 2;
  if (listed.pictures.length > 0) {
    state.picture = listed.pictures[0].id;
    $('picture-name').textContent = listed.pictures.length < 2 ? listed.pictures[0].name : '';
  }
  select.addEventListener('change', () => {
    state.picture = select.value;
    state.originalKey = null;
    update();
  });
  $('picture').addEventListener('change', (event) => {
    if (event.target.files.length > 0) usePicture(event.target.files[0]);
  });
  $('palette-file').addEventListener('change', async (event) => {
    if (event.target.files.length === 0) return;
    const held = await upload(event.target.files[0], 'palette');
    if (held !== null) state.palette = held;
    update();
  });
  $('options').addEventListener('input', (event) => {
    if (event.target.type !== 'file') update();
  });
  $('options').addEventListener('submit', (event) => event.preventDefault());
  for (const button of document.querySelectorAll('button[data-copy]')) {
    button.addEventListener('click', async () => {
      const text = $(button.dataset.copy).textContent;
      try {
        await navigator.clipboard.writeText(text);
      } catch {
        const range = document.createRange();
        range.selectNodeContents($(button.dataset.copy));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        document.execCommand('copy');
      }
      button.textContent = 'Copied';
      setTimeout(() => { button.textContent = 'Copy'; }, 1200);
    });
  }
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) usePicture(event.dataTransfer.files[0]);
  });
  window.addEventListener('resize', () => {
    if (state.preview) {
      drawGrid(state.preview, place($('preview'), state.preview.width, state.preview.height));
      if ($('original').width > 0) place($('original'), $('original').width, $('original').height);
    }
  });
  document.body.dataset.updates = '0';
  await update();
}

start();
