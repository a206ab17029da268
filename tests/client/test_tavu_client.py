"""Tests of the reference client (tools/tavu_client.py): against the built
helper on the headless backend, and against a fake helper for the paths the
real one does not take on request (late answers, dying, ignoring shutdown).

Run: TAVU_HELPER=build/TavuSystemHelper /usr/bin/python3 -m unittest discover -s tests/client
"""
import os
import signal
import sys
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from tavu_client import HelperClient, HelperError, HelperTimeout, KeyTapClient  # noqa: E402

sys.path.insert(0, HERE)
from fake_helper import KEYTAP_EVENTS  # noqa: E402

HELPER = os.environ.get("TAVU_HELPER", os.path.join(ROOT, "build", "TavuSystemHelper"))
FAKE = [sys.executable, os.path.join(HERE, "fake_helper.py")]


def headless_env():
    env = dict(os.environ, TAVU_PLATFORM="headless")
    env.pop("TAVU_HELPER_SECRET", None)
    return env


def fake_env(behaviour=""):
    return dict(os.environ, FAKE_HELPER_BEHAVIOUR=behaviour)


@unittest.skipUnless(os.access(HELPER, os.X_OK), "the helper is not built (set TAVU_HELPER)")
class RealHelperTest(unittest.TestCase):
    def test_hello_reports_the_helper_itself(self):
        with HelperClient(HELPER, env=headless_env()) as helper:
            self.assertTrue(helper.hello["ok"])
            self.assertEqual(helper.hello["version"], "2.0.0")
            self.assertEqual(helper.hello["pid"], helper.proc.pid)
            self.assertGreaterEqual(len(helper.secret.encode("utf-8")), 32)

    def test_each_client_starts_with_its_own_secret(self):
        with HelperClient(HELPER, env=headless_env()) as one, HelperClient(HELPER, env=headless_env()) as two:
            self.assertNotEqual(one.secret, two.secret)

    def test_answers_reach_the_thread_that_asked(self):
        # Each op has its own response shape, so a mix-up shows in the keys.
        expected_key = {"ping": "axTrusted", "frontmost": "bundleId", "fn-status": "inputMonitoringGranted",
                        "no-such-op": "error"}
        failures = []
        with HelperClient(HELPER, env=headless_env()) as helper:

            def ask(op):
                for _ in range(20):
                    response = helper.request(op)
                    if expected_key[op] not in response:
                        failures.append((op, response))

            threads = [threading.Thread(target=ask, args=(op,)) for op in expected_key for _ in range(2)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        self.assertEqual(failures, [])

    def test_close_stops_the_helper_and_later_requests_fail(self):
        helper = HelperClient(HELPER, env=headless_env())
        self.assertEqual(helper.close(), 0)
        self.assertIsNotNone(helper.proc.poll())
        with self.assertRaises(HelperError):
            helper.request("ping")

    def test_trace_sees_each_request_before_its_response(self):
        seen = []
        with HelperClient(HELPER, env=headless_env(), trace=lambda kind, message: seen.append(kind)):
            pass
        self.assertEqual(seen, ["request", "response", "request", "response"])  # hello, shutdown

    def test_key_tap_refusal_is_an_error_with_the_helpers_code(self):
        # The headless backend is not trusted for input.
        with self.assertRaisesRegex(HelperError, "accessibility_denied"):
            KeyTapClient(HELPER, env=headless_env())


class FakeHelperTest(unittest.TestCase):
    def test_timed_out_request_raises_and_its_late_answer_is_dropped(self):
        dropped = []
        with HelperClient(FAKE, env=fake_env(), trace=lambda k, m: k == "dropped" and dropped.append(m)) as helper:
            with self.assertRaises(HelperTimeout):
                helper.request("hold", timeout=0.2)
            # The late answer arrives just before this one and must not be taken for it.
            response = helper.request("release")
            self.assertEqual(response["op"], "release")
            self.assertEqual(helper.dropped, 1)
            self.assertEqual([m["op"] for m in dropped], ["hold"])
            self.assertEqual(helper.request("ping")["op"], "ping")

    def test_helper_exiting_mid_request_fails_at_once_not_by_timeout(self):
        with HelperClient(FAKE, env=fake_env(), timeout=60) as helper:
            with self.assertRaises(HelperError) as caught:
                helper.request("exit")
            self.assertNotIsInstance(caught.exception, HelperTimeout)
            self.assertEqual(helper.close(), 3)

    def test_helper_that_ignores_shutdown_is_killed(self):
        helper = HelperClient(FAKE, env=fake_env("stubborn"))
        self.assertEqual(helper.close(timeout=0.5), -signal.SIGKILL)

    def test_refused_hello_raises(self):
        with self.assertRaisesRegex(HelperError, "unauthorized"):
            HelperClient(FAKE, env=fake_env("refuse-hello"))

    def test_key_tap_lines_come_as_a_stream(self):
        with KeyTapClient(FAKE, env=fake_env()) as tap:
            self.assertEqual(tap.ready["ev"], "ready")
            events = [tap.next_event(timeout=30) for _ in KEYTAP_EVENTS]
            self.assertEqual(events, KEYTAP_EVENTS)
            # The fake is quiet now: the iterator stops after the idle time.
            self.assertEqual(list(tap.events(idle_timeout=0.2)), [])
            self.assertEqual(tap.close(), 0)

    def test_key_tap_stream_ends_when_the_helper_exits(self):
        with KeyTapClient(FAKE, env=fake_env("short")) as tap:
            self.assertEqual(list(tap.events(idle_timeout=30)), KEYTAP_EVENTS[:1])
            self.assertIsNone(tap.next_event(timeout=0))

    def test_key_tap_refusals_carry_the_code(self):
        for behaviour, code in (("denied", "accessibility_denied"), ("no-tap", "tap_create_failed")):
            with self.subTest(behaviour=behaviour):
                with self.assertRaisesRegex(HelperError, code + r".*exit status 2"):
                    KeyTapClient(FAKE, env=fake_env(behaviour))


if __name__ == "__main__":
    unittest.main()
