"""The helper on a Mac, on its real backend: the general pasteboard, the
workspace, the permission probes and the key tap, driven like a parent does.

Registered only on Apple builds. What needs the Accessibility or Input
Monitoring permission is checked when the helper has it; a CI runner's test
binary has neither, and then those tests are skipped with the reason printed
(the refusal the helper gives instead is still checked).
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from tavu_client import HelperClient, HelperError, KeyTapClient  # noqa: E402

HELPER = os.environ["TAVU_HELPER"]


def real_backend_env():
    env = dict(os.environ)
    env.pop("TAVU_PLATFORM", None)  # no forced headless: the macOS backend
    return env


def pbpaste():
    return subprocess.run(["pbpaste"], capture_output=True, check=True).stdout.decode("utf-8")


def pbcopy(text):
    subprocess.run(["pbcopy"], input=text.encode("utf-8"), check=True)


class RealBackendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with HelperClient(HELPER, env=real_backend_env()) as helper:
            status = helper.request("fn-status")
        cls.trusted = status["axTrusted"]
        cls.listening = status["inputMonitoringGranted"]
        print("\nAccessibility granted: %s; Input Monitoring granted: %s" % (cls.trusted, cls.listening),
              file=sys.stderr)

    def setUp(self):
        self.saved = pbpaste()
        self.addCleanup(pbcopy, self.saved)

    def test_self_test_round_trips_the_general_pasteboard(self):
        pbcopy("the user's copy")
        result = subprocess.run([HELPER, "--self-test"], env=real_backend_env(), capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(result.stdout.decode("utf-8").strip(), "SELF_TEST_OK")
        self.assertEqual(pbpaste(), "the user's copy")

    def test_frontmost_answers_with_the_application_in_front(self):
        with HelperClient(HELPER, env=real_backend_env()) as helper:
            front = helper.request("frontmost")
        self.assertTrue(front["ok"], front)
        self.assertIsInstance(front["name"], str)
        self.assertIsInstance(front["bundleId"], str)
        self.assertGreaterEqual(front["pid"], 0)
        if front["pid"] == 0:
            self.skipTest("no application is in front in this session")
        self.assertNotEqual(front["name"], "")

    def test_untrusted_paste_leaves_the_text_on_the_pasteboard(self):
        if self.trusted:
            self.skipTest("trusted: a real paste would type into the frontmost application")
        text = "Tavu \u00e9\u0301 \U0001F600"
        with HelperClient(HELPER, env=real_backend_env()) as helper:
            answer = helper.request("paste", text=text)
        self.assertEqual(answer.get("code"), "accessibility_missing", answer)
        self.assertTrue(answer["copiedOnly"])
        # Put into normalisation form C on the way (e + combining acute -> é).
        self.assertEqual(pbpaste(), "Tavu \u00e9\u00e9 \U0001F600")

    def test_selected_text_needs_accessibility(self):
        with HelperClient(HELPER, env=real_backend_env()) as helper:
            answer = helper.request("read-selected-text")
        if not self.trusted:
            self.assertFalse(answer["ok"], answer)
            self.skipTest("reading through Accessibility needs the permission, which this runner lacks")
        self.assertIn("text", answer)

    def test_key_tap_starts_or_refuses_with_the_reason(self):
        if not self.trusted:
            with self.assertRaisesRegex(HelperError, "accessibility_denied"):
                KeyTapClient(HELPER, env=real_backend_env())
            self.skipTest("the key tap needs Accessibility, which this runner lacks (refusal checked)")
        if not self.listening:
            with self.assertRaisesRegex(HelperError, "tap_create_failed"):
                KeyTapClient(HELPER, env=real_backend_env())
            self.skipTest("the key tap needs Input Monitoring, which this runner lacks (refusal checked)")
        with KeyTapClient(HELPER, env=real_backend_env()) as tap:
            self.assertEqual(tap.ready["ev"], "ready")
            self.assertEqual(tap.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
