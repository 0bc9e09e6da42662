/*
 * Builds the page side of the bridge by filling the placeholders of a fixed script with the
 * handler name, the event function, the resize event, the openable protocols and the run's token.
 * The script defines a frozen `__SHELL__` only once and only in the top frame. Every call goes
 * through a single post carrying the token, and the promise settles from the JSON reply. The
 * shell's events come back through one non-writable window function, which hands each event to the
 * handlers registered after a successful "event:listen". The script also turns drag-area presses,
 * the page's language and new-window link clicks into shell operations.
 */
#include "shell/gtk/bridge_script.h"

#include "core/json.h"

namespace qv::shell {
namespace {

// Every message is {token, op, name, args}, `args` as JSON text so the shell
// parses it itself and sees a key given twice. The reply is JSON text too:
// {"ok": value} or {"error": text}; a failure rejects with the plain text.
constexpr std::string_view SCRIPT = R"JS((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__SHELL__')) return;
  const handler = window.webkit.messageHandlers.@HANDLER@;
  const post = handler.postMessage.bind(handler);
  const TOKEN = '@TOKEN@';
  const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

  const call = (op, name, args) => new Promise((resolve, reject) => {
    const text = JSON.stringify(args === undefined ? {} : args);
    post({ token: TOKEN, op, name: name === undefined ? '' : String(name), args: text === undefined ? '{}' : text })
      .then((reply) => {
        const r = JSON.parse(reply);
        if (has(r, 'error')) reject(r.error);
        else resolve(r.ok);
      }, (e) => reject(String(e && e.message ? e.message : e)));
  });

  const listeners = new Map();
  let nextId = 1;
  const listen = (name, handlerFn) => {
    if (typeof handlerFn !== 'function') return Promise.reject('event.listen needs a handler');
    return call('event:listen', name).then(() => {
      const id = nextId++;
      listeners.set(id, { name: String(name), handler: handlerFn });
      return () => {
        if (listeners.delete(id)) call('event:unlisten', name).catch(() => {});
      };
    });
  };
  Object.defineProperty(window, '@EVENT_FUNCTION@', {
    value: (name, payload) => {
      for (const [id, l] of Array.from(listeners)) {
        if (l.name !== name || !listeners.has(id)) continue;
        try { l.handler({ event: name, id, payload }); } catch (e) { console.error(e); }
      }
    },
  });

  const currentWindow = Object.freeze({
    label: 'main',
    minimize: () => call('window:minimize'),
    toggleMaximize: () => call('window:toggle-maximize'),
    close: () => call('window:close'),
    isMaximized: () => call('window:is-maximized'),
    isMinimized: () => call('window:is-minimized'),
    onResized: (handlerFn) => listen('@RESIZED_EVENT@', handlerFn),
  });

  const OPENABLE = @OPENABLE@;
  const shell = Object.freeze({
    core: Object.freeze({ invoke: (cmd, args) => call('core:invoke', cmd, args) }),
    event: Object.freeze({ listen }),
    window: Object.freeze({ getCurrentWindow: () => currentWindow }),
    opener: Object.freeze({ openUrl: (url) => call('opener:open-url', '', { url: String(url) }) }),
    process: Object.freeze({
      exit: (code) => call('process:exit', '', { code: Number.isInteger(code) ? code : 0 }),
      restart: () => call('process:restart'),
    }),
  });
  Object.defineProperty(window, '__SHELL__', { value: shell, enumerable: true });

  // The web view's own languages (navigator.language, the Accept-Language of
  // its requests, its own texts) follow the page's choice: the document's
  // language at load, then each "qv:lang" the page raises.
  const speak = (lang) => { if (typeof lang === 'string' && lang) call('webview:languages', '', { lang }).catch(() => {}); };
  document.addEventListener('DOMContentLoaded', () => speak(document.documentElement.lang));
  window.addEventListener('qv:lang', (e) => speak(e.detail));

  // The drag area: a primary press directly on a marked element moves the
  // window once the pointer moves; a double press maximises or restores it.
  // Quick presses pair up, as on a title bar: the third is a press like the
  // first and the fourth a double press again, so a double click soon after
  // the one that maximised restores.
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute('data-shell-drag-region')) return;
    if (e.detail > 0 && e.detail % 2 === 0) call('window:internal-toggle-maximize').catch(() => {});
    else call('window:start-dragging').catch(() => {});
  }, true);

  // Links meant for a new window (target "_blank", Ctrl or Shift) open in the
  // default browser when their scheme is one the opener takes.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || !(e.target instanceof Element)) return;
    const a = e.target.closest('a[href]');
    if (!a || (a.target !== '_blank' && !e.ctrlKey && !e.shiftKey)) return;
    let url;
    try { url = new URL(a.href, location.href); } catch (_) { return; }
    if (!OPENABLE.includes(url.protocol)) return;
    e.preventDefault();
    call('opener:open-url', '', { url: url.href }).catch((err) => console.error(err));
  });
})();
)JS";

// Each placeholder is replaced wherever it appears in the template, not only at its first place.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not expanded again. Example: in "a@T@b@T@", replacing "@T@" with "x" finds position 1, gives
  // "axb@T@", then searches again from position 2 and finds position 3.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// Each call returns a fresh copy of the template, so scripts built with different tokens or
// schemes do not affect one another.
std::string bridge_script(std::string_view token, const std::vector<std::string>& openable) {
  // As the page's URL objects spell a protocol: "https:".
  ordered_json protocols = ordered_json::array();
  // URL objects in the page spell a protocol with its colon, so "https" becomes "https:" before
  // `OPENABLE.includes(url.protocol)` compares them. An empty `openable` gives an empty array, so
  // no clicked link is sent to the opener.
  for (const auto& scheme : openable) protocols.push_back(scheme + ":");
  // The constant template stays untouched, and all substitution happens on this copy.
  std::string script(SCRIPT);
  // The protocols go in as array text, because the script reads `OPENABLE` as an array literal.
  replace_all(script, "@OPENABLE@", to_text(protocols));
  replace_all(script, "@HANDLER@", BRIDGE_HANDLER);
  replace_all(script, "@EVENT_FUNCTION@", EVENT_FUNCTION);
  replace_all(script, "@RESIZED_EVENT@", RESIZED_EVENT);
  // The token goes in last, so none of the later passes rescans it, and it stays exactly as given.
  // A message whose token differs from this value is what install_bridge rejects.
  replace_all(script, "@TOKEN@", token);
  return script;
}

}  // namespace qv::shell
