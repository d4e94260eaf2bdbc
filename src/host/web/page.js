// The page around the program: the canvas's scale, the keys, the text field, the mouse,
// the beeper, the settings of the page, the storage of the data folder and the record
// archives. The program (WebAssembly) calls window.ktdPage; tests read window.ktd.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  let ctx = null;   // made at the first frame: nothing before it needs the canvas's context
  const textInput = $('text-input');
  const messageEl = $('message');
  const storageEl = $('storage-status');
  const W = 640, H = 400;

  // The question data the program starts with, /share/kotoden.dat: its own element, so
  // that a class page (ktd-data page) carries its own questions in the same page; raw
  // deflate, unpacked by the browser or else by the page (ktdInflate). Streamed from the
  // page's own memory: a Blob's stream is read back from the browser's process, and its
  // answers wait behind the page's other work until after the program could have started.
  const questionData = (() => {
    const packed = ktdBytesOf(ktdTakeText('question-data'));
    try {
      const stream = new Response(packed).body.pipeThrough(new DecompressionStream('deflate-raw'));
      return new Response(stream).arrayBuffer().then((b) => new Uint8Array(b), () => ktdInflate(packed));
    } catch (e) {   // no DecompressionStream, or one without deflate-raw
      return Promise.resolve(packed).then(ktdInflate);
    }
  })();

  const settings = {
    get(key, fallback) {
      try {
        const v = localStorage.getItem('tokinowatari.' + key);
        return v === null ? fallback : v;
      } catch (e) { return fallback; }
    },
    set(key, value) {
      try { localStorage.setItem('tokinowatari.' + key, String(value)); } catch (e) { /* private mode */ }
    },
  };

  let resolveReady;
  const ktd = {
    ready: new Promise((r) => { resolveReady = r; }),
    frames: 0,
    waiting: false,
    flushed: Promise.resolve(),
    // What the browser's storage holds, once the saves so far are in it.
    stored() {
      return ktd.flushed.then(() => (db ? storedFiles() : [])).then((entries) => {
        const out = {};
        for (const [name, v] of entries) out[name] = v.data;
        return out;
      });
    },
    files() {
      return ktd.flushed.then(() => {
        const out = {};
        for (const name of FS.readdir('/data')) {
          const path = '/data/' + name;
          if (FS.isFile(FS.stat(path).mode)) out[name] = FS.readFile(path);
        }
        return out;
      });
    },
  };
  window.ktd = ktd;

  // ---- the bar and the status line ------------------------------------------------------
  // Until the first frame the page lays out neither (body.starting): their Japanese labels
  // are the page's first text to shape, and finding the fonts for them costs more than the
  // rest of the page's layout. They appear with the first frame, or with anything to say.
  // (The text field's hint, Japanese too, is set when the program first reads a line.)
  function reveal() { document.body.classList.remove('starting'); }

  // ---- messages ------------------------------------------------------------------------
  // A message shows at most three lines; 詳しく opens the rest.
  const moreButton = $('more');
  function say(text) {
    reveal();
    messageEl.textContent = text;
    messageEl.classList.add('clamped');
    moreButton.textContent = '詳しく';
    moreButton.hidden = messageEl.scrollHeight <= messageEl.clientHeight + 1;
  }
  moreButton.addEventListener('click', () => {
    const open = messageEl.classList.toggle('clamped');
    moreButton.textContent = open ? '詳しく' : '閉じる';
    focusInput();
  });

  // ---- waiting for input ------------------------------------------------------------
  let waker = null;
  let running = false;   // the program's functions can be called
  let ended = false;

  function wake() {
    if (!waker) return;
    const w = waker;
    waker = null;
    ktd.waiting = false;
    w(1);
  }

  // A string for the program, in its memory while `fn` runs.
  function withString(text, fn) {
    const size = lengthBytesUTF8(text) + 1, ptr = Module._malloc(size);
    stringToUTF8(text, ptr, size);
    try { return fn(ptr); } finally { Module._free(ptr); }
  }

  // Input for the program, once it runs and until it ended. The program's functions are
  // called directly: it is suspended in its wait, where ccall would take it for an
  // asynchronous call of its own.
  function call(fn, ...args) {
    if (!running || ended) return 0;
    const r = fn(...args);
    wake();
    return r;
  }

  // ---- sound ------------------------------------------------------------------------
  let muted = settings.get('muted', '0') === '1';
  let volume = Math.max(0, Math.min(100, parseInt(settings.get('volume', '50'), 10) || 0));
  let audio = null, osc = null, amp = null, idleTimer = 0;
  const AUDIO_IDLE_MS = 3000;

  // Browsers let a page sound only once the user pressed a key or tapped it. The sound
  // context is made when the program first sounds after that, and closed again when it
  // stayed silent for a while: even a suspended context keeps the browser's audio thread
  // busy, which an idle tab must not. Where a browser still holds a new context back,
  // the next key or tap lets it go.
  let interacted = false;
  function userGesture() {
    interacted = true;
    if (audio && audio.state === 'suspended') audio.resume();
  }
  function startAudio() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (audio || !AC || !interacted) return;
    try { audio = new AC(); } catch (e) { return; }
    amp = audio.createGain();
    amp.gain.value = 0;
    amp.connect(audio.destination);
  }
  function scheduleIdle() {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      if (!audio || osc) return;
      audio.close();
      audio = amp = null;
    }, AUDIO_IDLE_MS);
  }
  function stopTone() {
    if (!osc) return;
    amp.gain.setValueAtTime(0, audio.currentTime);
    osc.stop();
    osc.disconnect();
    osc = null;
    scheduleIdle();
  }
  function startTone(hz, gain) {
    if (gain <= 0) return;
    startAudio();
    if (!audio) return;
    clearTimeout(idleTimer);
    if (!osc) {
      osc = audio.createOscillator();
      osc.type = 'square';
      osc.connect(amp);
      osc.start();
    }
    osc.frequency.setValueAtTime(hz, audio.currentTime);
    amp.gain.setValueAtTime(gain, audio.currentTime);
  }

  const muteButton = $('mute'), volumeInput = $('volume');
  function showSound() {
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    muteButton.textContent = muted ? '消音中' : '消音';
    volumeInput.value = String(volume);
  }
  muteButton.addEventListener('click', () => {
    muted = !muted;
    settings.set('muted', muted ? '1' : '0');
    if (muted) stopTone();
    showSound();
  });
  volumeInput.addEventListener('input', () => {
    volume = parseInt(volumeInput.value, 10) || 0;
    settings.set('volume', volume);
  });
  showSound();

  // ---- the picture's size -------------------------------------------------------------
  const stage = $('stage'), fitBox = $('fit-screen');
  // A whole number of device pixels per picture pixel keeps every pixel alike. Where the
  // whole scale would show the picture smaller than its own size in CSS pixels (a phone)
  // or much smaller than the space (a small laptop), or the user chose 画面に合わせる, the
  // picture takes the largest size that fits, still drawn nearest-neighbour to whole
  // device pixels.
  const SMALL = 3 / 4;
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const aw = stage.clientWidth, ah = stage.clientHeight;
    const most = Math.min((aw * dpr) / W, (ah * dpr) / H);   // device pixels per picture pixel
    const whole = Math.floor(most);
    const chosen = settings.get('fit-screen', '');
    const fill = chosen ? chosen === '1' : whole < dpr || whole / most < SMALL;
    fitBox.checked = fill;
    let cssW = (fill ? Math.floor(W * most) : W * whole) / dpr;
    if (!(cssW > 0)) cssW = W / dpr;
    canvas.style.width = cssW + 'px';
    canvas.style.height = Math.round((cssW * H * dpr) / W) / dpr + 'px';
  }
  fitBox.addEventListener('change', () => {
    settings.set('fit-screen', fitBox.checked ? '1' : '0');
    fit();
    focusInput();
  });
  window.addEventListener('resize', fit);
  // The space changes with the page's own content too (a message, the on-screen keys).
  // Its first report comes with the page's first layout, which sizes the picture without
  // a layout of its own before then.
  const resizes = typeof ResizeObserver === 'function';
  if (resizes) new ResizeObserver(() => fit()).observe(stage);
  if (window.matchMedia) {
    // A change of devicePixelRatio (zoom, another monitor) fires no resize everywhere.
    const watchRatio = () => {
      const q = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      const once = () => { fit(); watchRatio(); };
      if (q.addEventListener) q.addEventListener('change', once, { once: true });
    };
    watchRatio();
  }

  $('fullscreen').addEventListener('click', () => {
    const d = document, el = d.documentElement;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    } else {
      const req = el.requestFullscreen || el.webkitRequestFullscreen;
      if (req) req.call(el);
    }
    focusInput();
  });

  // ---- keys ---------------------------------------------------------------------------
  const digitsBox = $('digits-keypad');
  digitsBox.checked = settings.get('digits-keypad', '0') === '1';
  digitsBox.addEventListener('change', () => {
    settings.set('digits-keypad', digitsBox.checked ? '1' : '0');
    call(Module._ktd_web_digits_as_keypad, digitsBox.checked ? 1 : 0);
    focusInput();
  });

  let reading = false;
  // Keys and typed text go where the program takes them: the text field while a line is
  // read, else the picture; a click on the picture or a button leaves them there.
  function focusInput() { (reading ? textInput : canvas).focus({ preventScroll: true }); }

  function sendKey(code, e) {
    const caps = e && e.getModifierState ? e.getModifierState('CapsLock') : false;
    return withString(code, (p) => call(Module._ktd_web_key, p, e && e.shiftKey ? 1 : 0, caps ? 1 : 0,
      e && e.ctrlKey ? 1 : 0, e && e.altKey ? 1 : 0, e && e.metaKey ? 1 : 0)) === 1;
  }

  document.addEventListener('keydown', (e) => {
    userGesture();
    if (e.isComposing || e.keyCode === 229) return;   // the input method's own keys
    const t = e.target;
    if (t === volumeInput || (t && t.type === 'file')) return;
    const used = sendKey(e.code, e);
    if (!used) return;
    // While a line is read, keys that make a character reach the text field as text.
    const typesText = t === textInput && e.key && e.key.length === 1 && !e.ctrlKey && !e.metaKey;
    if (!typesText) e.preventDefault();
  });

  // ---- typed text ---------------------------------------------------------------------
  let composing = false;
  function sendText() {
    const v = textInput.value;
    textInput.value = '';
    if (v && reading) withString(v, (p) => call(Module._ktd_web_text, p));
  }
  textInput.addEventListener('compositionstart', () => { composing = true; });
  textInput.addEventListener('compositionend', () => { composing = false; sendText(); });
  textInput.addEventListener('input', (e) => { if (!composing && !e.isComposing) sendText(); });

  // ---- mouse: relative motion in picture pixels, no pointer lock ---------------------
  let last = null, restX = 0, restY = 0;
  canvas.addEventListener('mousemove', (e) => {
    if (last) {
      const perPx = W / canvas.clientWidth;
      restX += (e.clientX - last.x) * perPx;
      restY += (e.clientY - last.y) * perPx;
      const dx = Math.trunc(restX), dy = Math.trunc(restY);
      restX -= dx;
      restY -= dy;
      if (dx || dy) call(Module._ktd_web_mouse_move, dx, dy);
    }
    last = { x: e.clientX, y: e.clientY };
  });
  canvas.addEventListener('mouseleave', () => { last = null; });
  const buttonOf = (e) => (e.button === 0 ? 1 : e.button === 2 ? 2 : 0);
  canvas.addEventListener('mousedown', (e) => {
    userGesture();
    const b = buttonOf(e);
    if (b) call(Module._ktd_web_mouse_button, b, 1);
    focusInput();
    e.preventDefault();
  });
  window.addEventListener('mouseup', (e) => {
    const b = buttonOf(e);
    if (b) call(Module._ktd_web_mouse_button, b, 0);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- the on-screen keys -------------------------------------------------------------
  const touchKeys = $('touch-keys'), touchToggle = $('touch-toggle');
  const hasTouch = (navigator.maxTouchPoints || 0) > 0 ||
    (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  function showTouch(on) {
    touchKeys.hidden = !on;
    touchToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (!resizes) fit();
  }
  showTouch(settings.get('touch-keys', hasTouch ? '1' : '0') === '1');
  touchToggle.addEventListener('click', () => {
    const on = touchKeys.hidden;
    settings.set('touch-keys', on ? '1' : '0');
    showTouch(on);
    focusInput();
  });
  document.addEventListener('pointerdown', userGesture, true);
  touchKeys.addEventListener('pointerdown', (e) => e.preventDefault());
  touchKeys.addEventListener('click', (e) => {
    const key = e.target.closest('.pc98key');
    if (key) sendKey(key.dataset.code, null);
  });

  // ---- storage ------------------------------------------------------------------------
  // Each of the program's files is one record of IndexedDB, written when the program
  // saved it and read back at the start. No store ever touches a file it was not given,
  // so a save never removes what another tab (or an earlier start) stored.
  let storageOk = true;
  let unread = false;     // stored files are there but could not be read
  let lockNote = '';      // what this browser cannot tell about other tabs
  function showStorage(persistent) {
    if (unread) {
      storageEl.textContent = '';
      return;
    }
    if (!storageOk) {
      storageEl.textContent = 'このブラウザーでは記録を保存できません。終わる前に「記録を保存」を使ってください。';
      storageEl.className = 'warn';
    } else if (persistent) {
      storageEl.textContent = '記録はこのブラウザーに保存されます。';
      storageEl.className = '';
    } else {
      storageEl.textContent = '記録はこのブラウザーに保存されますが、しばらく使わないと消されることがあります。' +
        'ときどき「記録を保存」で控えを取ってください。';
      storageEl.className = 'warn';
    }
    storageEl.textContent += lockNote;
  }
  let persistent = false;
  function askPersistence() {
    const s = navigator.storage;
    if (!s || !s.persist) return;
    (s.persisted ? s.persisted() : Promise.resolve(false))
      .then((p) => (p ? true : s.persist()))
      .then((granted) => { persistent = !!granted; showStorage(persistent); }, () => showStorage(false));
  }

  function describe(err) {
    if (err && err.name && err.message) return err.name + ': ' + err.message;
    return String(err);
  }

  const FILES = KTD_RECORDS.files, UNDO = KTD_RECORDS.undo;
  let db = null;
  function done(req) {
    return new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
  }
  // Runs `fn` in a transaction; resolves with its result once the transaction is complete.
  function transact(stores, mode, fn) {
    return new Promise((resolve, reject) => {
      const t = db.transaction(stores, mode);
      let result;
      t.oncomplete = () => resolve(result);
      t.onerror = t.onabort = () => reject(t.error || new Error('transaction aborted'));
      Promise.resolve(fn(t)).then((r) => { result = r; }, reject);
    });
  }
  // Earlier pages mirrored the whole folder into a database of their own (ktdEarlierDb).
  // Resolves with its files, or null where it is there but could not be read.
  function earlierFiles() {
    return ktdEarlierDb.then((old) => new Promise((resolve) => {
      const out = [];
      if (!old) { resolve(out); return; }
      if (old.error) { resolve(null); return; }
      const odb = old.db;
      if (!odb.objectStoreNames.contains('FILE_DATA')) { odb.close(); resolve(out); return; }
      const c = odb.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').openCursor();
      c.onsuccess = () => {
        const cur = c.result;
        if (!cur) { odb.close(); resolve(out); return; }
        const m = /^\/data\/([^\/]+)$/.exec(String(cur.key));
        const v = cur.value;
        if (m && v && v.contents) out.push([m[1], { data: new Uint8Array(v.contents), mtime: v.timestamp.getTime() }]);
        cur.continue();
      };
      c.onerror = () => { odb.close(); resolve(null); };
    }));
  }
  function closeEarlier() {
    ktdEarlierDb.then((old) => old && old.db && old.db.close());
  }
  function readFiles(t) {
    return new Promise((resolve, reject) => {
      // Two requests answered together, where a cursor takes a round trip a file.
      const files = t.objectStore(FILES), keys = files.getAllKeys(), values = files.getAll();
      values.onsuccess = () => resolve(keys.result.map((key, i) => [key, values.result[i]]));
      values.onerror = () => reject(values.error);
      keys.onerror = () => reject(keys.error);
    });
  }
  function storedFiles() {
    return transact([FILES], 'readonly', readFiles);
  }
  // The earlier pages' files are taken over once, in the same transaction that records it,
  // so that a start that ends halfway takes them over again at the next. Only names this
  // store lacks are taken: what it holds was taken over or saved since, and is kept.
  function takeOver(entries) {
    return earlierFiles().then((old) => {
      if (!old) return entries;   // not readable now: tried again at the next start
      const have = new Set(entries.map(([name]) => name));
      const add = old.filter(([name]) => !have.has(name));
      const marked = transact([FILES, UNDO], 'readwrite', (t) => {
        for (const [name, v] of add) t.objectStore(FILES).put(v, name);
        t.objectStore(UNDO).put(add.length, KTD_RECORDS.taken);
      });
      if (add.length) return marked.then(() => entries.concat(add));
      // Nothing to take: the start need not wait for the mark (unwritten, the next start
      // only looks again).
      ktd.flushed = ktd.flushed.then(() => marked).catch(() => {});
      return entries;
    });
  }
  function putFiles(entries) {
    return transact([FILES], 'readwrite', (t) => { for (const [name, v] of entries) t.objectStore(FILES).put(v, name); });
  }
  function removeFiles(names) {
    return transact([FILES], 'readwrite', (t) => { for (const n of names) t.objectStore(FILES).delete(n); });
  }

  // A closing tab may go before the browser's storage took its last saves (the program's
  // settings, written as it ends): those files are kept in localStorage as well, and the
  // next start puts back any that are newer than the stored ones.
  const PENDING_KEY = 'tokinowatari.pending';
  let closing = false;
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function keepForNextStart(name, file) {
    try {
      const kept = JSON.parse(localStorage.getItem(PENDING_KEY) || '{}');
      kept[name] = [file.mtime, toBase64(file.data)];
      localStorage.setItem(PENDING_KEY, JSON.stringify(kept));
    } catch (e) { /* no room: the browser's storage may still have taken it */ }
  }
  function keptFiles(stored) {
    let kept = null;
    try { kept = JSON.parse(localStorage.getItem(PENDING_KEY) || 'null'); } catch (e) { /* none */ }
    const newer = [];
    for (const [name, [mtime, data]] of Object.entries(kept || {})) {
      const s = stored.get(name);
      if (!/^[^\/]+$/.test(name) || (s && s.mtime >= mtime)) continue;
      newer.push([name, { data: ktdBytesOf(data), mtime }]);
    }
    return newer;
  }

  // Reads every stored file (with the files a closing tab kept, where newer). A failure
  // is not a browser without storage: it is named, and nothing is stored over what could
  // not be read.
  function load() {
    return ktdDbOpened.then((opening) => {
      if (!opening) return null;
      const e = opening.error;
      // Private windows of some browsers refuse IndexedDB outright: nothing is stored there.
      if (e && (e.name === 'InvalidStateError' || e.name === 'SecurityError')) return null;
      if (e) throw e;
      db = opening.db;
      // A store made by this start holds only what it puts in: it is not read back.
      if (opening.created) return takeOver([]);
      return transact([FILES, UNDO], 'readonly', (t) => Promise.all([
        readFiles(t), done(t.objectStore(UNDO).get(KTD_RECORDS.taken))])).then(([entries, taken]) => {
        if (taken === undefined) return takeOver(entries);
        closeEarlier();
        return entries;
      });
    }).then((entries) => {
      if (!entries) return null;
      const stored = new Map(entries);
      const newer = keptFiles(stored);
      const forget = () => { try { localStorage.removeItem(PENDING_KEY); } catch (e) { /* none */ } };
      if (!newer.length) {
        forget();
        return stored;
      }
      return putFiles(newer).then(() => {
        forget();
        for (const [n, v] of newer) stored.set(n, v);
        return stored;
      });
    }).then((stored) => {
      if (!stored) {
        storageOk = false;
        db = null;
      }
      return stored || new Map();
    }, (err) => {
      storageOk = false;
      unread = true;
      db = null;
      showStorage(false);
      say('保存されている記録を読み込めませんでした（' + describe(err) + '）。' +
        '記録はこのブラウザーに残っています。ページを再読み込みしてください。');
      return null;
    });
  }
  function intoFolder(stored) {
    for (const [name, v] of stored) {
      const path = '/data/' + name;
      FS.writeFile(path, v.data);
      FS.utime(path, v.mtime, v.mtime);
    }
  }

  // ---- a failed save --------------------------------------------------------------------
  const banner = $('save-failed');
  function saveFailed(name, why) {
    banner.hidden = false;
    banner.textContent = name + ' を保存できませんでした（' + (why || '理由は分かりません') + '）。' +
      'この回の成績は残りません。「記録を保存」で控えを取ってから、ページを再読み込みしてください。';
  }

  // The program saved `path` (a completed save when ok). The file, and only that file, is
  // stored; the returned promise resolves once the browser's storage holds it.
  let handedOver = false;
  function saved(path, ok, why) {
    const full = path.startsWith('/') ? path : FS.cwd().replace(/\/$/, '') + '/' + path;
    const m = /^\/data\/([^\/]+)$/.exec(full);
    if (!m) return Promise.resolve();
    const name = m[1];
    if (!ok) {
      saveFailed(name, why);
      return Promise.resolve();
    }
    if (!storageOk || handedOver) return Promise.resolve();
    let file;
    try {
      file = { data: FS.readFile(full), mtime: FS.stat(full).mtime.getTime() };
    } catch (e) {
      saveFailed(name, describe(e));
      return Promise.resolve();
    }
    if (closing) keepForNextStart(name, file);
    const stored = ktd.flushed.then(() => putFiles([[name, file]]))
      .catch((e) => saveFailed(name, describe(e)));
    ktd.flushed = stored;
    // A closing tab does not wait: its last saves are kept in localStorage meanwhile.
    return closing ? Promise.resolve() : stored;
  }

  // ---- one tab at a time ----------------------------------------------------------------
  // The tab that holds the lock owns the stored records; another tab waits, says so, and
  // may take them over: the owner then ends its program (which saves as a closing window
  // does), stores its last saves and lets go, and the new tab reads the newest files.
  const LOCK = KTD_RECORDS.lock;
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(LOCK) : null;
  const busyEl = $('busy'), takeButton = $('take-over'), coverEl = $('cover');
  let owner = false, letGo = null;
  ktd.state = 'starting';

  function hold(release) {
    owner = true;
    letGo = release;
  }
  function handOver() {
    if (!owner) return;
    owner = false;
    const release = () => ktd.flushed.then(() => {
      handedOver = true;
      ktd.state = 'taken-over';
      coverEl.hidden = false;
      againButton.hidden = true;
      startAgain = null;
      say('');
      if (letGo) letGo();
      if (channel) channel.postMessage({ type: 'released' });
    });
    if (running && !ended) {
      afterEnd = release;
      call(Module._ktd_web_quit);
    } else {
      handedOver = true;
      release();
    }
  }
  let afterEnd = null;
  if (channel) {
    channel.onmessage = (e) => {
      const m = e.data || {};
      if (m.type === 'take') handOver();
      else if (m.type === 'who' && owner) channel.postMessage({ type: 'here' });
      else if (m.type === 'here' && whoAnswered) whoAnswered();
      else if (m.type === 'released' && released) released();
    };
  }
  let whoAnswered = null, released = null;
  const answered = (ms) => new Promise((resolve) => {
    const t = setTimeout(() => { whoAnswered = released = null; resolve(false); }, ms);
    whoAnswered = released = () => { clearTimeout(t); whoAnswered = released = null; resolve(true); };
  });

  // Resolves once this tab owns the records.
  function claim() {
    return ktdFirstLock.then((first) => {
      if (!first) return claimByChannel();
      if (first.lock) return hold(first.release);
      return waitForTakeOver(() => new Promise((resolve) => {
        navigator.locks.request(LOCK, () => new Promise((release) => { hold(release); resolve(); }));
        channel && channel.postMessage({ type: 'take' });
      }));
    });
  }
  // Without the lock, only a running tab that answers is seen: two tabs opened at the
  // same moment, or a tab too busy to answer, are not.
  function claimByChannel() {
    lockNote = channel
      ? 'このブラウザーでは、同時に開いたタブを見分けられないことがあります。一つのタブだけで使ってください。'
      : 'このブラウザーでは、ほかのタブで開いているかどうか分かりません。一つのタブだけで使ってください。';
    showStorage(persistent);
    if (!channel) { owner = true; return Promise.resolve(); }
    channel.postMessage({ type: 'who' });
    return answered(500).then((busy) => {
      if (!busy) { owner = true; return null; }
      return waitForTakeOver(() => {
        channel.postMessage({ type: 'take' });
        return answered(10000).then(() => { owner = true; });
      });
    });
  }
  function waitForTakeOver(take) {
    ktd.state = 'busy';
    busyEl.hidden = false;
    reveal();
    return new Promise((resolve) => {
      takeButton.addEventListener('click', () => {
        takeButton.disabled = true;
        take().then(() => {
          busyEl.hidden = true;
          ktd.state = 'starting';
          resolve();
        });
      }, { once: true });
    });
  }

  // ---- records in and out ---------------------------------------------------------------
  const NOTICE_KEY = 'tokinowatari.notice';
  let reloading = false;

  $('save-records').addEventListener('click', () => {
    if (!running) return;
    Module._ktd_web_export();
    const ptr = Module._ktd_web_out(), size = Module._ktd_web_out_size();
    const blob = new Blob([HEAPU8.slice(ptr, ptr + size)], { type: 'application/zip' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    a.download = 'tokinowatari-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '.zip';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    say('記録を保存しました: ' + a.download);
    focusInput();
  });

  let staging = 0, importing = null;
  // Puts the picked files into a folder of their own and lets the program check them;
  // what it stored is in the browser's storage before the program starts again with it.
  function importPicked(input, fn) {
    const files = Array.from(input.files || []);
    input.value = '';
    if (!files.length || !running || importing) return;
    Promise.all(files.map((f) => f.arrayBuffer().then((b) => [f.name, new Uint8Array(b)])))
      .then((read) => {
        const dir = '/import' + ++staging;
        FS.mkdir(dir);
        const names = [];
        for (const [name, bytes] of read) {
          const safe = name.replace(/[\/\n]/g, '_');
          FS.writeFile(dir + '/' + safe, bytes, { canOwn: true });
          names.push(safe);
        }
        importing = { dir, names };
        withString(dir, (d) => withString(names.join('\n'), (n) => fn(d, n)));
        wake();
      })
      .catch((err) => say('ファイルを読めませんでした: ' + err));
  }
  function unstage() {
    if (!importing || !importing.dir) return;
    const { dir, names } = importing;
    importing.dir = null;
    for (const n of names) FS.unlink(dir + '/' + n);
    FS.rmdir(dir);
  }
  function imported(ok, message) {
    unstage();
    importing = null;
    say(message);
    if (!ok) return;
    ktd.flushed.then(() => restart(message));
  }
  // The program reads the record sets at its start: it begins again with them.
  function restart(notice) {
    try { sessionStorage.setItem(NOTICE_KEY, notice); } catch (e) { /* none */ }
    reloading = true;
    handedOver = true;   // nothing more is stored from this start
    location.reload();
  }

  // An import that would replace stored files says what would change and asks first.
  // The files it replaces are kept, and 元に戻す puts them back until the next import.
  const confirmEl = $('confirm'), confirmText = $('confirm-text'), undoButton = $('undo');
  const linesOf = (text) => text.split('\n').filter((n) => n);
  let changes = [];
  function planChange(set, player, stored, now, then) {
    let name;
    try { name = new TextDecoder('shift_jis').decode(player); } catch (e) { name = '?'; }
    changes.push({ set, player: name, stored, now, then });
  }
  const times = (n) => n.toLocaleString('ja-JP') + ' 回';
  function question(replaced, older) {
    let text = '読み込むと、保存されている次のファイルが置き換わります: ' + replaced.join('、') + '\n';
    for (const c of changes) {
      text += '・' + c.set + '（' + c.player + '）: 出題 ' + (c.stored ? times(c.now) : '記録なし') +
        ' → 控えでは ' + times(c.then) + '\n';
    }
    if (older) {
      const fewer = changes.filter((c) => c.stored && c.then < c.now).map((c) => c.set);
      text += 'この控えは保存されている記録より古いものです（' + fewer.join('、') +
        ' は出題の回数が減ります）。読み込むと、その後の成績は消えます。\n';
    }
    return text + '読み込みますか？（置き換えたファイルは「元に戻す」で戻せます）';
  }
  function importPlan(ok, message, kept, added, replaced, older) {
    unstage();
    const asked = question(linesOf(replaced), older);
    const replacing = linesOf(replaced).length > 0;
    changes = [];
    if (!ok) {
      importing = null;
      say(message);
      return;
    }
    const go = () => commitImport(linesOf(kept), linesOf(added));
    if (!replacing) { go(); return; }
    confirmText.textContent = asked + (message ? '\n' + message : '');
    confirmEl.hidden = false;
    ktd.state = 'asking';
    const answer = (yes) => {
      confirmEl.hidden = true;
      ktd.state = 'running';
      $('confirm-yes').onclick = $('confirm-no').onclick = null;
      if (yes) { go(); return; }
      Module._ktd_web_import_cancel();
      importing = null;
      say('読み込みをやめました。何も変えていません。');
      focusInput();
    };
    $('confirm-yes').onclick = () => answer(true);
    $('confirm-no').onclick = () => answer(false);
  }
  function commitImport(kept, added) {
    const undo = { kept: [], added };
    for (const name of kept) {
      const path = '/data/' + name;
      undo.kept.push([name, { data: FS.readFile(path), mtime: FS.stat(path).mtime.getTime() }]);
    }
    const saved = db ? transact([UNDO], 'readwrite', (t) => { t.objectStore(UNDO).put(undo, 'last'); }) : Promise.resolve();
    saved.catch(() => say('元に戻すための控えを残せませんでした。')).then(() => {
      Module._ktd_web_import_commit();
      wake();
    });
  }
  function offerUndo() {
    if (!db) return;
    transact([UNDO], 'readonly', (t) => done(t.objectStore(UNDO).get('last'))).then((undo) => {
      if (!undo) return;
      undoButton.hidden = false;
      undoButton.onclick = () => {
        undoButton.disabled = true;
        handedOver = true;   // the program's folder is not what is stored from here on
        ktd.flushed
          .then(() => putFiles(undo.kept))
          .then(() => removeFiles(undo.added))
          .then(() => transact([UNDO], 'readwrite', (t) => { t.objectStore(UNDO).delete('last'); }))
          .then(() => restart('読み込む前の記録に戻しました。'),
            (e) => { handedOver = false; say('元に戻せませんでした（' + describe(e) + '）。'); });
      };
    }, () => { /* nothing to offer */ });
  }
  $('load-records').addEventListener('change', (e) => importPicked(e.target, Module._ktd_web_import));
  $('load-questions').addEventListener('change', (e) => importPicked(e.target, Module._ktd_web_import_questions));
  // Said once the first frame shows: the first read of sessionStorage takes the page's
  // one thread several milliseconds.
  ktd.ready.then(() => {
    try {
      const notice = sessionStorage.getItem(NOTICE_KEY);
      if (notice) {
        say(notice);
        sessionStorage.removeItem(NOTICE_KEY);
      }
    } catch (e) { /* none */ }
  });

  // Closing the tab is closing the window: the program ends as it does then. Some
  // browsers run nothing more of a closing page once this handler returns, so the
  // settings are written first, at once, as that end writes them.
  // A tab that is hidden may be closed without another word: the settings are stored then.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden' || reloading || !running || ended || handedOver) return;
    Module._ktd_web_save_settings();
  });
  window.addEventListener('pagehide', () => {
    if (reloading || !running || ended || handedOver) return;
    closing = true;
    Module._ktd_web_save_settings();
    call(Module._ktd_web_quit);
  });

  // ---- progress reports ------------------------------------------------------------------
  // 成績 shows the report of a stored record set, 先生用 the class's over the students'
  // archives or folders: the data tool's own report, made inside the page. Nothing leaves
  // the browser, except a file the user saves.
  const reportEl = $('report'), reportSet = $('report-set');
  let reportFrame = null;
  const reportNote = $('report-note'), teacherEl = $('teacher');
  const sjisText = (bytes) => {
    try { return new TextDecoder('shift_jis').decode(bytes); } catch (e) { return '?'; }
  };
  const outText = () => {
    const ptr = Module._ktd_web_out(), size = Module._ktd_web_out_size();
    return new TextDecoder().decode(HEAPU8.subarray(ptr, ptr + size));
  };
  const leftOut = () => linesOf(UTF8ToString(Module._ktd_web_left_out()));
  let reportName = 'seiseki.html';

  function showReport(html, name, note) {
    ktd.report = html;
    reportName = name;
    if (!reportFrame) {
      // Made when first needed: a frame, even a hidden one, is a document of its own to start.
      reportFrame = document.createElement('iframe');
      reportFrame.id = 'report-frame';
      reportFrame.title = '成績レポート';
      reportEl.appendChild(reportFrame);
    }
    reportFrame.srcdoc = html;
    reportNote.textContent = note;
    reportEl.hidden = false;
  }
  // The record sets of the program's folder: name, player, and when a file of it last changed.
  function storedSets() {
    const all = FS.readdir('/data');
    return all.filter((n) => /^rec.+\.rec$/i.test(n)).map((info) => {
      const own = ['rec', 'ar', 'br', 'cr'].map((p) => (p + info.slice(3)).toLowerCase());
      let newest = 0;
      for (const n of all)
        if (own.includes(n.toLowerCase())) newest = Math.max(newest, FS.stat('/data/' + n).mtime.getTime());
      const first = FS.readFile('/data/' + info);
      const end = first.indexOf(13);
      return { info, player: sjisText(first.subarray(0, end < 0 ? first.length : end)), newest };
    });
  }
  function openPersonal(info) {
    const ok = withString('/data/' + info, (p) => Module._ktd_web_report(p)) === 1;
    if (!ok) {
      reportEl.hidden = true;
      say(info + ' は読めないので成績を作れませんでした。');
      return;
    }
    showReport(outText(), 'seiseki-' + info.slice(3, -4) + '.html', '');
  }
  $('report-open').addEventListener('click', () => {
    if (!running) return;
    const sets = storedSets();
    if (!sets.length) {
      say('まだ記録がありません。記録を作ってから「成績」を押してください。');
      return;
    }
    // The set in use is the one saved last.
    sets.sort((a, b) => b.newest - a.newest);
    reportSet.textContent = '';
    for (const s of sets) reportSet.add(new Option(s.info.slice(3, -4) + '（' + s.player + '）', s.info));
    reportSet.value = sets[0].info;
    reportSet.parentElement.hidden = false;
    openPersonal(sets[0].info);
  });
  reportSet.addEventListener('change', () => openPersonal(reportSet.value));
  $('report-print').addEventListener('click', () => {
    try { reportFrame.contentWindow.print(); } catch (e) { say('印刷できませんでした。「HTMLで保存」してから印刷してください。'); }
  });
  $('report-save').addEventListener('click', () => download(ktd.report || '', reportName, 'text/html'));
  $('report-close').addEventListener('click', () => {
    reportEl.hidden = true;
    focusInput();
  });

  // What 先生用 answers shows on its sheet too, which covers the page's message line.
  const teacherNote = $('teacher-note');
  function tellTeacher(text) {
    say(text);
    teacherNote.textContent = text;
  }
  // 先生用: the files of many students at once. An archive is one student's folder; files
  // picked in folders keep their folder. The page reads them in its memory only.
  $('teacher-open').addEventListener('click', () => {
    teacherNote.textContent = '';
    teacherEl.hidden = false;
  });
  $('teacher-close').addEventListener('click', () => {
    teacherEl.hidden = true;
    focusInput();
  });
  let classStaging = 0;
  function classReport(picked) {
    if (!running || !picked.length) return;
    Promise.all(picked.map(([path, f]) => f.arrayBuffer().then((b) => [path, new Uint8Array(b)])))
      .then((read) => {
        const dir = '/class' + ++classStaging;
        FS.mkdir(dir);
        const names = [], taken = new Set();
        for (let [path, bytes] of read) {
          path = path.replace(/\n/g, '_').replace(/^\/+/, '');
          for (let k = 2; taken.has(path); k++) path = path.replace(/( \(\d+\))?(\.[^.\/]*)?$/, ' (' + k + ')$2');
          taken.add(path);
          const at = path.lastIndexOf('/');
          if (at > 0) FS.mkdirTree(dir + '/' + path.slice(0, at));
          FS.writeFile(dir + '/' + path, bytes, { canOwn: true });
          names.push(path);
        }
        const ok = withString(dir, (d) => withString(names.join('\n'), (n) => Module._ktd_web_class_report(d, n))) === 1;
        const left = leftOut();
        removeTree(dir);
        const note = left.length ? '読めないので入れなかったもの: ' + left.join('、') : '';
        if (!ok) {
          tellTeacher('成績を作れる記録がありませんでした。' + (note ? '\n' + note : ''));
          return;
        }
        teacherEl.hidden = true;
        reportSet.parentElement.hidden = true;
        showReport(outText(), 'class-report.html', note);
      })
      .catch((err) => tellTeacher('ファイルを読めませんでした（' + describe(err) + '）。'));
  }
  function removeTree(path) {
    for (const n of FS.readdir(path)) {
      if (n === '.' || n === '..') continue;
      const p = path + '/' + n;
      if (FS.isDir(FS.stat(p).mode)) removeTree(p);
      else FS.unlink(p);
    }
    FS.rmdir(path);
  }
  const pickedOf = (input) => {
    const files = Array.from(input.files || []);
    input.value = '';
    return files.map((f) => [f.webkitRelativePath || f.name, f]);
  };
  $('class-files').addEventListener('change', (e) => classReport(pickedOf(e.target)));
  $('class-folder').addEventListener('change', (e) => classReport(pickedOf(e.target)));
  // Dropped files and folders, folders walked whole.
  function entriesOf(entry, path) {
    if (entry.isFile) return new Promise((resolve) => entry.file((f) => resolve([[path + entry.name, f]]), () => resolve([])));
    if (!entry.isDirectory) return Promise.resolve([]);
    const reader = entry.createReader(), all = [];
    return new Promise((resolve) => {
      const more = () => reader.readEntries((batch) => {
        if (!batch.length) {
          Promise.all(all.map((e) => entriesOf(e, path + entry.name + '/'))).then((lists) => resolve([].concat(...lists)));
          return;
        }
        all.push(...batch);
        more();
      }, () => resolve([]));
      more();
    });
  }
  teacherEl.addEventListener('dragover', (e) => { e.preventDefault(); teacherEl.classList.add('dropping'); });
  teacherEl.addEventListener('dragleave', () => teacherEl.classList.remove('dropping'));
  teacherEl.addEventListener('drop', (e) => {
    e.preventDefault();
    teacherEl.classList.remove('dropping');
    const items = Array.from(e.dataTransfer.items || []);
    const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    if (entries.length && entries.every((x) => x)) {
      Promise.all(entries.map((x) => entriesOf(x, ''))).then((lists) => classReport([].concat(...lists)));
    } else {
      classReport(Array.from(e.dataTransfer.files || []).map((f) => [f.name, f]));
    }
  });

  // 問題ファイルから配布用ページを作る: this page with the teacher's questions and title, made
  // from the page's own bytes by the data tool's transform. Over http(s) the page reads
  // itself; a page opened from disk may not, and the teacher picks its file instead.
  const ownPick = $('own-page-pick');
  let classPageQuestions = null;
  function download(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  // The questions and, unless null, the page's bytes: 2 when the questions pass alone, 1
  // when the page was made (and downloaded), 0 with the reason told.
  function classPage(pageBytes) {
    const [name, bytes] = classPageQuestions;
    const dir = '/class' + ++classStaging;
    FS.mkdir(dir);
    const safe = name.replace(/[\/\n]/g, '_');
    if (pageBytes) FS.writeFile(dir + '/page.html', pageBytes);
    FS.writeFile(dir + '/' + safe, bytes);
    const title = $('class-title').value.trim();
    const r = withString(pageBytes ? dir + '/page.html' : '', (p) => withString(dir + '/' + safe, (q) =>
      withString(title, (t) => Module._ktd_web_class_page(p, q, t))));
    removeTree(dir);
    if (r === 0) {
      classPageQuestions = null;
      ownPick.hidden = true;
      tellTeacher(UTF8ToString(Module._ktd_web_left_out()));
    } else if (r === 1) {
      const ptr = Module._ktd_web_out(), size = Module._ktd_web_out_size();
      download(HEAPU8.slice(ptr, ptr + size), 'class.html', 'text/html');
      ownPick.hidden = true;
      classPageQuestions = null;
      tellTeacher('配布用ページ class.html を作りました（問題: ' + name + '、題: ' + title + '）。');
    }
    return r;
  }
  $('class-page-questions').addEventListener('change', (e) => {
    const f = (e.target.files || [])[0];
    e.target.value = '';
    if (!f || !running) return;
    f.arrayBuffer().then((b) => {
      classPageQuestions = [f.name, new Uint8Array(b)];
      if (classPage(null) !== 2) return;
      fetch(location.href).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((own) => classPage(new Uint8Array(own)), () => {
          ownPick.hidden = false;
          tellTeacher(f.name + ' は問題ファイルとして使えます。このページは自分のファイルを読めません（ディスクから' +
            '開いたページ）。「このページのファイルを選ぶ」で、開いているページのファイルを選んでください。');
        });
    }, (err) => tellTeacher('ファイルを読めませんでした（' + describe(err) + '）。'));
  });
  $('own-page').addEventListener('change', (e) => {
    const f = (e.target.files || [])[0];
    e.target.value = '';
    if (!f || !classPageQuestions) return;
    f.arrayBuffer().then((b) => classPage(new Uint8Array(b)),
      (err) => tellTeacher('ファイルを読めませんでした（' + describe(err) + '）。'));
  });

  // ---- the program's side ----------------------------------------------------------------
  const RECORD_SET_ROW = 13;
  // After the program ended, もう一度始める runs it again in this page.
  const againButton = $('again');
  let startAgain = null;
  againButton.addEventListener('click', () => {
    if (!startAgain) return;
    const go = startAgain;
    startAgain = null;
    againButton.hidden = true;
    ended = false;
    ktd.state = 'running';
    say('');
    go(1);
    focusInput();
  });
  window.ktdPage = {
    present(image, x, y, w, h) {
      if (!ctx) ctx = canvas.getContext('2d', { alpha: false });
      ctx.putImageData(image, 0, 0, x, y, w, h);
      ktd.frames++;
      if (ktd.frames === 1) resolveReady();
    },
    wait(ms) {
      return new Promise((resolve) => {
        ktd.waiting = true;
        let timer = 0;
        const w = (v) => { clearTimeout(timer); resolve(v); };
        waker = w;
        if (ms >= 0) {
          timer = setTimeout(() => {
            if (waker === w) {
              waker = null;
              resolve(0);
            }
          }, ms);
        }
      });
    },
    reading(on, row) {
      // The record-set name is asked a row above the player's name.
      if (on) {
        const hint = row === RECORD_SET_ROW ? '記録の名前（英数字３文字まで）' : '名前';
        textInput.placeholder = hint;
        textInput.setAttribute('aria-label', hint);
      }
      if (on === reading) return;
      reading = on;
      textInput.readOnly = !on;
      textInput.value = '';
      textInput.classList.toggle('reading', on);
      if (on) textInput.focus({ preventScroll: true });
      else if (document.activeElement === textInput) canvas.focus({ preventScroll: true });
    },
    tone(hz, gain) {
      if (hz > 0 && !muted) startTone(hz, gain);
      else stopTone();
    },
    bell(hz, ms, gain) {
      if (muted || osc) return;
      startTone(hz, gain);
      setTimeout(stopTone, ms);
    },
    volume() { return muted ? 0 : volume; },
    wake,
    imported,
    importPlan,
    planChange,
    saved,
    flushed() { return ktd.flushed; },
    folderFilled() { return folderFilled; },
    failed(why) {
      say('始められませんでした: ' + why);
    },
    ended() {
      ended = true;
      ktd.waiting = true;
      if (afterEnd) {
        afterEnd();
        return new Promise(() => {});
      }
      // The tab keeps the records: another tab may still take them over.
      ktd.state = 'ended';
      say('トキノワタリ帖を終わりました。');
      againButton.hidden = false;
      againButton.focus({ preventScroll: true });
      return new Promise((resolve) => { startAgain = resolve; });
    },
  };

  // The program's memory exists once its instance is received: only then can stored
  // files be put into its folder (the in-memory files check the memory as they are written).
  let memoryExists;
  const memoryReady = new Promise((r) => { memoryExists = r; });
  let fillFolder;
  const folderFilled = new Promise((r) => { fillFolder = r; });
  // The program runs, for the page, once its runtime is up and its folder holds the
  // stored files (in either order): before, none of its functions may be called.
  let runtimeUp = false, folderIn = false;
  function startRunning() {
    if (!runtimeUp || !folderIn || running) return;
    running = true;
    ktd.state = 'running';
  }

  // The reminder shows at once: a browser may leave the question open until the user
  // answers it, or for good. The question itself waits until the first frame is shown.
  showStorage(false);
  ktd.ready.then(() => {
    reveal();
    focusInput();
    const icons = $('icons');
    document.head.appendChild(icons.content);
    icons.remove();
    setTimeout(askPersistence);
  });
  // The records are claimed and read at once, while the WebAssembly is unpacked and
  // compiled.
  const storedRead = claim().then(() => { ktd.state = 'loading'; return load(); });

  window.Module = {
    instantiateWasm(imports, receive) {
      ktdCompiled.then((module) => WebAssembly.instantiate(module, imports).then((i) => {
        receive(i, module);
        memoryExists();
      })).catch((e) => ktdPage.failed(String(e)));
      return {};
    },
    preInit: [function () {
      FS.mkdir('/data');
      addRunDependency('ktd-questions');
      Promise.all([questionData, memoryReady]).then(([data]) => {
        FS.createPath('/', 'share', true, true);
        FS.writeFile('/share/kotoden.dat', data);
        removeRunDependency('ktd-questions');
      }).catch((e) => ktdPage.failed(String(e)));
      // Put into the program's folder once its memory exists (the in-memory files need
      // it). The program starts meanwhile and waits for them before it looks at its
      // folder. A start on what could not be read would show and store too little: then
      // the program waits for good and the stored records stay as they are.
      storedRead
        .then((stored) => memoryReady.then(() => stored))
        .then((stored) => {
          if (!stored || !owner) return;
          intoFolder(stored);
          offerUndo();
          folderIn = true;
          fillFolder();
          startRunning();
        });
    }],
    onRuntimeInitialized() {
      Module._ktd_web_digits_as_keypad(digitsBox.checked ? 1 : 0);
      runtimeUp = true;
      startRunning();
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };

  if (!resizes) fit();
})();
