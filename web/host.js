// The host application's part, played by the page: the game calls host methods by name (the
// play permission, rewarded videos, interstitials, the notices, closing the game) and the page
// answers, shows what the host shows over the game, and sends the host's messages back.
// `?canPlayGame=false` and `?video=fail` in the page's address change the answers.
(function () {
  const params = new URLSearchParams(location.search);
  const answers = { canPlayGame: 'true', showVideo: 'complete', videoReceiver: 'GameManager' };
  const fixed = {};
  if (params.has('canPlayGame')) fixed.canPlayGame = params.get('canPlayGame');
  if (params.has('video')) fixed.showVideo = params.get('video');

  const box = () => document.getElementById('host');
  let showing = null;  // 'video', 'interstitial', 'notice', 'closed'
  let pages = [];
  let page = 0;
  let timer = null;

  // A message from the host to a scene object, as the phone's host sends it.
  function send(object, method, arg) {
    Module.ccall('kestrune_host_message', null, ['string', 'string', 'string'], [object, method, arg == null ? null : arg]);
  }

  function show(kind, title, text) {
    showing = kind;
    document.getElementById('host-title').textContent = title;
    document.getElementById('host-text').textContent = text;
    box().classList.add('shown');
  }
  function hide() {
    showing = null;
    box().classList.remove('shown');
    if (timer) clearInterval(timer);
    timer = null;
  }

  function playVideo(seconds) {
    const completes = (fixed.showVideo || answers.showVideo) === 'complete';
    let left = Math.max(0, seconds);
    const text = () => '广告播放中，看完即可获得奖励\n' + Math.ceil(left) + ' 秒';
    show('video', '视频广告', text());
    timer = setInterval(function () {
      left -= 0.25;
      if (left > 0) {
        document.getElementById('host-text').textContent = text();
        return;
      }
      hide();
      send(answers.videoReceiver, completes ? 'VideoCompleteCallback' : 'VideoFailCallback', null);
    }, 250);
  }

  function close() {
    if (showing === 'video') {
      hide();
      send(answers.videoReceiver, 'VideoFailCallback', null);  // closed before its end
    } else if (showing === 'notice' && page + 1 < pages.length) {
      page += 1;
      document.getElementById('host-text').textContent = pages[page];
    } else if (showing !== 'closed') {
      hide();
    }
  }

  window.addEventListener('DOMContentLoaded', function () {
    document.getElementById('host-close').addEventListener('click', close);
  });

  globalThis.kestruneHost = {
    // Returns the method's answer (true or false).
    call: function (method, arg, title, text) {
      switch (method) {
        case 'canPlayGame':
          return (fixed.canPlayGame || answers.canPlayGame) === 'true';
        case 'showVideo':
          if (showing === 'video') return false;
          playVideo(parseFloat(text) || 3);
          return true;
        case 'showInstl':
          if (showing === 'video') return true;
          show('interstitial', '插屏广告', '精品游戏推荐\n这里是一条插屏广告，点击关闭。');
          return true;
        case 'openPrivacy':
        case 'openAgreement':
        case 'openWarnage':
          if (showing === 'video') return true;
          pages = text.split('\f');
          page = 0;
          show('notice', title, pages[0] || '');
          return true;
        case 'moreGame':
          return true;
        case 'isTimeout':
          return false;
        case 'exitGame':
          hide();
          show('closed', '游戏已退出', '刷新页面可以重新开始。');
          document.getElementById('host-close').hidden = true;
          return true;
        default:
          console.warn('kestrune host: no method ' + method);
          return false;
      }
    },
    setAnswer: function (method, value) { answers[method] = value; },
    showing: function () { return showing; },
    send: send,
  };
})();
