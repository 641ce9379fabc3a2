"""An SMTP sink for tavlink's tests: every message it accepts is written,
exactly as received, to DIR/<n>.eml, with its envelope in DIR/<n>.env.

Usage: smtp_sink.py PORT DIR (listens on 127.0.0.1 only)."""
import asyncio
import os
import signal
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.directory, str(self.count))
        with open(base + ".env.tmp", "w") as env:
            env.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                env.write(rcpt + "\n")
        with open(base + ".eml.tmp", "wb") as eml:
            eml.write(envelope.original_content)
        os.rename(base + ".env.tmp", base + ".env")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 OK"


class LongLines(Controller):
    def factory(self):
        server = SMTP(self.handler, hostname="sink.test")
        server.line_length_limit = 1 << 20
        return server


def main():
    port = int(sys.argv[1])
    controller = LongLines(Sink(sys.argv[2]), hostname="127.0.0.1", port=port)
    controller.start()
    stop = asyncio.new_event_loop()
    signal.signal(signal.SIGTERM, lambda *_: stop.call_soon_threadsafe(stop.stop))
    stop.run_forever()
    controller.stop()


if __name__ == "__main__":
    main()
