"""The pages the input tests and the input benchmark give the window: a busy
page, a field and a scrolling box above the sign-in screen, and what is
typed and scrolled there."""

# Keeps the page's thread busy for 40 ms of every 50 ms.
SLOW_PAGE = ("if (!window.__slow) window.__slow = setInterval(() => {"
             " const end = performance.now() + 40; while (performance.now() < end); }, 50); return null")
QUIET_PAGE = "clearInterval(window.__slow); window.__slow = null; return null"

# A field and a scrolling box of our own above the sign-in screen, and a log
# of what the page gets from them: the click count of each press on the
# field, its releases, the releases anywhere on the box.
FIXTURE = """
if (!document.getElementById('qvFixture')) {
  const box = document.createElement('div');
  box.id = 'qvFixture';
  box.style.cssText = 'position:fixed;left:40px;top:80px;z-index:2147483647;padding:40px;background:#fff';
  box.innerHTML = '<p id="qvBeside" style="margin:0 0 16px;font:16px sans-serif;color:#000">beside</p>'
    + '<input id="qvField" style="font:24px monospace;width:640px;padding:4px;border:1px solid #000">'
    + '<div id="qvScroll" style="margin-top:24px;width:400px;height:240px;overflow:auto">'
    + '<div style="height:400000px;background:repeating-linear-gradient(#ddd 0 30px,#999 30px 60px)"></div></div>';
  document.body.appendChild(box);
  window.__got = {presses: [], releases: 0, boxReleases: 0};
  const field = box.querySelector('#qvField');
  field.addEventListener('mousedown', (e) => window.__got.presses.push(e.detail));
  field.addEventListener('mouseup', () => window.__got.releases++);
  box.addEventListener('mouseup', () => window.__got.boxReleases++);
}
return null
"""
WORD = ("alpha beta gamma", "beta")
WHEEL_BURST = 30
