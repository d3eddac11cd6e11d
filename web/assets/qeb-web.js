// The student's terminal: 80 x 25 cells of the program, which runs on the
// server for this tab. Keys go there as typed; the screen comes back.
(function () {
  'use strict';
  const columns = 80, rows = 25;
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
  const notice = document.getElementById('notice');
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
  socket.onmessage = function (event) {
    if (typeof event.data === 'string') return;
    term.write(new Uint8Array(event.data));
  };
  socket.onclose = function (event) {
    ended = true;
    window.qebEnded = event.reason || 'The connection was lost.';
    notice.textContent = window.qebEnded + ' Reload the page to start again.';
    term.options.cursorBlink = false;
  };
  function send(keys) {
    if (!ended && socket.readyState === WebSocket.OPEN) socket.send(keys);
  }
  term.onData(send);
  // A tablet's on-screen keyboard has no ESC and no arrow keys: buttons
  // under the screen give them (the cursor keys as the program's terminal
  // sends them in its present mode).
  const keyBar = document.getElementById('keys');
  keyBar.querySelectorAll('button').forEach(function (button) {
    button.addEventListener('click', function () {
      const arrow = button.dataset.arrow;
      if (arrow) send('\x1b' + (term.modes.applicationCursorKeysMode ? 'O' : '[') + arrow);
      else send(button.dataset.keys);
      term.focus();
    });
  });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
    keyBar.hidden = false;
    fit();
  }
  term.focus();
})();
