// The student's terminal: 80 x 25 cells of the program, which runs on the
// server for this tab. Keys go there as typed; the screen comes back.
(function () {
  'use strict';
  const columns = 80, rows = 25;
  // The program's announcements of what a screen means; read after this
  // many milliseconds without another.
  const announcementOsc = 7531, announcementQuiet = 120;
  // How long a key waits before it may start a session that has ended.
  const endPause = 1000;
  // The PC's sixteen colours, in the terminal's order.
  const theme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff'
  };
  const term = new Terminal({
    cols: columns, rows: rows, scrollback: 0, theme: theme, fontSize: 16, lineHeight: 1,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    customGlyphs: true, drawBoldTextInBrightColors: true, minimumContrastRatio: 1,
    cursorStyle: 'underline', cursorBlink: true, allowProposedApi: false
  });
  const box = document.getElementById('screen');
  term.open(document.getElementById('terminal'));
  try {
    term.loadAddon(new CanvasAddon.CanvasAddon());
  } catch (e) {
    // Without a canvas the terminal draws with the page's own elements.
  }
  window.qebTerminal = term;

  // The largest font whose 80 x 25 cells fit the window.
  function fit() {
    const grid = term.element.querySelector('.xterm-screen');
    if (!grid) return;
    for (let round = 0; round < 4; round++) {
      const size = term.options.fontSize;
      const width = grid.offsetWidth, height = grid.offsetHeight;
      if (!width || !height) return;
      let next = Math.floor(size * Math.min(box.clientWidth / width, box.clientHeight / height) * 4) / 4;
      next = Math.max(4, next);
      if (Math.abs(next - size) < 0.25 && width <= box.clientWidth && height <= box.clientHeight) return;
      if (next >= size && width <= box.clientWidth && height <= box.clientHeight && round > 0) return;
      term.options.fontSize = next;
    }
  }
  window.addEventListener('resize', fit);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(fit);
  fit();

  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const socket = new WebSocket(scheme + location.host + '/session');
  socket.binaryType = 'arraybuffer';
  let ended = false;
  // The screen comes as binary messages; a text message is a notice from
  // the server (a paste too long to type), shown under the screen for a while.
  const noticeTime = 8000;
  let noticeTimer = null;
  socket.onmessage = function (event) {
    if (typeof event.data === 'string') return showNotice(event.data);
    term.write(new Uint8Array(event.data));
  };
  function showNotice(text) {
    const notice = document.getElementById('notice');
    notice.textContent = text;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { notice.textContent = ''; }, noticeTime);
  }
  socket.onclose = function (event) {
    sessionEnded(event.reason || 'The connection to the server was lost.');
  };
  function send(keys) {
    if (!ended && socket.readyState === WebSocket.OPEN) socket.send(keys);
  }
  term.onData(send);
  // A tablet's on-screen keyboard has no ESC and no arrow keys, and it
  // covers the screen when it opens for a Y or an N: buttons under the
  // screen give them (the cursor keys as the program's terminal sends them
  // in its present mode). A tap on a choice on the screen chooses it: the
  // terminal sends it to the program as a click.
  const keyBar = document.getElementById('keys');
  keyBar.querySelectorAll('button').forEach(function (button) {
    button.addEventListener('click', function () {
      const arrow = button.dataset.arrow;
      if (arrow) send('\x1b' + (term.modes.applicationCursorKeysMode ? 'O' : '[') + arrow);
      else send(button.dataset.keys);
      term.focus();
    });
  });
  const onTablet = !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  if (onTablet) {
    keyBar.hidden = false;
    fit();
  }
  sayWhichKeys(onTablet);
  listenForAnnouncements();
  offerScreenReader(new URLSearchParams(location.search).get('reader'));
  keepKeyboard();
  term.focus();

  // A session that has ended looks ended: the screen dimmed, a notice over
  // it that says why, and a button that starts again. Any key starts again
  // too, but only after a pause, so that a key typed in the last instant
  // does not open a new session unseen.
  function sessionEnded(reason) {
    if (ended) return;
    ended = true;
    window.qebEnded = reason;
    window.qebEndedAt = Date.now();
    term.options.cursorBlink = false;
    term.options.disableStdin = true;
    box.classList.add('ended');
    document.getElementById('ended-why').textContent = reason;
    document.getElementById('ended').hidden = false;
    const again = document.getElementById('again');
    again.addEventListener('click', startAgain);
    window.addEventListener('keydown', function (event) {
      if (event.key === 'Tab' || ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'].includes(event.key))
        return;
      event.preventDefault();
      event.stopPropagation();
      if (Date.now() - window.qebEndedAt >= endPause) startAgain();
    }, true);
    setTimeout(function () { again.focus(); }, endPause);
  }
  function startAgain() {
    location.reload();
  }

  // The keyboard stays with the terminal: a click or tap anywhere on the
  // page gives it back, and the page's text never takes it. Only the page's
  // own controls keep a click for themselves.
  function keepKeyboard() {
    function isControl(target) {
      return target instanceof Element && target.closest('button, input, label, a, select, textarea');
    }
    document.addEventListener('mousedown', function (event) {
      if (ended || isControl(event.target) || term.element.contains(event.target)) return;
      event.preventDefault();
    });
    document.addEventListener('click', function (event) {
      if (!ended && !isControl(event.target)) term.focus();
    });
  }

  // One line under the screen: the keys of a test on this device.
  function sayWhichKeys(tablet) {
    document.getElementById('key-help').textContent = tablet
      ? 'Use the buttons under the screen: \u2191 \u2193 move, RETURN chooses, ESC then RETURN goes back, ' +
        'Y or N then RETURN answers; or tap a choice.'
      : 'Keys: \u2191 \u2193 move, a letter jumps to its item, RETURN chooses, ESC then RETURN goes back; ' +
        'or click a choice.';
  }

  // What the program says each screen means (its private OSC, percent-
  // encoded UTF-8) goes into a polite live region beside the terminal. The
  // program says it once for each screen it waits on; of a quick run of
  // screens only the last is read, once the run has paused.
  function listenForAnnouncements() {
    const region = document.getElementById('spoken');
    let latest = '', timer = 0;
    term.parser.registerOscHandler(announcementOsc, function (data) {
      try {
        latest = decodeURIComponent(data);
      } catch (e) {
        return true;
      }
      clearTimeout(timer);
      timer = setTimeout(function () {
        const line = document.createElement('p');
        line.textContent = latest;
        region.replaceChildren(line);
      }, announcementQuiet);
      return true;
    });
  }

  // xterm.js's screen reader mode (the screen's rows for a screen reader's
  // reading keys), when the student asks: the switch, remembered in this
  // browser, or ?reader=1 (?reader=0 turns it off for the visit).
  function offerScreenReader(asked) {
    const toggle = document.getElementById('reader-switch');
    let remembered = null;
    try {
      remembered = localStorage.getItem('qeb-screen-reader');
    } catch (e) {
      // A browser that keeps nothing: the switch starts off.
    }
    toggle.checked = asked === '1' || (asked !== '0' && remembered === 'on');
    readerMode(toggle.checked);
    toggle.addEventListener('change', function () {
      try {
        localStorage.setItem('qeb-screen-reader', toggle.checked ? 'on' : 'off');
      } catch (e) {
        // Not remembered, but on for this visit.
      }
      readerMode(toggle.checked);
      term.focus();
    });
  }
  // The terminal's own live region reads every redraw letter by letter over
  // the announcements: it is silenced.
  function readerMode(on) {
    term.options.screenReaderMode = on;
    const echo = term.element.querySelector('.xterm-accessibility .live-region');
    if (echo) {
      echo.setAttribute('aria-live', 'off');
      echo.setAttribute('aria-hidden', 'true');
    }
  }
})();
