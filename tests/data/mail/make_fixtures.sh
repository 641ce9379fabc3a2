#!/usr/bin/env bash
# Makes the mail fixtures of the reader tests with real mail tools: Python's
# standard mailbox module and formail (package procmail). The files are
# checked in; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import mailbox, email.message, email.utils, time
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

def message(sender, subject, body, status=None, day=1):
    m = email.message.EmailMessage()
    m["From"] = sender
    m["To"] = "tester@example.org"
    m["Subject"] = subject
    m["Date"] = email.utils.format_datetime(
        email.utils.datetime.datetime(2024, 3, day, 9, 30, tzinfo=email.utils.datetime.timezone.utc))
    m["Message-ID"] = "<%s.%d@example.net>" % (subject.replace(" ", "-").lower(), day)
    m.set_content(body)
    mb = mailbox.mboxMessage(m)
    mb.set_from(sender.split("<")[-1].rstrip(">"), time.gmtime(1709285400 + day * 86400))
    if status:
        mb.set_flags(status)
    return mb

def multipart(day):
    m = MIMEMultipart(boundary="=-=-= tavik fixture =-=-=")
    m["From"] = "Carol <carol@example.net>"
    m["To"] = "tester@example.org"
    m["Subject"] = "Report attached"
    m["Date"] = "Mon, 04 Mar 2024 10:00:00 +0000"
    m["Message-ID"] = "<report.%d@example.net>" % day
    m.attach(MIMEText("The report is attached.\n\nFrom the team,\nCarol\n"))
    m.attach(MIMEText("col1,col2\n1,2\n", "csv"))
    mb = mailbox.mboxMessage(m)
    mb.set_from("carol@example.net", time.gmtime(1709546400))
    return mb

def write(path, messages):
    import os
    if os.path.exists(path):
        os.remove(path)
    box = mailbox.mbox(path, create=True)
    for m in messages:
        box.add(m)
    box.flush()
    box.close()

first = [
    message("Alice <alice@example.net>", "Lunch on Friday", "Shall we meet at noon?\n", "RO", 1),
    message("Bob <bob@example.net>", "Quoting test",
            "A line that mbox writers must quote:\nFrom here on, it is body text.\nEnd.\n", None, 2),
    message("Dave <dave@example.net>", "Old news", "Seen but not read.\n", "O", 3),
    multipart(4),
]
write("python.mbox", first)
# The same mailbox after one more delivery.
write("python_grown.mbox", first + [message("Eve <eve@example.net>", "Late arrival", "Delivered later.\n", None, 5)])
PY

# formail writes each message of a digest as a mailbox message with its own
# "From " line, quoting "From " lines of the body.
rm -f formail.mbox
for n in 1 2 3; do
  printf 'From: Frank <frank@example.net>\nTo: tester@example.org\nSubject: Formail message %d\nDate: Tue, 0%d Apr 2024 08:00:00 +0000\nMessage-ID: <formail.%d@example.net>\n\nBody of message %d.\nFrom the mail tool, a line to quote.\n\n' \
    "$n" "$n" "$n" "$n" | sed "1i From frank@example.net  Tue Apr  $n 08:00:00 2024" | formail >>formail.mbox
done
