// The page around the program: the canvas's scale, the keys, the text field, the mouse,
// the beeper, the settings of the page, the storage of the data folder and the record
// archives. The program (WebAssembly) calls window.ktdPage; tests read window.ktd.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const textInput = $('text-input');
  const messageEl = $('message');
  const storageEl = $('storage-status');
  const W = 640, H = 400;

  // The program's WebAssembly sits as base64 in an element of its own, so that the
  // JavaScript parser never sees it; the browser decodes and compiles it while the rest
  // of the page is parsed. (Without streaming compilation, or where a data URL cannot be
  // fetched, it is decoded here.)
  const compiled = (() => {
    const el = $('program-wasm');
    const base64 = el.textContent.trim();
    el.remove();
    const decoded = () => {
      const text = atob(base64), bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return WebAssembly.compile(bytes);
    };
    if (typeof WebAssembly.compileStreaming !== 'function' || typeof fetch !== 'function') return decoded();
    return WebAssembly.compileStreaming(fetch('data:application/wasm;base64,' + base64)).catch(decoded);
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

  function say(text) { messageEl.textContent = text; }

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
  const stage = $('stage');
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const aw = stage.clientWidth, ah = stage.clientHeight;
    // The largest whole number of device pixels per picture pixel that fits.
    const k = Math.floor(Math.min((aw * dpr) / W, (ah * dpr) / H));
    let cssW = k >= 1 ? (W * k) / dpr : Math.min(aw, (ah * W) / H);
    if (!(cssW > 0)) cssW = W / dpr;
    canvas.style.width = cssW + 'px';
    canvas.style.height = (cssW * H) / W + 'px';
  }
  window.addEventListener('resize', fit);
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
    canvas.focus({ preventScroll: true });
  });

  // ---- keys ---------------------------------------------------------------------------
  const digitsBox = $('digits-keypad');
  digitsBox.checked = settings.get('digits-keypad', '0') === '1';
  digitsBox.addEventListener('change', () => {
    settings.set('digits-keypad', digitsBox.checked ? '1' : '0');
    call(Module._ktd_web_digits_as_keypad, digitsBox.checked ? 1 : 0);
    canvas.focus({ preventScroll: true });
  });

  let reading = false;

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
    canvas.focus({ preventScroll: true });
    if (!reading) e.preventDefault();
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
    fit();
  }
  showTouch(settings.get('touch-keys', hasTouch ? '1' : '0') === '1');
  touchToggle.addEventListener('click', () => {
    const on = touchKeys.hidden;
    settings.set('touch-keys', on ? '1' : '0');
    showTouch(on);
  });
  document.addEventListener('pointerdown', userGesture, true);
  touchKeys.addEventListener('pointerdown', (e) => e.preventDefault());
  touchKeys.addEventListener('click', (e) => {
    const key = e.target.closest('.pc98key');
    if (key) sendKey(key.dataset.code, null);
  });

  // ---- storage ------------------------------------------------------------------------
  let storageOk = true;
  let unread = false;     // stored files are there but could not be read
  function showStorage(persistent) {
    if (unread) {
      storageEl.textContent = '';
    } else if (!storageOk) {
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
  }
  function askPersistence() {
    const s = navigator.storage;
    // The reminder shows at once: a browser may leave the question open until the user
    // answers it, or for good.
    showStorage(false);
    if (!s || !s.persist) return;
    (s.persisted ? s.persisted() : Promise.resolve(false))
      .then((p) => (p ? true : s.persist()))
      .then((granted) => showStorage(!!granted), () => showStorage(false));
  }

  function syncfs(populate) {
    return new Promise((resolve) => {
      FS.syncfs(populate, (err) => {
        if (err) {
          storageOk = false;
          showStorage(false);
        }
        resolve(!err);
      });
    });
  }

  // Reads the stored folder. A failure is not a browser without storage: it is named, and
  // nothing is stored over what could not be read.
  function load() {
    return new Promise((resolve) => {
      try {
        FS.syncfs(true, (err) => resolve(err));
      } catch (e) {
        resolve(e);
      }
    }).then((err) => {
      if (!err) return restoreKept() ? syncfs(false).then(() => true) : true;
      storageOk = false;
      unread = true;
      showStorage(false);
      say('保存されている記録を読み込めませんでした（' + describe(err) + '）。' +
        '記録はこのブラウザーに残っています。ページを再読み込みしてください。');
      return false;
    });
  }
  function describe(err) {
    if (err && err.name && err.message) return err.name + ': ' + err.message;
    return String(err && err.errno !== undefined ? 'errno ' + err.errno : err);
  }

  // A closing tab may go before the browser's storage took its last saves (the program's
  // settings, written as it ends): those files are kept in localStorage as well, and the
  // next start puts back any that are newer than the stored ones.
  const PENDING_KEY = 'tokinowatari.pending';
  const KEPT = /^[^\/]+\.(rec|sys)$/i;
  let closing = false;
  function keepForNextStart() {
    try {
      const kept = {};
      for (const name of FS.readdir('/data')) {
        const path = '/data/' + name;
        if (!KEPT.test(name) || !FS.isFile(FS.stat(path).mode)) continue;
        let text = '';
        for (const b of FS.readFile(path)) text += String.fromCharCode(b);
        kept[name] = [FS.stat(path).mtime.getTime(), btoa(text)];
      }
      localStorage.setItem(PENDING_KEY, JSON.stringify(kept));
    } catch (e) { /* no room: the browser's storage may still have taken them */ }
  }
  function restoreKept() {
    let kept = null;
    try { kept = JSON.parse(localStorage.getItem(PENDING_KEY) || 'null'); } catch (e) { /* none */ }
    if (!kept) return false;
    let restored = false;
    for (const [name, [mtime, data]] of Object.entries(kept)) {
      if (!KEPT.test(name)) continue;
      const path = '/data/' + name;
      let stored = -1;
      try { stored = FS.stat(path).mtime.getTime(); } catch (e) { /* not stored */ }
      if (mtime <= stored) continue;
      const text = atob(data), bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      FS.writeFile(path, bytes);
      FS.utime(path, mtime, mtime);
      restored = true;
    }
    try { localStorage.removeItem(PENDING_KEY); } catch (e) { /* none */ }
    return restored;
  }

  function flush() {
    if (closing) keepForNextStart();
    if (!storageOk) return ktd.flushed;
    ktd.flushed = ktd.flushed.then(() => syncfs(false));
    return ktd.flushed;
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
    canvas.focus({ preventScroll: true });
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
          FS.writeFile(dir + '/' + safe, bytes);
          names.push(safe);
        }
        importing = { dir, names };
        withString(dir, (d) => withString(names.join('\n'), (n) => fn(d, n)));
        wake();
      })
      .catch((err) => say('ファイルを読めませんでした: ' + err));
  }
  function imported(ok, message) {
    const { dir, names } = importing;
    importing = null;
    for (const n of names) FS.unlink(dir + '/' + n);
    FS.rmdir(dir);
    say(message);
    if (!ok) return;
    flush().then(() => {
      // The program reads the record sets at its start: begin again with them.
      try { sessionStorage.setItem(NOTICE_KEY, message); } catch (e) { /* none */ }
      reloading = true;
      location.reload();
    });
  }
  $('load-records').addEventListener('change', (e) => importPicked(e.target, Module._ktd_web_import));
  $('load-questions').addEventListener('change', (e) => importPicked(e.target, Module._ktd_web_import_questions));
  try {
    const notice = sessionStorage.getItem(NOTICE_KEY);
    if (notice) {
      say(notice);
      sessionStorage.removeItem(NOTICE_KEY);
    }
  } catch (e) { /* none */ }

  // Closing the tab is closing the window: the program ends as it does then.
  window.addEventListener('pagehide', () => {
    if (reloading || !running || ended) return;
    closing = true;
    call(Module._ktd_web_quit);
  });

  // ---- the program's side ----------------------------------------------------------------
  window.ktdPage = {
    present(image, x, y, w, h) {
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
    reading(on) {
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
    flush,
    failed(why) {
      say('始められませんでした: ' + why);
    },
    ended() {
      ended = true;
      ktd.waiting = true;
      say('トキノワタリ帖を終わりました。もう一度始めるには、ページを再読み込みしてください。');
    },
  };

  // The program's memory exists once its instance is received: only then can stored
  // files be put into its folder (the in-memory files check the memory as they are written).
  let memoryExists;
  const memoryReady = new Promise((r) => { memoryExists = r; });

  window.Module = {
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((i) => {
        receive(i, module);
        memoryExists();
      })).catch((e) => ktdPage.failed(String(e)));
      return {};
    },
    preInit: [function () {
      FS.mkdir('/data');
      try {
        FS.mount(IDBFS, {}, '/data');
      } catch (e) {
        storageOk = false;
      }
      addRunDependency('ktd-storage');
      askPersistence();
      memoryReady.then(() => (storageOk ? load() : true)).then((ok) => {
        // A start on what could not be read would show and store too little: the stored
        // records stay as they are and the program does not start.
        if (ok) removeRunDependency('ktd-storage');
      });
    }],
    onRuntimeInitialized() {
      running = true;
      Module._ktd_web_digits_as_keypad(digitsBox.checked ? 1 : 0);
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };

  fit();
  canvas.focus({ preventScroll: true });
})();
