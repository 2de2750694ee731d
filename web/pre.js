// Runs before the game starts: the saved data on the browser's own database, the paths the game
// takes from its environment, and the frame hooks the game calls.
(function () {
  const saveRoot = '/save';
  const saveDir = saveRoot + '/kestrune';
  const started = performance.now();
  let syncing = false;
  let again = false;
  let lastSeen = -1;

  // Copies the save folder to the database; one copy at a time, a request meanwhile runs after it.
  function persist() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('kestrune: saving to the browser database failed: ' + err);
      if (again) {
        again = false;
        persist();
      }
    });
  }

  // The newest change in the save folder; a write batch shows as a newer time after its frame.
  function newestChange() {
    let newest = 0;
    try {
      for (const name of FS.readdir(saveDir)) {
        if (name === '.' || name === '..') continue;
        const t = FS.stat(saveDir + '/' + name).mtime;
        newest = Math.max(newest, t instanceof Date ? t.getTime() : Number(t));
      }
    } catch (e) {
      return lastSeen;  // no folder yet
    }
    return newest;
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.XDG_DATA_HOME = saveRoot;
    ENV.XDG_CONFIG_HOME = '/config';
    ENV.KESTRUNE_ASSETS = '/assets';
    FS.mkdir(saveRoot);
    FS.mount(IDBFS, {}, saveRoot);
    addRunDependency('kestrune-saves');
    // The site's settings, when it puts a config.toml beside the page (service addresses and the like).
    addRunDependency('kestrune-settings');
    fetch('config.toml', { cache: 'no-cache' })
      .then(function (reply) { return reply.ok ? reply.text() : null; })
      .catch(function () { return null; })
      .then(function (text) {
        if (text !== null) {
          FS.mkdirTree('/config/kestrune');
          FS.writeFile('/config/kestrune/config.toml', text);
        }
        removeRunDependency('kestrune-settings');
      });
    FS.syncfs(true, function (err) {
      if (err) console.error('kestrune: the saved data could not be read from the browser database: ' + err);
      lastSeen = newestChange();
      removeRunDependency('kestrune-saves');
    });
  });

  // A tab closed or hidden right after a run keeps what the run wrote.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') persist();
  });
  window.addEventListener('pagehide', persist);

  const frames = [];
  const intervals = [];
  let lastFrame = -1;
  // Called by the game after each frame with the milliseconds the frame took.
  Module.kestruneAfterFrame = function (ms) {
    const now = performance.now();
    if (frames.length < 100000) {
      frames.push(ms);
      if (lastFrame >= 0) intervals.push(now - lastFrame);
    }
    lastFrame = now;
    const seen = newestChange();
    if (seen !== lastSeen) {
      lastSeen = seen;
      persist();
    }
  };
  // Called once, after the first frame was drawn.
  Module.kestruneReady = function () {
    const ms = Math.round(performance.now() - started);
    Module.kestruneFirstFrameMs = ms;
    console.log('kestrune: ready, first frame after ' + ms + ' ms');
    const status = document.getElementById('status');
    if (status) status.style.display = "none";
  };
  // The game's console, as `--console` has it on the desktop: one command, one answer.
  Module.kestruneCommand = function (line) {
    return JSON.parse(Module.ccall('kestrune_command', 'string', ['string'], [line]));
  };
  // Milliseconds spent in each frame, and between the starts of successive frames.
  Module.kestruneFrameTimes = function () { return { cost: frames.slice(), interval: intervals.slice() }; };
  Module.kestruneSaving = function () { return syncing; };
})();
