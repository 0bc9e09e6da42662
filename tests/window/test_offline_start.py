#!/usr/bin/env python3
"""A start while the maker's servers are down, in the real launcher window:
the player signed in earlier, the servers come back, the player presses
Retry, and the library's pictures load from the servers the window could
not reach at start-up.

    test_offline_start.py <qv-game>
"""
import window_harness
from window_harness import wait_until

# Whether the app shows, and for each cover of the game list whether it is
# painted with its picture: the page sets a picture as the background only
# once it has loaded.
COVERS = ("return {app: !document.getElementById('app').hidden,"
          " covers: Object.fromEntries([...document.querySelectorAll('#gameList .gl-item')].map((c) =>"
          "   [c.dataset.game, c.querySelector('.gl-thumb').style.background.includes('url(')]))}")
ALL_DRAWN = {"app": True, "covers": {"qv-racer": True, "qv-farm": True, "qv-space": True}}


class OfflineStart(window_harness.FlowsTestCase):
    # Accounts and sessions outlive a restart of the stand-in.
    standin_args = ["--db", "{tmp}/accounts.db"]

    def covers(self):
        """COVERS, or None while the page is being loaded again, when the
        driver cannot run a script in it."""
        try:
            return self.js(COVERS)
        except AssertionError:
            return None

    def test_pictures_load_after_retry_once_the_servers_are_back(self):
        self.start_window()
        self.shown("#fLogin")
        self.type_into("#fLogin [name=identifier]", "demo")
        self.type_into("#fLogin [name=password]", "demo1234")
        self.click("#fLogin button[type=submit]")
        self.shown("#app")
        wait_until("the covers of the first start", lambda: self.covers() == ALL_DRAWN)
        self.close_window()

        port = self.standin_info["port"]
        self.stop_standin()
        self.start_window()
        self.shown("#bootRetry")
        self.shot("offline")

        self.start_standin(port)
        self.click("#bootRetry")
        try:
            wait_until("the covers after Retry", lambda: self.covers() == ALL_DRAWN)
        except AssertionError:
            pass  # the comparison below shows what is drawn
        self.assertEqual(self.covers(), ALL_DRAWN)
        self.assertEqual(self.text("#heroTitle"), "QV Racer")
        self.shot("back-online")
        self.wd.end()


if __name__ == "__main__":
    window_harness.main()
