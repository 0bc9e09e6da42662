// An init script for pages on the preview back end: it wraps the fake shell
// as mock.js installs it, logs every command in __calls (posts and reads with
// their path and body), keeps every event handler so the test can __emit
// events, and answers chosen commands from a queue instead of the preview.
//
// arg.queue maps a command, or "qv_api <path>", to a list of answers, one
// per call: "pass" (the preview answers), {reply}, {reject} or {hold: true}
// (the test settles it later through __held[key].resolve / .reject).
function spy(arg) {
  window.__calls = [];
  window.__held = {};
  window.__handlers = {};
  const queue = (arg && arg.queue) || {};
  let shell;
  Object.defineProperty(window, '__SHELL__', {
    configurable: true,
    get: () => shell,
    set(v) {
      const invoke = v.core.invoke.bind(v.core);
      const listen = v.event.listen.bind(v.event);
      v.core.invoke = (cmd, args) => {
        const key = cmd === 'qv_api' ? 'qv_api ' + args.path : cmd;
        window.__calls.push(cmd === 'qv_api' || cmd === 'qv_get' ? [cmd, args.path, args.body] : [cmd]);
        const next = queue[key] && queue[key].length ? queue[key].shift() : 'pass';
        if (next === 'pass') return invoke(cmd, args);
        if (next.hold) return new Promise((resolve, reject) => { window.__held[key] = { resolve, reject }; });
        if ('reject' in next) return Promise.reject(next.reject);
        return Promise.resolve(next.reply);
      };
      v.event.listen = async (name, handler) => {
        const list = window.__handlers[name] || (window.__handlers[name] = []);
        list.push(handler);
        const stop = await listen(name, handler);
        return () => { list.splice(list.indexOf(handler), 1); stop(); };
      };
      window.__emit = (name, payload) => { for (const h of (window.__handlers[name] || []).slice()) h({ payload }); };
      shell = v;
    },
  });
}

// The paths that the page posted, in order.
const posted = (page) => page.evaluate(() => window.__calls.filter((c) => c[0] === 'qv_api').map((c) => c[1]));

module.exports = { spy, posted };
